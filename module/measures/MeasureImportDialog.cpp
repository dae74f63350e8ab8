/*
 * Turns a text file of measurements into editable preview rows and writes the ticked ones to the
 * database. Choosing a file, separator, encoding, template or position leads to loadFile, which
 * hands the text to m_raw and calls readFile to build the records. They come from m_store, and
 * m_records keeps them in the row order of m_preview, which draws from them through previewCell.
 * Edits return through HandleMeasureDataChanged, while m_quiet holds off changes made by the code
 * itself. importMeasures picks the rows and writeMeasures gives them to a MeasureImportRun.
 * setupImport must run first: it stores the widgets and creates the models.
 */
#include "measures/ImportEncodingChoice.h"
#include "measures/MeasureImportDialog.h"

#include "core/DecimalValue.h"
#include "core/HostOutput.h"
#include "core/NameLimits.h"
#include "core/ProjectContext.h"
#include "core/Sql.h"
#include "measures/CatalogDialogs.h"
#include "measures/CyclesListForm.h"
#include "measures/DevicesListForm.h"
#include "measures/ImportFormPieces.h"
#include "measures/ImportHelpers.h"
#include "measures/KindMeasure.h"
#include "measures/MeasureFileLines.h"
#include "measures/ImportQuestions.h"
#include "measures/MeasureImportRun.h"
#include "measures/MeasureLineResolver.h"
#include "measures/MeasureLineReader.h"
#include "core/MeasureNumber.h"
#include "measures/PerformersListForm.h"
#include "measures/PreviewFill.h"
#include "measures/RawLinesModel.h"
#include "elements/ElementListProxyFilterModel.h"
#include "core/WholeTexts.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScopedValueRollback>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTableView>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <vector>

// Works on its own copy of the kind, so settings made beforehand, such as those of
// validatingImportKind, stay and the names are laid over them.
MeasureImportKind namedImportKind(MeasureImportKind kind, const ImportElementNames& names,
                                  const QStringList& valueCaptions)
{
    kind.windowTitle = names.windowTitle;
    kind.elementTable = names.elementTable;
    kind.valueCaptions = valueCaptions;
    kind.overwriteQuestionStart = names.noun + QLatin1Char(' ');
    // The %1 stays in the text for a later arg(). With nounOf "марки" the line reads "Импорт
    // измерений для марки %1 завершен".
    kind.rowDoneLine = QStringLiteral("\nИмпорт измерений для ") + names.nounOf + QStringLiteral(" %1 завершен");
    kind.rowFailedLine = QStringLiteral("\nОшибка импорта измерений для ") + names.nounOf + QStringLiteral(" %1");
    return kind;
}

// Gives the settings shared by kinds whose rows carry a validity cell. It sets neither makeStore
// nor makeReader, which the dialog's constructor and readFile call, nor the names and captions
// that namedImportKind lays on top.
MeasureImportKind validatingImportKind()
{
    MeasureImportKind kind;
    kind.statusCaption = QStringLiteral("Статус");
    kind.kindCaptions = QStringList{QStringLiteral("Валидность")};
    kind.validationSeparator = QStringLiteral("\n");
    // With this set, captions of columns 2 to 4 are taken from the form's combo boxes instead of
    // the lookup lists, and an element name is shown with its id.
    kind.formCaptions = true;
    // A value as the file gave it, never cut to fewer digits.
    kind.valueText = [](double value) { return decimal::entered(value, 0); };
    // Sends refreshMeasureRow down its second branch, where a complete row without data gets its
    // own status and loses its tick.
    kind.redrawsRows = false;
    kind.datesFromCycles = true;
    kind.emptyImportSaysSo = false;
    // An empty custom separator is then taken as chosen and the file is read again with it,
    // instead of the last separator being kept.
    kind.emptySeparatorKeepsLast = false;
    return kind;
}

// The store is made from m_kind, and members are initialised in the order of their declaration, so
// m_kind has to be declared before m_store. No widget is touched here; that waits for setupImport.
MeasureImportDialog::MeasureImportDialog(const MeasureImportKind& kind, QWidget* parent)
    : QDialog(parent), m_kind(kind), m_store(m_kind.makeStore())
{
}

