#pragma once

#include <QString>

class QWidget;

// The device dialog of the prediction export ("Укажите оборудование"): the
// serial number of the chosen device, or "00000" when it was cancelled.
QString askPredictionExportSerial(QWidget* parent);
