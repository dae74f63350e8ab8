#pragma once

#include <QDialog>

#include <memory>

namespace Ui { class ReportFolderSelectionWidgetClass; }

// The output folder of a batch report with its overwrite and merge choices.
class ReportFolderSelectionWidget : public QDialog
{
    Q_OBJECT
public:
    explicit ReportFolderSelectionWidget(QWidget* parent = nullptr);
    ~ReportFolderSelectionWidget() override;

    // Shows the remembered report folder (the working directory when none is
    // remembered), or nothing when that folder is gone.
    void showRememberedFolder();
    void chooseFolder();
    // The shown folder's absolute path when it exists; empty otherwise.
    QString exportFolder() const;
    // Whether documents already in the folder are written over, and whether
    // the batch's documents are merged into one.
    bool overwriteFiles() const;
    bool mergeFiles() const;

    std::unique_ptr<Ui::ReportFolderSelectionWidgetClass> ui;
};