// Fills the form and builds the models once, after the widgets exist. The order matters: combos
// are filled before reloadLookups reads the chosen position, and models are set on the views
// before the header and delegates are installed.
void MeasureImportDialog::setupImport(const MeasureImportWidgets& widgets)
{
    w = widgets;
    setWindowTitle(m_kind.windowTitle);
    m_templateIndex = m_kind.defaultTemplate;
    w.ImportTemplate->addItems(m_kind.templateNames);
    w.ImportTemplate->setCurrentIndex(m_templateIndex);
    keepComboItemsWhole(w.ImportTemplate);
    w.CustomSepValue->setText(QStringLiteral("|"));
    m_separator = showDefaultSeparator(
        {w.SeparatorSemi, w.SeparatorComma, w.SeparatorTab, w.SeparatorSpace, w.SeparatorCustom, w.CustomSepValue});
    w.ReadProgress->setAlignment(Qt::AlignCenter);
    setupSummary();

    showPositionPath(w.ProjectPosition);
    fillImportCyclesCombo(w.CyclesCombo);
    fillImportPerformersCombo(w.OperatorCombo);
    fillImportDevicesCombo(w.DeviceCombo);
    const RowsRead<ReadDone> positions = fillImportPositionsCombo(w.PositionCombo, &m_positionNames);
    // The position list is read just here, so its failure is kept in a field of its own;
    // reloadLookups reports it again at each later load.
    m_positionsUnread = positions ? QString() : positions.why();

    // The raw model gets no parent, so the destructor has to delete it.
    m_raw = new RawLinesModel;
    m_preview = new MeasurePreviewModel(this);
    m_proxy = new ElementListProxyFilterModel(m_preview);
    m_proxy->setSourceModel(m_preview);
    w.RawInput->setModel(m_raw);
    w.measuresView->setModel(m_proxy);
    w.measuresView->setWordWrap(true);
    w.measuresView->setTextElideMode(Qt::ElideNone);
    setupMeasuresHeader();
    reloadLookups();

    // Signals are connected after the combos and the default template are set. Connected earlier,
    // currentIndexChanged would start readings while the form was still half filled.
    connect(w.OpenFileBtn, &QPushButton::clicked, this, &MeasureImportDialog::OpenFileBtn_clicked);
    for (QRadioButton* b : {w.SeparatorSemi, w.SeparatorComma, w.SeparatorTab, w.SeparatorSpace, w.SeparatorCustom})
        connect(b, &QRadioButton::clicked, this, &MeasureImportDialog::SeparatorChange_clicked);
    m_encoding = new ImportEncodingChoice(w.EncodingCP1251, w.EncodingUTF8, this);
    connect(w.EncodingCP1251, &QRadioButton::clicked, this, &MeasureImportDialog::ConditionChanged);
    connect(w.EncodingUTF8, &QRadioButton::clicked, this, &MeasureImportDialog::ConditionChanged);
    connect(w.PositionCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &MeasureImportDialog::ConditionChanged);
    connect(w.AllDatabase, &QCheckBox::clicked, this, &MeasureImportDialog::AllDatabase_clicked);
    connect(w.ImportTemplate, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &MeasureImportDialog::ImportTemplate_changed);
    connect(w.BTNCycleList, &QToolButton::clicked, this, &MeasureImportDialog::BTNCycleList_clicked);
    connect(w.BTNDevicesList, &QToolButton::clicked, this, &MeasureImportDialog::BTNDevicesList_clicked);
    connect(w.BTNPerformersList, &QToolButton::clicked, this, &MeasureImportDialog::BTNPerformersList_clicked);
    connect(w.BTNCyclesToAll, &QToolButton::clicked, this, &MeasureImportDialog::BTNCyclesToAll_clicked);
    connect(w.BTNToolToAll, &QToolButton::clicked, this, &MeasureImportDialog::BTNToolToAll_clicked);
    connect(w.BTNOperatorToAll, &QToolButton::clicked, this, &MeasureImportDialog::BTNOperatorToAll_clicked);
    connect(m_preview, &MeasurePreviewModel::dataChanged, this, &MeasureImportDialog::HandleMeasureDataChanged);
    connect(w.ImportBtn, &QPushButton::clicked, this, &MeasureImportDialog::importMeasures);
    connect(w.CloseBtn, &QPushButton::clicked, this, &QDialog::reject);
}

// Adds the label that repeats the counters under the form. rowCount() is the first row after the
// existing ones, so the form's own widgets must be in the grid by now. Plain text keeps a "<"
// inside a reason from being taken as markup.
void MeasureImportDialog::setupSummary()
{
    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("ImportSummary"));
    m_summary->setWordWrap(true);
    m_summary->setTextFormat(Qt::PlainText);
    m_summary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Every kind's form is a grid: the counters take a row of their own across it.
    auto* grid = qobject_cast<QGridLayout*>(layout());
    grid->addWidget(m_summary, grid->rowCount(), 0, 1, grid->columnCount());
}

void MeasureImportDialog::setupCopyErrors(QPushButton* button)
{
    connect(button, &QPushButton::clicked, this, &MeasureImportDialog::copyErrors);
}

QSortFilterProxyModel* MeasureImportDialog::previewProxy() const
{
    return m_proxy;
}

// The views let go of their models before these are deleted, and the proxy goes before the preview
// it has as its source. m_records holds bare pointers into the store, so it is emptied before the
// store is released.
MeasureImportDialog::~MeasureImportDialog()
{
    if (w.measuresView)
        w.measuresView->setModel(nullptr);
    // A dialog destroyed before setupImport filled the widgets has no view to detach, hence the
    // checks.
    if (w.RawInput)
        w.RawInput->setModel(nullptr);
    delete m_raw;
    m_records.clear();
    m_store.reset();
    delete m_proxy;
    delete m_preview;
}

// Builds the column order the rest of the class counts on: status, element, cycle, device and
// performer at 0 to 4, then the value captions, then the kind's own. With two values and one kind
// caption, the values stand at 5 and 6 and the kind's cell at 7.
void MeasureImportDialog::setupMeasuresHeader()
{
    QStringList captions{m_kind.statusCaption, QStringLiteral("Имя элемента"), QStringLiteral("Цикл измерений"),
                         QStringLiteral("Прибор"), QStringLiteral("Исполнитель")};
    captions += m_kind.valueCaptions;
    captions += m_kind.kindCaptions;
    m_preview->setCaptions(captions);
    setupPreviewView(w.measuresView, m_kind.columnWidth);
    installDelegates();
}

void MeasureImportDialog::installDelegates()
{
    setImportLookupDelegates(w.measuresView, m_preview, m_lookups.elements, m_lookups.cycles, m_lookups.devices,
                             m_lookups.performers);
}

// The dialog's own lists: the captions and drop-down lists of columns 1 to 4,
// and the lists every row record of the next reading shares.
void MeasureImportDialog::reloadLookups()
{
    // A list that could not be read leaves every row saying so (never "not found"), and the import writes nothing.
    RowsRead<ReadDone> first = loadImportElements(w.PositionCombo, w.AllDatabase, m_kind.elementTable,
                                                  &m_lookups.elements, &m_positionElements, [] {});
    // Keeps the reason of the first list that failed. Later failures are dropped, but the
    // remaining lists are still loaded.
    const auto keepFirst = [&first](RowsRead<ReadDone> read) {
        if (first && !read)
            first = std::move(read);
    };
    keepFirst(loadDeviceLookups(&m_lookups.devices));
    keepFirst(loadPerformerLookups(&m_lookups.performers));
    keepFirst(loadCycleLookups(&m_lookups.cycles));
    // Without the positions no position is chosen: its elements were never read.
    m_lookups.unread = !m_positionsUnread.isEmpty() ? m_positionsUnread : first ? QString() : first.why();
    m_lookups.cycleRanges = cycleRangesOf(m_lookups.cycles);
    // The cached captions belong to the old lists and combo texts; kept, they would show stale
    // names for the same ids.
    m_captions.clear();
    installDelegates();
}

