#pragma once

#include "measures/RawLinesModel.h"
#include "measures/MeasureLookups.h"
#include "measures/MeasurePreviewModel.h"
#include "measures/MeasureRecordStore.h"

#include <QDialog>
#include <QHash>
#include <QList>
#include <QPair>
#include <QMap>
#include <QModelIndex>
#include <QSet>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

class ElementListProxyFilterModel;
class ImportEncodingChoice;
class BaseMeasure;
class KindMeasure;
class MeasureLineReader;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSortFilterProxyModel;
class QTableView;
class QToolButton;

// The widgets of a kind's import form, by the object names every kind's form uses.
struct MeasureImportWidgets
{
    QRadioButton *SeparatorSemi, *SeparatorComma, *SeparatorTab, *SeparatorSpace, *SeparatorCustom;
    QLineEdit* CustomSepValue;
    QComboBox* ImportTemplate;
    QRadioButton *EncodingCP1251, *EncodingUTF8;
    QLabel* ProjectPosition;
    QCheckBox* AllDatabase;
    QComboBox *PositionCombo, *OperatorCombo, *DeviceCombo, *CyclesCombo;
    QToolButton *BTNPerformersList, *BTNOperatorToAll, *BTNDevicesList, *BTNToolToAll, *BTNCycleList, *BTNCyclesToAll;
    QLineEdit* FileName;
    QPushButton* OpenFileBtn;
    QTableView *RawInput, *measuresView;
    QProgressBar* ReadProgress;
    QPushButton *ImportBtn, *CloseBtn;
};

// A form whose catalogue buttons have other names gives them by hand.
template <class Form>
MeasureImportWidgets measureImportWidgetsOf(Form& f, QToolButton* performersList, QToolButton* devicesList,
                                            QToolButton* cycleList)
{
    return {f.SeparatorSemi, f.SeparatorComma, f.SeparatorTab, f.SeparatorSpace, f.SeparatorCustom,
            f.CustomSepValue, f.ImportTemplate, f.EncodingCP1251, f.EncodingUTF8, f.ProjectPosition,
            f.AllDatabase, f.PositionCombo, f.OperatorCombo, f.DeviceCombo, f.CyclesCombo,
            performersList, f.BTNOperatorToAll, devicesList, f.BTNToolToAll, cycleList,
            f.BTNCyclesToAll, f.FileName, f.OpenFileBtn, f.RawInput, f.measuresView, f.ReadProgress,
            f.ImportBtn, f.CloseBtn};
}

template <class Form>
MeasureImportWidgets measureImportWidgetsOf(Form& f)
{
    return measureImportWidgetsOf(f, f.BTNPerformersList, f.BTNDevicesList, f.BTNCycleList);
}

// What one kind's import differs in.
struct MeasureImportKind
{
    QString windowTitle;
    QString elementTable;
    QStringList templateNames{QStringLiteral("По умолчанию(*.csv)")};  // also the file dialog's filters
    int defaultTemplate = 0;
    QStringList valueCaptions;           // the preview's value columns (5 on)
    QString validationSeparator;         // of the first column's text
    int columnWidth = 160;
    // "<Kind noun> " + name + " уже содержит измерения для заданного цикла.\n Перезаписать данные измерений? "
    QString overwriteQuestionStart;
    // Which criterion "Не задан критерий" means and where it is set, added to
    // the invalid-data question when a row lacks it; empty: nothing added.
    QString criterionHint;
    QString rowDoneLine;                 // %1: the element name
    QString rowFailedLine;               // %1: the element name
    QString commitFailedLine = QStringLiteral("\nОшибка записи измерений в базу данных: %1");  // %1: the server's message
    std::function<std::unique_ptr<MeasureLineReader>(int templateIndex)> makeReader;
    // Where the records of a reading are kept: each line's record is made
    // there, sharing the lists every record of the reading shares.
    std::function<std::unique_ptr<MeasureRecordStore>()> makeStore;
    // The record as the first column's user-role value (the kind's meta-type).
    std::function<QVariant(KindMeasure*)> recordVariant;
    // Whether a row counts as one with data; unset: every value is set.
    std::function<bool(const KindMeasure*)> hasData;
    // An empty custom separator leaves the previous one in force; otherwise
    // it is taken as it is (every line then stays one cell).
    bool emptySeparatorKeepsLast = true;

