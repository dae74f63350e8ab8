#pragma once

#include <QAbstractProxyModel>

class QFileDialog;

// The proxy the host's file dialogs put over their file list: sizes and dates
// written in the host's locale (Russian), whatever the process's system locale.
QAbstractProxyModel* hostLocaleFileColumns(QObject* parent);

// Sets a file dialog up as the host's own are: Qt's dialog (not the
// desktop's), its list through the locale proxy above, the list's columns as
// wide as their texts and the folder's path shown whole.
void hostSetUpFileDialog(QFileDialog* dialog);