void MeasureImportDialog::OpenFileBtn_clicked()
{
    const QString path = chooseMeasureFile(this, m_kind.templateNames, &m_templateIndex);
    if (!path.isEmpty())
        openFile(path);
}

// Opens a file with the template held in m_templateIndex, which the file chooser may have changed
// through its pointer.
void MeasureImportDialog::openFile(const QString& fileName)
{
    m_fileName = fileName;
    w.FileName->setText(fileName);
    {
        // Without the blocker, the new index would run ImportTemplate_changed, which reads
        // m_fileName, already the new file, before its encoding and separator are settled.
        const QSignalBlocker block(w.ImportTemplate);
        w.ImportTemplate->setCurrentIndex(m_templateIndex);
    }
    // loadFile looks at the encoding button, so the choice for this file is made before the
    // reading.
    m_encoding->filePicked(fileName);
    if (m_templateIndex == 0 || m_kind.semicolonForEveryTemplate) {
        // setChecked does not emit clicked(), so SeparatorChange_clicked does not run and
        // m_separator has to be set by hand.
        w.SeparatorSemi->setChecked(true);
        w.CustomSepValue->setEnabled(false);
        m_separator = QStringLiteral(";");
    }
    loadFile(fileName);
}

// Reads the current file again under the changed conditions. The records are built anew, so cell
// edits and remembered unticks are lost. Before a file is chosen there is nothing to do.
void MeasureImportDialog::reread()
{
    if (m_fileName.isEmpty())
        return;
    clearMeasures();
    loadFile(m_fileName);
}

void MeasureImportDialog::SeparatorChange_clicked()
{
    w.ReadProgress->setAlignment(Qt::AlignCenter);
    const QString separator = chosenSeparator(
        {w.SeparatorSemi, w.SeparatorComma, w.SeparatorTab, w.SeparatorSpace, w.SeparatorCustom, w.CustomSepValue},
        m_separator);
    // A kind that keeps the last separator ignores an empty custom field: after ";" the rows stay
    // as they are and m_separator remains ";".
    if (separator.isEmpty() && m_kind.emptySeparatorKeepsLast)
        return;
    m_separator = separator;
    reread();
}

// Shared by the encoding buttons and the position combo, told apart by sender(). Just the position
// decides which elements are loaded; a change of encoding needs no database lists. A direct call
// without a signal would skip the reload.
void MeasureImportDialog::ConditionChanged()
{
    if (sender() == w.PositionCombo)
        reloadLookups();
    reread();
}

// With the whole database chosen, the position combo is disabled, and readFile and addRefusedRow
// leave out its id when they make records.
void MeasureImportDialog::AllDatabase_clicked()
{
    w.PositionCombo->setEnabled(!w.AllDatabase->isChecked());
    reloadLookups();
    reread();
}

void MeasureImportDialog::ImportTemplate_changed(int index)
{
    m_templateIndex = index;
    reread();
}

QStringList MeasureImportDialog::splitLine(const QString& line) const
{
    return splitMeasureLine(line, m_separator);
}

// An unreadable file still goes through readFile, which clears the old rows and shows the reason
// in the counters.
void MeasureImportDialog::loadFile(const QString& fileName)
{
    MeasureFileText text = readMeasureFile(fileName, w.EncodingCP1251->isChecked());
    // Taken out before the text is moved into m_raw; after the move, the local variable must not
    // be read.
    m_fileFault = text.unreadable;
    // Both texts go into one arg() call, which replaces the markers together. A file named
    // "a%2.txt" is printed as it is, where two chained calls would put the reason inside the name.
    if (!m_fileFault.isEmpty())
        hostPrint(QStringLiteral("\nФайл %1 не прочитан: %2").arg(fileName, m_fileFault));
    m_raw->setText(std::move(text), m_separator);
    readFile();
}

namespace {

// Why a line of the file cannot give a measurement before its cells are
// looked at; "" when it may.
QString wholeLineFault(const QString& line)
{
    if (line.size() > kMeasureLineLimit)
        return tooLongText(QStringLiteral("Строка"), kMeasureLineLimit);
    if (line.contains(QChar(0)))
        return QStringLiteral("Строка содержит символ NUL");
    return QString();
}

// The start of a refused line, as its row names it.
QString lineStart(const QString& line)
{
    // A line of 100 characters is shown as its first 40 and an ellipsis, while one of exactly 40
    // is shown whole. NUL characters become spaces so that the rest of the name can be displayed.
    constexpr int kShown = 40;
    QString start = line.left(kShown);
    start.replace(QChar(0), QLatin1Char(' '));
    return line.size() > kShown ? start + QStringLiteral("…") : start;
}

} // namespace

// Makes a row for a line that is refused but should still be seen in the preview. Names, dates and
// values are not resolved; the start of the line stands in the element column and the fault is
// carried by the record.
void MeasureImportDialog::addRefusedRow(const SharedLookupSet& lookups, const QString& line, const QString& fault)
{
    KindMeasure* record = m_store->add(lookups);
    if (!w.AllDatabase->isChecked())
        record->positionId = w.PositionCombo->currentData().toInt();
    record->elementName = lineStart(line);
    record->setLineFault(fault);
    addMeasureRow(record);
}

