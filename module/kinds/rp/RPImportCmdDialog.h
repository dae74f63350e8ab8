#pragma once

#include "kinds/rp/RPMeasure.h"
#include "measures/KindForms.h"

namespace Ui { class RPImportCmdDialogClass; }

// The import of levelling measurements of reference points from a measurement
// file: the file as read, one preview row per data line with its point, cycle
// and device found, the performer (and anything not found) given for all rows
// or per cell, and the checked complete rows written on "Импорт".
class RPImportCmdDialog : public KindImportForm<Ui::RPImportCmdDialogClass, RPMeasure>
{
    Q_OBJECT
public:
    explicit RPImportCmdDialog(QWidget* parent = nullptr);
};
