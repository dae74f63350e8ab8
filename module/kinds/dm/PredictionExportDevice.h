#pragma once

#include "core/RowsRead.h"

#include <QString>

class QWidget;

// The device dialog of the prediction export ("Укажите оборудование"): the
// serial number of the chosen device, or "00000" when it was cancelled; the
// refusal, asking nothing, when the list of devices could not be read.
RowsRead<QString> askPredictionExportSerial(QWidget* parent);