// Builds the rows from the text already in m_raw. Lines before the header are skipped; after it, a
// line gives a normal row, a refused row, or an entry in lineFaults. The new rows are shown
// together at fill.finish(), and the faults that concern the whole file are settled last.
void MeasureImportDialog::readFile()
{
    const int positionId = w.PositionCombo->currentData().toInt();
    const MeasureFileText& lines = m_raw->text();
    // A new reader for each reading, so nothing it learned from the header of an earlier file or
    // template carries over.
    const std::unique_ptr<MeasureLineReader> reader = m_kind.makeReader(m_templateIndex);
    clearMeasures();
    updateCounters();
    // updateCounters has just put the counters into the bar's format and hidden its text. During
    // the reading, the bar shows percent and line numbers again.
    w.ReadProgress->setMaximum(lines.lineCount());
    w.ReadProgress->setFormat(QStringLiteral("%p% (%v / %m)"));
    w.ReadProgress->setTextVisible(true);
    readingStarts();
    // A line gives one row at most: room for them all is taken once, not
    // doubled as the rows come (the last doubling held twice the rows).
    m_preview->reserve(lines.lineCount());
    m_records.reserve(lines.lineCount());
    // The rows are added with the view's proxy detached, then shown, sorted
    // and sized once.
    PreviewFill fill(w.measuresView, m_proxy, m_preview);

    // Each distinct name, date and serial is looked up once per reading.
    MeasureLineResolver resolver;
    // The rows share the dialog's lists, read for the chosen position (or
    // the whole table): the same lists the record's own loaders would read,
    // held once for every row.
    const SharedLookupSet lookups(m_lookups);
    bool headerSeen = false;
    // Starts from the fault of the file itself, if there is one. The missing-header message below
    // is set only while this is empty, so it cannot replace the real cause.
    m_unreadable = m_fileFault;
    m_readFaults.clear();
    // Keyed by zero-based line index, so the reasons are copied to m_readFaults in file order and
    // the raw view gets them for the right lines.
    QMap<int, QString> lineFaults;  // of the lines that give no row, by index
    QString refusedHeader;          // why a header refuses the whole file
    for (int i = 0; i < lines.lineCount(); ++i) {
        const QString line = lines.line(i);
        // A blank line says nothing; lines before the header are the file's preamble.
        if (line.trimmed().isEmpty())
            continue;
        // A line too long or one with a NUL character is refused as it is
        // read: it is never split, looked up or shown whole.
        const QString fault = wholeLineFault(line);
        if (!fault.isEmpty()) {
            if (headerSeen)
                addRefusedRow(lookups, line, fault);
            else
                lineFaults.insert(i, fault);
            continue;
        }
        // The reader gets the line uncut as well as its cells, and before isHeader and readLine
        // are asked about them.
        reader->takeLine(line, m_separator);
        const QStringList cells = splitLine(line);
        // Tested on later lines too, so a header in the middle of the file starts a new block
        // instead of being read as a measurement.
        if (reader->isHeader(cells)) {
            headerSeen = true;
            const QString headerFault = reader->headerFault();
            if (!headerFault.isEmpty()) {
                refusedHeader = QStringLiteral("%1 (строка %2)").arg(headerFault).arg(i + 1);
                break;
            }
            continue;
        }
        if (!headerSeen)
            continue;
        if (!reader->readLine(cells)) {
            lineFaults.insert(i, QStringLiteral("В строке нет всех столбцов шаблона"));
            continue;
        }
        if (reader->lineName().trimmed().isEmpty()) {
            lineFaults.insert(i, QStringLiteral("В строке нет имени элемента"));
            continue;
        }
        // An overlong name or serial is refused before the resolver looks it up. If both are too
        // long, the name is the one reported.
        if (reader->lineName().size() > kNameLimit || reader->lineSerial().size() > kNameLimit) {
            addRefusedRow(lookups, line, tooLongText(reader->lineName().size() > kNameLimit ? QStringLiteral("Имя элемента")
                                                                                   : QStringLiteral("SN прибора")));
            continue;
        }
        KindMeasure* record = m_store->add(lookups);
        if (!w.AllDatabase->isChecked())
            record->positionId = positionId;
        // The lookup of ids comes first, then the values. Faults from either are put on the record
        // before addMeasureRow, because that call takes the status text and the tick from the
        // record as it stands.
        resolver.resolve(*record, reader->lineName(), reader->lineDateTime(), reader->lineSerial());
        reader->fillValues(*record);
        if (!record->valueFault().isEmpty())
            record->setValueFault(QStringLiteral("%1 (строка %2).").arg(record->valueFault()).arg(i + 1));
        int dateColumn = -1;
        QString dateText;
        if (reader->unreadDate(&dateColumn, &dateText))
            record->setDateFault(QStringLiteral("Неверная дата «%1» (строка %2, столбец %3).")
                                     .arg(dateText.trimmed())
                                     .arg(i + 1)
                                     .arg(dateColumn + 1));
        addMeasureRow(record);
        // The bar moves at most once in 1024 lines, since updating it for each row would slow a
        // long file. Lines that took a continue above do not reach this.
        if (i % 1024 == 0)
            w.ReadProgress->setValue(i);
    }
    w.ReadProgress->setValue(lines.lineCount());
    m_lastElementScans = resolver.elementScans();
    // Skipped for a refused header, whose rows are about to be thrown away.
    if (refusedHeader.isEmpty())
        rowsRead();
    fill.finish();
    // A header that refuses the file leaves no row of it, not even those of earlier blocks.
    if (!refusedHeader.isEmpty()) {
        // Comes after fill.finish(), when the view has its proxy back. The line faults go as well,
        // so the file is reported with one reason, not with a count of lines.
        clearMeasures();
        lineFaults.clear();
        m_unreadable = refusedHeader;
    }
    // An empty file gets no complaint about its header, and neither does one that could not be
    // read.
    if (!headerSeen && m_unreadable.isEmpty() && !lines.isEmpty()) {
        lineFaults.clear();
        m_unreadable = QStringLiteral("в файле нет строки заголовка шаблона «%1»")
                           .arg(m_kind.templateNames.value(m_templateIndex));
    }
    for (const QString& fault : qAsConst(lineFaults))
        m_readFaults << fault;
    m_raw->setLineFaults(lineFaults);
    updateCounters();
    rowsShown();
}

