#pragma once

#include "measures/MeasureImportDialog.h"

#include <memory>

class RPMeasure;
namespace Ui { class RPImportCmdDialogClass; }

// The import of levelling measurements of reference points from a measurement
// file: the file as read, one preview row per data line with its point, cycle
// and device found, the performer (and anything not found) given for all rows
// or per cell, and the checked complete rows written on "Импорт".
class RPImportCmdDialog : public MeasureImportDialog
{
    Q_OBJECT
public:
    explicit RPImportCmdDialog(QWidget* parent = nullptr);
    ~RPImportCmdDialog() override;

    // What tests and the benchmark read.
    QList<RPMeasure*> records() const;

private:
    std::unique_ptr<Ui::RPImportCmdDialogClass> ui;
};
