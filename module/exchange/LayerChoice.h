#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// The layer question of the drawing commands: a fixed-size list of layers.
// On acceptance prints "Выбранный слой: <layer>" and sets layer.
bool chooseLayer(QWidget* parent, const QString& title, const QString& label, const QStringList& layers, QString& layer);
