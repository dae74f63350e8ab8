#pragma once

#include <QDialog>
#include <QList>
#include <QPixmap>
#include <QString>
#include <memory>

#include "core/LoadedRow.h"

class KindInspectionRecord;
class QCheckBox;
class QComboBox;
class QLabel;
class QLabelClickable;
class QLineEdit;
class QPushButton;

// The widgets every kind's inspection sheet has, by their object names;
// PhotoLabel is null for a sheet without a photograph.
struct InspectionSheetWidgets
{
    QLabel* InspectionID;
    QLabel* ElementName;
    QComboBox* CycleCombo;
    QComboBox* StateCombo;
    QLineEdit* Note;
    QCheckBox* InspectResult;
    QPushButton* ApplyBTN;
    QPushButton* CancelBTN;
    QLabelClickable* PhotoLabel;
};

// How a kind's sheet tells that its save failed (%1: the server's message),
// and whether the managers' template (a record without an element) is taken
// before the cycle test instead of after it.
struct SheetSaveStyle
{
    bool templateFirst = false;
    bool critical = false;
    QString failureTitle = QStringLiteral("Внимание");
    QString failureText = QStringLiteral("Ведомость обследования не сохранена:\n%1");
};

// One kind's inspection sheet dialog: shows a sheet record, edits it and on
// "Сохранить" writes it (with its photo, in one transaction) under the rule
// of one sheet per element and cycle. A stored sheet gets only the fields the
// user changed written (a NULL flag or note left alone stays NULL); saved
// unchanged, it writes nothing. A record without an element (the
// managers' template) is filled and accepted without writing a row.
class InspectionSheetForm : public QDialog
{
    Q_OBJECT
public:
    ~InspectionSheetForm() override;

    // Loads a stored sheet and shows it (newSheet becomes false); false and
    // nothing changed without its row, or when the read was refused: then
    // said over the form's parent, naming who holds the table, and the form
    // is not to be opened (its OK would write blanks over the stored sheet).
    [[nodiscard]] bool loadInspection(int inspectId);
    void showRecord();
    // Takes the widgets into the record; false (with a warning, record
    // unchanged) when a number field holds no number.
    bool fillRecord();
    bool setStateId(const QString& stateId);
    void fillCycles();
    void fillStates();

    KindInspectionRecord* sheetRecord() const { return m_record.get(); }
    // The photograph chosen for the sheet (written by "Сохранить").
    void setPhoto(const QPixmap& photo);

    // True: the save inserts a new row; false: it updates the stored sheet.
    bool newSheet = true;

public slots:
    void save();
    void uploadPhoto();

protected:
    InspectionSheetForm(KindInspectionRecord* record, QWidget* parent);
    // Called by the kind's constructor once its form is set up.
    void setupSheet(const InspectionSheetWidgets& widgets, const QString& title);
    // A number field of the sheet: the project's number pattern.
    void setNumberField(QLineEdit* field);
    void setSaveStyle(const SheetSaveStyle& style) { m_saveStyle = style; }
    // The photograph as its label shows it.
    virtual QPixmap scaledPhoto(const QPixmap& photo, const QSize& size) const { return photo.scaled(size); }

    // The kind's check boxes, each with the record's flag it shows (checked
    // when non-zero) and takes (1 or 0); the flags live in the dialog's record.
    struct SheetCheck
    {
        QCheckBox* box;
        int* flag;
    };
    void setChecks(const QList<SheetCheck>& checks) { m_checks = checks; }

    // The kind's own fields besides its checks; fillKindFields is false
    // (nothing taken) when a number field is refused.
    virtual void showKindFields() {}
    virtual bool fillKindFields() { return true; }

    static QString numberText(double value);   // 2 decimals
    // A number field shown as `shown` for the stored value: left as shown it
    // keeps the stored value unrounded; typed, it is read like a file value;
    // false with the warning "Неверное числовое значение: %1" without a number.
    [[nodiscard]] bool readNumberField(const QLineEdit* field, const QString& shown, double stored, double* value);

private:
    bool writeSheet(QString* error);
    void showPhoto();

    std::unique_ptr<KindInspectionRecord> m_record;
    LoadedRow m_loaded;
    InspectionSheetWidgets w{};
    SheetSaveStyle m_saveStyle;
    QList<SheetCheck> m_checks;
    // A stored photograph is shown scaled down; it is written back only when
    // another one was chosen, so the stored picture keeps its own format and size.
    bool m_photoChosen = false;
};
