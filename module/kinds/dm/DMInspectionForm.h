#pragma once

#include "kinds/dm/DMInspectionRecord.h"

#include <QDialog>
#include <memory>

namespace Ui { class DMInspectionFormClass; }

// The inspection sheet of one deformation mark in one cycle: the six findings,
// the state, the note and the photograph. The caller sets up the public record
// and `newSheet` (see the calling sequences of the passport and the managers),
// runs the dialog and reads the record afterwards. Save writes the sheet, or
// shows why not and stays open; a record without a mark (element id -1, the
// managers' common sheet) writes nothing and accepts.
class DMInspectionForm : public QDialog
{
public:
    explicit DMInspectionForm(QWidget* parent = nullptr);
    ~DMInspectionForm() override;

    DMInspectionRecord record;
    bool newSheet = true;

    void showRecord();
    bool loadInspection(int inspectId);
    bool selectState(const QString& stateId);
    void save();
    void applyFormToRecord();
    // The photograph chosen for the sheet (written by Save).
    void setPhoto(const QPixmap& photo);

private:
    void fillCycleCombo();
    void fillStateCombo();
    void editPhoto();
    void showPhoto();

    std::unique_ptr<Ui::DMInspectionFormClass> ui;
};