QString MeasureImportDialog::statusText(KindMeasure* record) const
{
    return record->validationMessage(m_kind.validationSeparator);
}

// First column after the values of this record. With values starting at 5 and two value columns
// the result is 7; previewCell, previewCellEditable and takeVerdict all count from it.
int MeasureImportDialog::kindCellsColumn(const KindMeasure* record) const
{
    return FirstValueColumn + valueColumns(record);
}

// Gives a cell's content straight from the record. UserRole returns the raw id or number that the
// edit handler and delegates work with, while display and edit roles return text. The row must
// already have its record in m_records.
QVariant MeasureImportDialog::previewCell(int row, int column, int role) const
{
    if (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::UserRole && column < FirstValueColumn)
        return QVariant();
    KindMeasure* record = m_records[row];
    const bool user = role == Qt::UserRole;
    switch (column) {
    case ImportColumn: return user ? m_kind.recordVariant(record) : QVariant();
    case ElementColumn:
        if (user)
            return record->elementId;
        // A name found nowhere says so rather than show the id -1. Made
        // each time the view asks (a sort by names asks for every row many
        // times): joined, not formatted.
        if (!m_kind.formCaptions)
            return record->elementName;
        if (record->elementId < 0)
            return record->elementName + QStringLiteral(" (не найден в БД)");
        return record->elementName + QStringLiteral(" (ID: ") + QString::number(record->elementId) + QLatin1Char(')');
    case CycleColumn: return user ? QVariant(record->cycleId) : QVariant(captionOf(column, record->cycleId));
    case DeviceColumn: return user ? QVariant(record->deviceId) : QVariant(captionOf(column, record->deviceId));
    case PerformerColumn:
        return user ? QVariant(record->performerId) : QVariant(captionOf(column, record->performerId));
    default: break;
    }
    const int kindStart = kindCellsColumn(record);
    // Column ranges are tested from left to right: values, then the kind's cells, then one verdict
    // column, which exists once m_verdicts is set. With values at 5 and 6 and one kind cell at 7,
    // the verdict is column 8.
    if (column < kindStart) {
        if (role != Qt::DisplayRole && role != Qt::EditRole && !user)
            return QVariant();
        const double value = record->value(column - FirstValueColumn);
        if (user)
            return value;
        // A cell with no number ("abc", empty) is no data: shown as the reports show it.
        if (!std::isfinite(value))
            return QStringLiteral("-");
        return m_kind.valueText ? m_kind.valueText(value) : measureValueText(value);
    }
    if (column < kindStart + kindCellCount())
        return kindCell(record, column - kindStart, role);
    if (column == kindStart + kindCellCount() && m_verdicts) {
        if (user)
            return m_preview->verdictCode(row);
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return m_preview->verdictText(row);
    }
    return QVariant();
}

bool MeasureImportDialog::previewCellEditable(int row, int column) const
{
    // The kind's own cells and its verdict are only shown.
    const int kindStart = kindCellsColumn(m_records[row]);
    // With kindStart 7 and one kind cell, columns 7 and 8 are locked when there are verdicts.
    // Without them the second bound drops by one, so just column 7 is locked.
    return column < kindStart || column > kindStart + kindCellCount() - (m_verdicts ? 0 : 1);
}

// Stores the verdict in the column after the kind's cells. The first verdict sets m_verdicts, from
// which point previewCell answers for that extra column.
void MeasureImportDialog::takeVerdict(int row, KindMeasure* record, bool complete)
{
    Verdict verdict;
    if (!verdictOf(record, complete, &verdict))
        return;
    m_verdicts = true;
    m_preview->setVerdict(row, kindCellsColumn(record) + kindCellCount(), verdict.text, verdict.code);
}

// The texts are looked up once per load of the lists (reloadLookups forgets
// them) and shared by the rows' cells.
QString MeasureImportDialog::captionOf(int column, int id) const
{
    // The column fills the upper 32 bits and the id the lower ones: column 2 with id 7 gives
    // 0x200000007. The cast to quint32 matters for id -1, which gives 0x2FFFFFFFF; widened with
    // its sign it would set the upper bits and make the columns share one key.
    const qint64 key = (qint64(column) << 32) | quint32(id);
    auto known = m_captions.constFind(key);
    if (known != m_captions.constEnd())
        return known.value();
    QString text;
    switch (column) {
    case CycleColumn:
        text = m_kind.formCaptions ? comboTextOf(w.CyclesCombo, id) : lookupCaption(m_lookups.cycles, id);
        break;
    case DeviceColumn:
        text = m_kind.formCaptions ? comboTextOf(w.DeviceCombo, id) : lookupCaption(m_lookups.devices, id);
        break;
    default:
        text = m_kind.formCaptions ? comboTextOf(w.OperatorCombo, id) : lookupCaption(m_lookups.performers, id);
        break;
    }
    m_captions.insert(key, text);
    return text;
}

// The record's values that have a column of their own.
int MeasureImportDialog::valueColumns(const KindMeasure* record) const
{
    return qMin(record->valueCount(), m_kind.valueCaptions.size());
}

// The kind's own test wins when it is set; otherwise the record decides by its required values.
// The counters, the status, the choice of rows to write and the left-out reasons use this one
// answer.
bool MeasureImportDialog::rowHasData(const KindMeasure* record) const
{
    return m_kind.hasData ? m_kind.hasData(record) : record->hasRequiredValues();
}

// Returning false means no verdict: takeVerdict leaves the row untouched and does not set
// m_verdicts.
bool MeasureImportDialog::verdictOf(KindMeasure*, bool, Verdict*)
{
    return false;
}

QVariant MeasureImportDialog::kindCell(KindMeasure*, int, int) const
{
    return QVariant();
}

