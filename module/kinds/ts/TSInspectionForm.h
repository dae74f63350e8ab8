#pragma once

#include "kinds/ts/TSInspectionRecord.h"

#include <QDialog>
#include <memory>

class QMenu;
namespace Ui { class TSInspectionFormClass; }

// The inspection sheet of one thermometric well in one cycle: the eight
// findings, the state, the note, depth, height and the photograph. The caller
// sets up `record` and `isNewSheet`, runs the dialog and reads the record
// afterwards. Save writes the sheet, or shows why not and stays open.
class TSInspectionForm : public QDialog
{
    Q_OBJECT
public:
    explicit TSInspectionForm(QWidget* parent = nullptr);
    ~TSInspectionForm() override;

    TSInspectionRecord record;
    bool isNewSheet = true;

    bool loadInspection(int inspectId);
    void showRecord();
    bool setStateId(const QString& stateId);
    // Copies the widgets into the record; false (with a warning, record
    // unchanged) when depth or height is no number.
    bool readForm();
    void fillCycles();
    void fillStates();
    void onApplyClicked();
    void editPhoto();
    void showContextMenu(const QPoint& pos);
    // The photograph chosen for the sheet (written by Save).
    void setPhoto(const QPixmap& photo);

private:
    std::unique_ptr<Ui::TSInspectionFormClass> ui;
    QMenu* menu = nullptr;
};