    // The first column's caption.
    QString statusCaption = QStringLiteral("Импорт");
    // Captions of the kind's own columns after the values (a verdict last).
    QStringList kindCaptions;
    // The element cells read "<name> (ID: <id>)" and the cycle, device and
    // performer cells take the texts of the form's lists.
    bool formCaptions = false;
    // A value cell's text; unset: measureValueText.
    std::function<QString(double)> valueText;
    // A file opened is read at ";" whatever its template; otherwise only with template 0.
    bool semicolonForEveryTemplate = false;
    // A changed record redraws its whole row. Otherwise only the status is
    // redrawn (its messages joined by refreshSeparator; "Нет данных" for a
    // valid row without data; writable only with its first value) and the verdict.
    bool redrawsRows = true;
    QString refreshSeparator;
    // A row the user unticked stays unticked until ticked again; otherwise
    // the row's state alone decides its check box.
    bool remembersUntick = true;
    // On "Импорт" every row without a date takes its cycle's middle date.
    bool datesFromCycles = false;
    // Rows for which this holds are asked about before they are written
    // ("<Kind noun> " + name + " содержит невалидные данные…").
    std::function<bool(const BaseMeasure&)> invalidData;
    // Why such a row is invalid, as its preview shows it; the question names these reasons.
    std::function<QString(const BaseMeasure&)> invalidReason;
    // "Импорт" without rows says that nothing changed.
    bool emptyImportSaysSo = true;
};

// How a kind's import names its elements: the window's title, the elements'
// table, the noun that opens the overwrite question ("Репер") and the one the
// closing lines name an element with ("Импорт измерений для репера %1 завершен").
struct ImportElementNames
{
    QString windowTitle;
    QString elementTable;
    QString noun;
    QString nounOf;
};

// `kind` named as `names` say, with its value columns' captions.
MeasureImportKind namedImportKind(MeasureImportKind kind, const ImportElementNames& names,
                                  const QStringList& valueCaptions);

// An import whose rows are validated against earlier measurements: "Статус"
// first and "Валидность" last, the cells with the form's list texts and the
// element's "(ID: …)", values with six digits, a changed row redrawn in its
// status and verdict only, dates taken from the cycles, invalid rows asked
// about, and an empty custom separator taken as it is.
MeasureImportKind validatingImportKind();

// The kind's record: made with the dialog's lists, carried as a Record* in the first column.
template <class Record>
void setImportRecord(MeasureImportKind& kind)
{
    kind.makeStore = [] { return std::unique_ptr<MeasureRecordStore>(new MeasureRecordBlocks<Record>); };
    kind.recordVariant = [](KindMeasure* record) { return QVariant::fromValue(static_cast<Record*>(record)); };
}

// The import of one kind's measurements from a measurement file: the file as
// read, one preview row per data line with its element, cycle and device
// found, the performer (and anything not found) given for all rows or per
// cell, and the checked rows written on "Импорт" in one transaction.
class MeasureImportDialog : public QDialog, private PreviewCellSource
{
    Q_OBJECT
public:
    enum Column { ImportColumn = 0, ElementColumn, CycleColumn, DeviceColumn, PerformerColumn, FirstValueColumn };

    ~MeasureImportDialog() override;

    // What tests and the benchmark read.
    const QList<KindMeasure*>& records() const { return m_records; }
    MeasurePreviewModel* previewModel() const { return m_preview; }
    RawLinesModel* rawModel() const { return m_raw; }
    // Reads a file as OpenFileBtn does after the file dialog.
    void openFile(const QString& fileName);
    // The counters' text.
    QString countersText() const;
    // Statements the last "Импорт" sent.
    int lastStatements() const { return m_lastStatements; }
    // Names the last read looked for element by element (see MeasureLineResolver).
    int lastElementScans() const { return m_lastElementScans; }
    // The rows copyErrors puts on the clipboard: their cells joined by tabs,
    // line breaks inside a cell made spaces.
    QString errorsText() const;

public slots:
    void OpenFileBtn_clicked();
    void SeparatorChange_clicked();
    void ConditionChanged();
    void AllDatabase_clicked();
    void ImportTemplate_changed(int index);
    void BTNCycleList_clicked();
    void BTNDevicesList_clicked();
    void BTNPerformersList_clicked();
    void BTNCyclesToAll_clicked();
    void BTNToolToAll_clicked();
    void BTNOperatorToAll_clicked();
    void HandleMeasureDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight);
    void importMeasures();
    void copyErrors();

