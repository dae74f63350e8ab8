#pragma once

#include "measures/ElementViewHelpers.h"

#include <QDialog>
#include <QList>
#include <QMap>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <functional>

class ElementFieldChanges;
class InspectionSheetForm;
class KindInspectionRecord;
class KindMeasure;
struct MeasureLookupSet;
struct FieldNumber;
class MeasureChartJK;
class MeasureEditDialog;
class QComboBox;
class QLabel;
class QLabelClickable;
class QLineEdit;
class QMenu;
class QPushButton;
class QStandardItemModel;
class QTabWidget;
class QTableView;
namespace sql { class Result; }

// The widgets every kind's passport has, by their object names.
struct PassportWidgets
{
    QPushButton *ApplyBtn, *ExportDocBtn, *CloseBtn;
    QTabWidget* tabWidget;
    QLabel* ID_Label;
    QLineEdit* ElementName;
    QComboBox *TypeCombo, *StateCombo, *PositionCombo;
    QLineEdit *XText, *YText, *ZText, *HeightText;
    QTableView *InspectionView, *MeasuresView;
    QLabel* ChartLabel;
    QLabelClickable *AbrisLabel, *PhotoLabel, *ColumnLabel;
};

template <class Form>
PassportWidgets passportWidgetsOf(Form& f)
{
    return {f.ApplyBtn, f.ExportDocBtn, f.CloseBtn, f.tabWidget, f.ID_Label, f.ElementName, f.TypeCombo,
            f.StateCombo, f.PositionCombo, f.XText, f.YText, f.ZText, f.HeightText, f.InspectionView,
            f.MeasuresView, f.ChartLabel, f.AbrisLabel, f.PhotoLabel, f.ColumnLabel};
}

// What one kind's passport differs in: its tables, statements and texts.
struct PassportKind
{
    QString elementTable, typesTable, filesTable, measTable, inspectionTable;
    QString titleEmpty;    // before a load
    QString titleLoaded;   // %1: the element name
    // element_id, type_id, element_name, state_id, position_id, x,y,z,h, the kind's own columns,
    // row_version; %1 the id
    QString loadQuery;
    QString measuresQuery;     // meas_id first; %1 the element id
    QStringList valueCaptions; // the measurement table's value columns
    QString inspectionsQuery;  // inspect_id, cycle_id; %1 the element id
    QStringList inspectionRowLabels;
    // %1 the element id, %2 the default state (a literal with its quotes); returns state_id, row_version
    QString recomputeTemplate;
    // Command-line lines, %1 the element name.
    QString sheetCreated, sheetUpdated, sheetCopied, sheetDeleted;
    // The four lines in the common wording, `about` naming the element ("Для репера %1").
    void setSheetLines(const QString& about)
    {
        const QString sheet = QStringLiteral(" ведомость обследования");
        sheetCreated = about + QStringLiteral(" успешно создана") + sheet;
        sheetUpdated = about + QStringLiteral(" обновлена") + sheet;
        sheetCopied = about + QStringLiteral(" создана") + sheet;
        sheetDeleted = about + QStringLiteral(" удалена") + sheet;
    }

    // What a kind older than the shared passport says its own way.
    QString measKey = QStringLiteral("meas_id");  // the measurement table's key
    QString missingCell;  // a cycle, device or performer not in the lists
    // The recompute takes the element id as $1 and the default state as $2.
    bool recomputeWithParameters = false;
    QString updateFailed = QStringLiteral("Элемент не обновлен:\n%2");  // %1 the name, %2 the server's message
    QString nameTakenOnWrite = QStringLiteral("Имя \"%1\" уже есть в базе данных");  // %1 the name
    // The measurements' element list holds the kind's elements of every position.
    bool lookupsWholeTable = false;
    QString pictureFailed = QStringLiteral("Изображение не сохранено:\n%1");
    // A sheet run from the passport starts with the element's state chosen.
    bool sheetsTakeElementState = false;
};

// The tables and statements of a kind whose tables are named after its code
// ("ggs" -> ggs_elements, ggs_types, ggs_files, ggs_meas, ggs_inspection);
// `valueColumns` are the measurement table's value columns as selected.
// Titles, captions, labels and command-line lines are the kind's to fill; an
// empty titleEmpty keeps the form's own title.
PassportKind passportTablesOf(const QString& code, const QString& valueColumns);

// The passport of one element: its attributes, inspection sheets by cycle,
// measurements with a chart, and three pictures. Attributes are written by
// "Применить" only (row first; nothing is stored or refreshed when it fails);
// sheets, measurements and pictures are written at once by their actions.
class ElementPassportDialog : public QDialog
{
    Q_OBJECT
public:
    ~ElementPassportDialog() override;