// Takes edited text for one value. "12" stores 12 and clears the fault; a refused text stores
// infinity and sets the fault; an empty cell stores infinity without one. previewCell shows a
// value that is not finite as "-".
void MeasureImportDialog::readValueCell(KindMeasure* record, int index, const QString& text)
{
    // A cell edited to one number (or to none) no longer refuses its line.
    const measurenumber::Cell cell = measurenumber::readCell(text, record->valueUnit(index));
    record->setValue(index, cell.kind == measurenumber::Cell::Number ? cell.value
                                                                     : std::numeric_limits<double>::infinity());
    record->setValueFault(cell.kind == measurenumber::Cell::Refused ? QStringLiteral("Неверное число %1.").arg(cell.reason)
                                                                    : QString());
}

bool MeasureImportDialog::writesRow(KindMeasure* record) const
{
    // A row without the values it needs is left out as "Нет данных", counted
    // in the summary; it never reaches the server.
    return record->isValid() && rowHasData(record);
}

// Appends a record and its preview row as a pair, which keeps their indexes equal. m_quiet stops
// HandleMeasureDataChanged from treating the new cells as user edits. A valid row starts ticked,
// even if it has no data; writesRow checks that at import.
void MeasureImportDialog::addMeasureRow(KindMeasure* record)
{
    const QScopedValueRollback<bool> quiet(m_quiet, true);
    const bool valid = record->isValid();
    // The record first: the preview draws its new row's cells from it.
    m_records.append(record);
    m_preview->appendRow(statusText(record), valid, valid);
    takeVerdict(m_preview->rowCount() - 1, record, valid);
}

// Brings status, verdict and tick in line with the record after a change. In the first branch a
// valid row without data keeps its tick and is dropped later by writesRow; in the second it loses
// the tick here and says "Нет данных".
void MeasureImportDialog::refreshMeasureRow(int row)
{
    if (row < 0 || row >= m_records.size() || row >= m_preview->rowCount())
        return;
    KindMeasure* record = m_records[row];
    const QScopedValueRollback<bool> quiet(m_quiet, true);
    bool writable = record->isValid();
    if (m_kind.redrawsRows) {
        m_preview->redraw(row);
        m_preview->setStatus(row, statusText(record));
        takeVerdict(row, record, writable);
    } else {
        const bool complete = writable;
        m_preview->setStatus(row, complete && !rowHasData(record) ? QStringLiteral("Нет данных")
                                                                  : record->validationMessage(m_kind.refreshSeparator));
        writable = complete && rowHasData(record);
        // In this branch verdicts are renewed only if the preview already has them, and the row is
        // passed as complete even when it is not valid.
        if (m_verdicts)
            takeVerdict(row, record, true);
    }
    // A row the user unticked stays unticked until the user ticks it again.
    const bool unticked = m_kind.remembersUntick && m_untickedByUser.contains(record);
    m_preview->setCheck(row, writable && !unticked, writable);
}

// The bar's format doubles as the store of the counters text, which the label copies and
// countersText returns. It is refreshed after each reading, edit, bulk change and clearing.
void MeasureImportDialog::updateCounters()
{
    w.ReadProgress->setFormat(counters() + unreadText(QStringLiteral(" | ")));
    // The bar shows one line cut at its width: the counters are read under the form.
    w.ReadProgress->setTextVisible(false);
    m_summary->setText(w.ReadProgress->format());
}

// A fault of the whole file hides the faults of single lines. The start text is a separator and is
// added only when something follows it, so a file read without faults ends with the counters.
QString MeasureImportDialog::unreadText(const QString& start) const
{
    if (!m_unreadable.isEmpty())
        return start + QStringLiteral("Файл не прочитан: ") + m_unreadable;
    if (m_readFaults.isEmpty())
        return QString();
    return start + QStringLiteral("Строк без измерения: %1 (%2)")
                       .arg(m_readFaults.size())
                       .arg(countedReasonsText(m_readFaults));
}

// A row with data that is not valid falls in neither partial count. Of 5 rows, 1 without data, 3
// valid with data and 1 with data but no device found, the text gives 5, 1 and 3.
QString MeasureImportDialog::counters() const
{
    int empty = 0;
    int verified = 0;
    for (KindMeasure* record : m_records) {
        const bool hasValues = rowHasData(record);
        if (!hasValues)
            ++empty;
        if (record->isValid() && hasValues)
            ++verified;
    }
    return QStringLiteral("Всего: %1 | Без данных: %2 | Верифицированных: %3")
        .arg(m_records.size())
        .arg(empty)
        .arg(verified);
}

// Returns the format string as it was set, so during a reading this is the percent pattern, not
// the counters.
QString MeasureImportDialog::countersText() const
{
    return w.ReadProgress->format();
}

// The preview is emptied first, because its cells are drawn from m_records by row number. The set
// of unticked rows holds record pointers and must go with the store; a later record at the same
// address would otherwise start as unticked.
void MeasureImportDialog::clearMeasures()
{
    {
        const QScopedValueRollback<bool> quiet(m_quiet, true);
        m_preview->clear();
    }
    setupMeasuresHeader();
    m_records.clear();
    m_store->clear();
    m_untickedByUser.clear();
    updateCounters();
}

// Carries user edits from the preview cells into the records, then refreshes the row and the
// counters. Changes made under m_quiet are passed over, since their makers update the record and
// status themselves. The row range is cut to the records that exist.
void MeasureImportDialog::HandleMeasureDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight)
{
    if (m_quiet || m_records.isEmpty())
        return;
    const int first = qMax(topLeft.row(), 0);
    const int last = qMin(bottomRight.row(), m_records.size() - 1);
    for (int row = first; row <= last; ++row) {
        KindMeasure* record = m_records[row];
        bool ticked = false;
        for (int col = topLeft.column(); col <= bottomRight.column(); ++col) {
            const QModelIndex cell = m_preview->index(row, col);
            const int id = cell.data(Qt::UserRole).toInt();
            switch (col) {
            case ImportColumn:
                if (!m_kind.remembersUntick)
                    break;
                // A tick changes no record: the row stays as it is.
                ticked = true;
                if (m_preview->isChecked(row))
                    m_untickedByUser.remove(record);
                else if (m_preview->isEnabled(row))
                    m_untickedByUser.insert(record);
                break;
            case ElementColumn: record->setElementById(id); break;
            case CycleColumn: record->setCycleById(id); break;
            case DeviceColumn: record->setDeviceById(id); break;
            case PerformerColumn: record->setPerformerById(id); break;
            default:
                // Read like a file value.
                if (col - FirstValueColumn < valueColumns(record))
                    readValueCell(record, col - FirstValueColumn, cell.data().toString());
                break;
            }
        }
        if (!ticked)
            refreshMeasureRow(row);
    }
    updateCounters();
}