protected:
    // A validating kind's verdict on a record, shown in its last column.
    struct Verdict
    {
        QString text;
        int code = 0;
    };

    MeasureImportDialog(const MeasureImportKind& kind, QWidget* parent);
    // Called by the kind's constructor once its form is set up.
    void setupImport(const MeasureImportWidgets& widgets);
    // A button that puts errorsText on the clipboard.
    void setupCopyErrors(QPushButton* button);

    template <class Record>
    QList<Record*> recordsAs() const
    {
        QList<Record*> out;
        out.reserve(m_records.size());
        for (KindMeasure* record : m_records)
            out << static_cast<Record*>(record);
        return out;
    }
    QSortFilterProxyModel* previewProxy() const;
    // The elements of each position, read with the element list.
    const QMap<int, QList<int>>* positionElements() const { return &m_positionElements; }

    // The kind's verdict on a record: complete tells a new row whether its
    // record is valid (a changed row is always validated). False: no verdict column.
    virtual bool verdictOf(KindMeasure* record, bool complete, Verdict* verdict);
    // Cells of the kind's own between the values and the verdict: how many a
    // row has, and one's text, value or other role.
    virtual int kindCellCount() const { return 0; }
    virtual QVariant kindCell(KindMeasure* record, int index, int role) const;
    // Reads an edited value cell: a cell without a number gives no value.
    virtual void readValueCell(KindMeasure* record, int index, const QString& text);
    // "Всего: … | Без данных: … | Верифицированных: …".
    virtual QString counters() const;
    // When a file's reading starts, and before "Все" gives a value to every row.
    virtual void readingStarts() {}
    virtual void givingToAll() {}
    // When a file's rows are read, before they are shown, and once they are:
    // the kind may send its reads for the rows at the first, so that the
    // server reads while the rows are laid out, and take them at the second.
    virtual void rowsRead() {}
    virtual void rowsShown() {}
    // Whether a checked row is written on "Импорт": a valid one.
    virtual bool writesRow(KindMeasure* record) const;
    // Whether errorsText takes a row: an unticked one.
    virtual bool isErrorRow(int row) const;
    virtual void installDelegates();
    // Gives every row something (its record and cells), then redraws it.
    void giveToAllRows(const std::function<void(int row, KindMeasure* record)>& give);
    // Whether giveToAllRows is redrawing the rows; once it has, in their
    // final order, it calls allRowsRedrawn.
    bool redrawingAllRows() const { return m_redrawingAll; }
    virtual void allRowsRedrawn() {}

    void loadFile(const QString& fileName);
    // Reads the raw model's lines into the preview.
    void readFile();
    void clearMeasures();
    void setupMeasuresHeader();
    void addMeasureRow(KindMeasure* record);
    virtual void refreshMeasureRow(int row);
    void updateCounters();
    // Writes the records of the checked valid rows, in row order, and prints
    // the outcome; the kind's rows, questions and lines unless it writes its own way.
    // The records come as the import run takes them: no second list of them is made.
    virtual void writeMeasures(const QList<BaseMeasure*>& chosen);

private:
    // A row for a line refused before it was resolved: its start as the
    // name, the fault as its status.
    void addRefusedRow(const SharedLookupSet& lookups, const QString& line, const QString& fault);
    // Why the file or some of its lines give no row, after start; "" when all do.
    QString unreadText(const QString& start) const;
    // Why a row read is not written, one reason a row.
    QString leftOutReason(KindMeasure* record) const;
    // What the closing line adds about the lines not written (the rows not
    // chosen, and those the run passed over): the reason the file was not
    // read, or the lines by reason; "" when every line was offered and taken.
    QString leftOutText(const QList<BaseMeasure*>& toWrite, const QList<const BaseMeasure*>& passedOver) const;
    // The counters' label, on a row of its own under the form: whole, wrapped where needed.
    void setupSummary();
    QStringList splitLine(const QString& line) const;
    QVariant previewCell(int row, int column, int role) const override;
    bool previewCellEditable(int row, int column) const override;
    // Where a record's kind cells start and its verdict stands.
    int kindCellsColumn(const KindMeasure* record) const;
    QString statusText(KindMeasure* record) const;
    // Takes the kind's verdict on the record into its row; complete as verdictOf has it.
    void takeVerdict(int row, KindMeasure* record, bool complete);
    QString captionOf(int column, int id) const;
    int valueColumns(const KindMeasure* record) const;
    bool rowHasData(const KindMeasure* record) const;
    void reread();
    void reloadLookups();
    void giveToAll(int column, QComboBox* combo);
    bool runPicker(const QString& title, QWidget* form, void (*refill)(QComboBox*), QComboBox* combo);

    MeasureImportKind m_kind;
    MeasureImportWidgets w{};
    QLabel* m_summary = nullptr;  // the counters, under the form
    int m_templateIndex = 0;
    QString m_fileName;
    QString m_fileFault;       // why the file could not be read, "" when it was
    QString m_unreadable;      // why the file gave no row at all, "" when it may
    QString m_positionsUnread; // why the positions were not read, "" when they were
    QStringList m_readFaults;  // why each line after the header gave no row
    QString m_separator;
    RawLinesModel* m_raw = nullptr;
    ImportEncodingChoice* m_encoding = nullptr;
    MeasurePreviewModel* m_preview = nullptr;
    ElementListProxyFilterModel* m_proxy = nullptr;
    // Where m_records live: the dialog's own records, cleared with them.
    std::unique_ptr<MeasureRecordStore> m_store;
    QList<KindMeasure*> m_records;
    QSet<const KindMeasure*> m_untickedByUser;
    MeasureLookupSet m_lookups;
    QMap<int, QString> m_positionNames;
    QMap<int, QList<int>> m_positionElements;
    mutable QHash<qint64, QString> m_captions;  // by column and id
    bool m_verdicts = false;  // whether the rows have the kind's verdict
    bool m_quiet = false;
    int m_lastStatements = 0;
    int m_lastElementScans = 0;
    bool m_redrawingAll = false;
};
