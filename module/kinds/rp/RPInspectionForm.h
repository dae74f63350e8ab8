#pragma once

#include <QDialog>
#include <memory>

class RPInspectionRecord;
namespace Ui { class RPInspectionFormClass; }

// "Ведомость обследования РП": one RP inspection sheet (cycle, seven checks,
// note, state, photograph), stored as a new sheet or as a change of the loaded
// one; an element holds one sheet per cycle.
class RPInspectionForm : public QDialog
{
    Q_OBJECT
public:
    explicit RPInspectionForm(QWidget* parent = nullptr);
    ~RPInspectionForm() override;

    RPInspectionRecord* record() const { return m_record.get(); }
    // True: "Сохранить" stores a new sheet; false: it rewrites the loaded one.
    // A form whose opener chose nothing stores a new sheet.
    bool newSheet = true;

    void showRecord();
    void readRecord();
    // Loads and shows the sheet and switches to edit mode; false (form unchanged)
    // when it cannot be read.
    bool loadInspection(int inspectId);
    // Selects the state with exactly that id; false when the list lacks it.
    bool setStateId(const QString& stateId);

public slots:
    void save();
    void editPhoto();

private:
    void fillCombos();
    void showPhoto();
    bool write(QString* error);

    std::unique_ptr<Ui::RPInspectionFormClass> ui;
    std::unique_ptr<RPInspectionRecord> m_record;
};