    // Loads the element and fills every tab; false (nothing changed) when the
    // id has no row. False too when the row's read was refused: said over the
    // parent naming who holds the table, and the passport closes as soon as
    // it is shown (exec gives Rejected), nothing of it applied.
    bool loadElement(int elementId);
    int elementId() const { return m_elementId; }

    // The stored picture of that file type ("abris", "photo", "geocol"), or
    // a null one when there is none; refused, why.
    RowsRead<QPixmap> readFile(const QString& fileType) const;
    // Inserts the first picture of a type and updates it afterwards; false
    // when it could not be stored (nothing stored when whether the element
    // has one could not be read): with the message in `error` when given,
    // else with a warning.
    bool saveFile(const QPixmap& picture, const QString& fileType, QString* error = nullptr);

    QStandardItemModel* measuresModel() const { return m_measures; }
    QStandardItemModel* inspectionsModel() const { return m_inspections; }
    // The name and state as stored (loaded, or written by the passport).
    QString storedName() const { return m_stored.name; }
    QString storedStateId() const { return m_stored.stateId; }

public slots:
    // True when the row was written (the dialog then closes accepted).
    bool applyChanges();
    void createSheet();
    void editSheet();
    void copySheet();
    void deleteSheet();
    // The same by the names the DM and RP passports have always had.
    void createInspection() { createSheet(); }
    void editInspection() { editSheet(); }
    void copyInspection() { copySheet(); }
    void deleteInspection() { deleteSheet(); }
    void editMeasure();
    void deleteMeasure();

protected:
    ElementPassportDialog(const PassportKind& kind, QWidget* parent);
    void setupPassport(const PassportWidgets& widgets);

    // A record that shares the lists read once for the whole table.
    virtual KindMeasure* makeMeasure(const MeasureLookupSet& lookups) const = 0;
    // Runs the kind's measurement dialog on that measurement; true after "OK".
    virtual bool runEditDialog(int measId) = 0;
    virtual InspectionSheetForm* makeSheet() = 0;
    virtual KindInspectionRecord* makeInspectionRecord() const = 0;
    // The column of one sheet, in the order of the row labels.
    virtual QStringList inspectionCells(const KindInspectionRecord& record) const = 0;
    // Draws the kind's chart of the measurements (not empty) at the label's size.
    virtual QPixmap chartImage(const QList<KindMeasure*>& measures, const QSize& size) = 0;
    // Reloads an inspector page of the palette when it is the kind's page
    // (one over the same measurement table) showing this element; a page
    // showing another element keeps it.
    virtual void refreshPage(QWidget* page, int elementId);

    // A kind with columns of its own after h (the load query's, from `first` on)
    // shows them, adds those the user changed to the fields to write (false
    // refuses the apply, nothing written) and keeps them once the row was written.
    virtual void showExtraColumns(const sql::Result& row, int first) { Q_UNUSED(row) Q_UNUSED(first) }
    virtual bool readExtraValues(ElementFieldChanges* changes) { Q_UNUSED(changes) return true; }
    virtual void keepExtraValues() {}
    // Reads a number field: the stored value when left as shown, else the
    // typed one; false (with the warning) for a text without a number.
    [[nodiscard]] virtual bool readNumber(QLineEdit* field, const QString& shown, double stored, FieldNumber& value);
    // A measurement value's cell (value column `index`).
    virtual QString valueText(int index, double value) const;
    // A picture as its label shows it.
    virtual QPixmap scaledPicture(const QPixmap& picture, const QSize& size) const { return picture.scaled(size); }
    // Called when the element has no measurements to chart.
    virtual void showNoChart() {}

    // False when a read was refused: the table unchanged, and the refusal
    // said over the passport naming who holds the table.
    bool loadMeasures();
    void loadInspections();
    void loadFiles();
    bool setStateId(const QString& stateId);
    void recomputeState();
    virtual void refreshInspectorPages();
    void uploadFile(QLabelClickable* label, const QString& fileType);

private:
    void runSheet(bool fromStored, bool asNew, const QString& line);
    int currentSheetId() const;
    int currentMeasureId() const;
    void clearMeasures();

    PassportKind m_kind;
    PassportWidgets w{};
    int m_elementId = -1;
    StoredElementFields m_stored;
    QString m_shownX, m_shownY, m_shownZ, m_shownH;
    QMap<int, QStringList> m_cycles, m_performers, m_devices;
    QStandardItemModel* m_measures = nullptr;
    QStandardItemModel* m_inspections = nullptr;
    QList<KindMeasure*> m_records;
    QMenu* m_sheetMenu = nullptr;
    QMenu* m_measureMenu = nullptr;
};