// Sets the id chosen in the combo on every record, including rows the user edited or unticked.
// Columns other than performer and device are taken as the cycle.
void MeasureImportDialog::giveToAll(int column, QComboBox* combo)
{
    const int id = combo->currentData().toInt();
    giveToAllRows([&](int row, KindMeasure* record) {
        // The cell shows the list's text again, drawn from the record (the
        // same entry of the same list) rather than what was set into it.
        m_preview->forgetCell(row, column);
        if (column == PerformerColumn)
            record->setPerformerById(id);
        else if (column == DeviceColumn)
            record->setDeviceById(id);
        else
            record->setCycleById(id);
    });
}

void MeasureImportDialog::giveToAllRows(const std::function<void(int, KindMeasure*)>& give)
{
    // Sorted once after the bulk change instead of once per written cell;
    // the cells say they changed once, all together, not each to the proxy.
    m_proxy->setDynamicSortFilter(false);
    // Called after sorting is switched off and before the first row changes; allRowsRedrawn is its
    // counterpart once the proxy has sorted again.
    givingToAll();
    {
        const QScopedValueRollback<bool> quiet(m_quiet, true);
        {
            // The blocker ends with this inner scope, so the one signal below does get out to the
            // proxy and view. m_quiet is still on at that moment and keeps
            // HandleMeasureDataChanged from applying the cells a second time.
            const QSignalBlocker block(m_preview);
            const QScopedValueRollback<bool> redrawing(m_redrawingAll, true);
            for (int row = 0; row < m_records.size(); ++row) {
                give(row, m_records[row]);
                refreshMeasureRow(row);
            }
        }
        // With no rows the last index would be row -1, so no signal is sent.
        if (m_preview->rowCount() > 0)
            emit m_preview->dataChanged(m_preview->index(0, 0),
                                        m_preview->index(m_preview->rowCount() - 1, m_preview->columnCount() - 1));
    }
    m_proxy->setDynamicSortFilter(true);
    m_proxy->invalidate();
    allRowsRedrawn();
    updateCounters();
}

void MeasureImportDialog::BTNOperatorToAll_clicked()
{
    giveToAll(PerformerColumn, w.OperatorCombo);
}

void MeasureImportDialog::BTNToolToAll_clicked()
{
    giveToAll(DeviceColumn, w.DeviceCombo);
}

void MeasureImportDialog::BTNCyclesToAll_clicked()
{
    giveToAll(CycleColumn, w.CyclesCombo);
}

// Shows a catalogue and, if the dialog reports success, brings combo, lists and rows up to date.
// The combo is refilled before reloadLookups empties the caption cache, because kinds with
// formCaptions take their captions from it. The new reading discards edits in the preview.
bool MeasureImportDialog::runPicker(const QString& title, QWidget* form, void (*refill)(QComboBox*), QComboBox* combo)
{
    if (!runCatalogListDialog(this, title, form))
        return false;
    // The other combos keep their choice; the rows' lists follow the catalogue.
    refill(combo);
    reloadLookups();
    reread();
    return true;
}

void MeasureImportDialog::BTNCycleList_clicked()
{
    runPicker(QStringLiteral("Циклы измерений"), new CyclesListForm, fillImportCyclesCombo, w.CyclesCombo);
}

void MeasureImportDialog::BTNDevicesList_clicked()
{
    runPicker(QStringLiteral("Оборудование"), new DevicesListForm, fillImportDevicesCombo, w.DeviceCombo);
}

void MeasureImportDialog::BTNPerformersList_clicked()
{
    runPicker(QStringLiteral("Исполнители"), new PerformersListForm, fillImportPerformersCombo, w.OperatorCombo);
}

// Collects the rows that are ticked and that writesRow accepts. The tick alone is not enough, as
// some kinds keep it on a valid row without data.
void MeasureImportDialog::importMeasures()
{
    // Rows checked against lists never read are not checked: nothing is written.
    if (!m_lookups.unread.isEmpty()) {
        hostPrint(QStringLiteral("\nИмпорт измерений не выполнен: %1. Ничего не записано в базу данных.\n")
                      .arg(listsUnreadText(m_lookups.unread)));
        return;
    }
    QList<BaseMeasure*> chosen;
    chosen.reserve(m_records.size());
    for (int row = 0; row < m_preview->rowCount() && row < m_records.size(); ++row) {
        KindMeasure* record = m_records[row];
        // A missing date is taken from the middle of the row's cycle. This happens before
        // writesRow judges the record, and also for rows that are not ticked, so their records
        // keep the date afterwards.
        if (m_kind.datesFromCycles && !record->date.isValid() && record->cycleId != -1)
            record->date = record->cycleMidDate();
        if (m_preview->isChecked(row) && writesRow(record))
            chosen << record;
    }
    writeMeasures(chosen);
}

