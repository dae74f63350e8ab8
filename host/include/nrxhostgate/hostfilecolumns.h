#pragma once

#include <QAbstractProxyModel>

// The proxy the host's file dialogs put over their file list: sizes and dates
// written in the host's locale (Russian), whatever the process's system locale.
QAbstractProxyModel* hostLocaleFileColumns(QObject* parent);