// Names the first obstacle found, and the order decides which one a row with several gets. A
// refused line was not resolved, so its own fault is asked for before the ids; lists that were not
// read come before a name that was not found. A row with none of these faults counts as unticked.
QString MeasureImportDialog::leftOutReason(KindMeasure* record) const
{
    if (!record->lineFault().isEmpty())
        return record->lineFault();
    if (!record->listsUnread().isEmpty())
        return QStringLiteral("Списки не прочитаны из базы данных");
    if (record->elementId == -1)
        return QStringLiteral("Имя не найдено");
    if (record->deviceId == -1)
        return QStringLiteral("Прибор не найден");
    // The cycle follows from the date, so a date that could not be read is named as the cause
    // ahead of the missing cycle.
    if (record->cycleId == -1)
        return record->dateFault().isEmpty() ? QStringLiteral("Не определен цикл") : QStringLiteral("Неверная дата");
    if (record->performerId == -1)
        return QStringLiteral("Не определен исполнитель");
    // A value cell that is no one number leaves the value empty: its line is refused for the cell.
    if (!record->valueFault().isEmpty())
        return QStringLiteral("Неверное число");
    if (!rowHasData(record))
        return QStringLiteral("Нет данных");
    return QStringLiteral("Строка не отмечена для импорта");
}

// Counts the file lines that gave no measurement: faults found while reading, records not offered,
// and offered ones the run passed over. A file that could not be read gives its single reason
// instead.
QString MeasureImportDialog::leftOutText(const QList<BaseMeasure*>& toWrite,
                                         const QList<const BaseMeasure*>& passedOver) const
{
    if (!m_unreadable.isEmpty())
        return QStringLiteral(": файл не прочитан: ") + m_unreadable;
    QStringList reasons = m_readFaults;
    // The rows offered and those passed over come in row order, as the
    // records stand: both are walked beside the records, nothing copied.
    // Lists in another order are looked up in sorted copies instead.
    QStringList walked;
    int offered = 0;
    int passed = 0;
    for (KindMeasure* record : m_records) {
        // Both lists are followed by one pointer each. For records A, B, C, D with A, C, D offered
        // and C passed over, B and C get a reason, and the counters end at 3 and 1.
        const bool taken = offered < toWrite.size() && toWrite[offered] == record;
        offered += taken;
        const bool passedBy = taken && passed < passedOver.size() && passedOver[passed] == record;
        passed += passedBy;
        if (!taken || passedBy)
            walked << leftOutReason(record);
    }
    // If a counter falls short, the lists were not in row order. With C, A offered, the walk
    // matches C and stops at 1 of 2, so its reasons are dropped and the slower lookup gives them.
    if (offered == toWrite.size() && passed == passedOver.size()) {
        reasons << walked;
    } else {
        std::vector<const BaseMeasure*> written(toWrite.cbegin(), toWrite.cend());
        std::vector<const BaseMeasure*> passedBy(passedOver.cbegin(), passedOver.cend());
        std::sort(written.begin(), written.end());
        std::sort(passedBy.begin(), passedBy.end());
        for (KindMeasure* record : m_records)
            if (!std::binary_search(written.cbegin(), written.cend(), record)
                || std::binary_search(passedBy.cbegin(), passedBy.cend(), record))
                reasons << leftOutReason(record);
    }
    if (reasons.isEmpty())
        return QString();
    return QStringLiteral("\nНе импортировано строк файла: %1 (%2)").arg(reasons.size()).arg(countedReasonsText(reasons));
}

// Sets up one run with its messages and questions, then writes. The printer, the left-out text and
// the invalid-data question are handed over before write() starts, since the run calls them while
// it works.
void MeasureImportDialog::writeMeasures(const QList<BaseMeasure*>& toWrite)
{
    // Kinds without this setting go on with an empty list and leave the closing message to the
    // run.
    if (m_records.isEmpty() && m_kind.emptyImportSaysSo) {
        hostPrint(QStringLiteral("Импорт измерений завершен. Ничего не изменилось") + leftOutText(toWrite, {}));
        return;
    }
    MeasureImportRun run(projectContext().connection(),
                         {m_kind.rowDoneLine, m_kind.rowFailedLine, m_kind.commitFailedLine},
                         overwriteQuestion(this, m_kind.overwriteQuestionStart));
    if (m_kind.invalidData) {
        // The rows the run asks about are those with values to write that the kind calls invalid.
        QStringList reasons;
        for (const BaseMeasure* record : toWrite)
            if (record->hasWritableValues() && m_kind.invalidData(*record))
                reasons << (m_kind.invalidReason ? m_kind.invalidReason(*record) : QString());
        run.setInvalidDataQuestion(m_kind.invalidData,
                                   invalidDataQuestion(this, m_kind.overwriteQuestionStart,
                                                       invalidReasonsText(reasons, m_kind.criterionHint)));
    }
    run.setPrinter(hostPrint);
    // The list is captured by reference, which holds because the run is local and ends before
    // toWrite does.
    run.setLeftOut([this, &toWrite](const QList<const BaseMeasure*>& passedOver) {
        return leftOutText(toWrite, passedOver);
    });
    run.write(toWrite);
    m_lastStatements = run.statements();
}

bool MeasureImportDialog::isErrorRow(int row) const
{
    return !m_preview->isChecked(row);
}

// Makes a table for pasting, with a tab between cells and a line for each row that isErrorRow
// picks, which here means not ticked. Rows come in the preview's own order, not as sorted on
// screen.
QString MeasureImportDialog::errorsText() const
{
    QString text;
    for (int row = 0; row < m_preview->rowCount(); ++row) {
        if (!isErrorRow(row))
            continue;
        QStringList cells;
        for (int col = 0; col < m_preview->columnCount(); ++col) {
            QString cell = m_preview->index(row, col).data().toString();
            // A status may join several messages with line breaks. Turned into spaces, they keep a
            // row on a single line of the copied text.
            cell.replace(QLatin1Char('\n'), QLatin1Char(' '));
            cell.replace(QLatin1Char('\r'), QLatin1Char(' '));
            cells << cell;
        }
        text += cells.join(QLatin1Char('\t')) + QLatin1Char('\n');
    }
    return text;
}

void MeasureImportDialog::copyErrors()
{
    QApplication::clipboard()->setText(errorsText());
}
