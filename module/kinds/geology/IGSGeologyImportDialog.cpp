/*
 * Imports wells' geology from a text file through a preview. Names and codes from the database go
 * into m_lookups; a change of file, encoding, separator or scope reads the file again into the raw
 * table and into m_wells, matched against those lists. Top-level rows of m_status stand in the
 * order of m_wells, and the import pairs ticks with wells by row number, so the two must be filled
 * and emptied together. A refused read of the lists is kept in m_lookupsUnread and blocks writing.
 */
#include "kinds/geology/IGSGeologyImportDialog.h"

#include "core/HostOutput.h"
#include "core/ImportCommand.h"
#include "core/ProjectContext.h"
#include "core/Sql.h"
#include "measures/ImportFormPieces.h"
#include "measures/ImportHelpers.h"
#include "nrxhostgate/hostfiledialogs.h"
#include "ui_DMImportCmdDialog.h"
#include "core/WholeTexts.h"

#include <QDir>
#include <QFile>
#include <QStandardItemModel>
#include <QTextCodec>
#include <QTreeView>

namespace {

QStandardItem* redItem(QStandardItem* item, const QString& toolTip)
{
    item->setForeground(Qt::red);
    item->setToolTip(toolTip);
    return item;
}

} // namespace

IGSGeologyImportDialog::IGSGeologyImportDialog(QWidget* parent)
    : QDialog(parent), ui(new Ui::DMImportCmdDialogClass)
{
    ui->setupUi(this);
    setWindowTitle(QStringLiteral("Импорт геологии скважин"));
    // The form serves other imports too; the controls that geology has no use for are hidden.
    for (QWidget* w : std::initializer_list<QWidget*>{
             ui->CyclesCombo, ui->OperatorCombo, ui->DeviceCombo, ui->BTNCycleList, ui->BTNCyclesToAll,
             ui->BTNOperatorToAll, ui->BTNPerformersList, ui->BTNToolToAll, ui->BTNDevicesList, ui->ImportTemplate,
             ui->groupBox_3, ui->label_3, ui->label_4, ui->label_5, ui->SeparatorCustom, ui->CustomSepValue,
             ui->CopyErrorsBtn, ui->ReadProgress, ui->PositionCombo, ui->label_6})
        w->hide();
    showPositionPath(ui->ProjectPosition);
    // The file is read at ";" and as UTF-8 until the user picks otherwise.
    m_separator = showDefaultSeparator({ui->SeparatorSemi, ui->SeparatorComma, ui->SeparatorTab, ui->SeparatorSpace,
                                        ui->SeparatorCustom, ui->CustomSepValue});
    ui->EncodingUTF8->setChecked(true);

    m_raw = new QStandardItemModel(this);
    ui->RawInput->setModel(m_raw);
    m_status = new QStandardItemModel(this);
    m_tree = new QTreeView(this);
    m_tree->setObjectName(QStringLiteral("StatusTree"));
    m_tree->setModel(m_status);
    keepHeaderTitlesWhole(m_tree->header());
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tree->setAlternatingRowColors(false);
    // A tree takes the place of the form's table because a well's layers are shown as child rows.
    // The replaced view is still a child of the dialog, so it has to be hidden.
    ui->gridLayout->replaceWidget(ui->measuresView, m_tree);
    ui->measuresView->hide();
    resetStatusTable();

    connect(ui->OpenFileBtn, &QPushButton::clicked, this, &IGSGeologyImportDialog::OpenFileBtn_clicked);
    connect(ui->ImportBtn, &QPushButton::clicked, this, &IGSGeologyImportDialog::ImportBtn_clicked);
    connect(ui->CloseBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->AllDatabase, &QCheckBox::clicked, this, &IGSGeologyImportDialog::AllDadabase_clicked);
    for (QRadioButton* r : {ui->EncodingCP1251, ui->EncodingUTF8})
        connect(r, &QRadioButton::clicked, this, &IGSGeologyImportDialog::EncodingChange_clicked);
    for (QRadioButton* r : {ui->SeparatorSemi, ui->SeparatorComma, ui->SeparatorTab, ui->SeparatorSpace})
        connect(r, &QRadioButton::clicked, this, &IGSGeologyImportDialog::SeparatorChange_clicked);

    // Both lists are read even if the first is refused. The results can be dropped because
    // saidUnread has already kept the reason in m_lookupsUnread, which the import checks.
    const RowsRead<ReadDone> reads[] = {loadWellNames(), loadEgeCodes()};
    Q_UNUSED(reads);
}

IGSGeologyImportDialog::~IGSGeologyImportDialog() = default;

namespace {

// Why the lists could not be read, said once when read.
RowsRead<ReadDone> saidUnread(RowsRead<ReadDone> read, QString* unread)
{
    // The first refusal fills `unread`, so a second list refused after it prints nothing more; the
    // message speaks of both lists.
    if (!read && unread->isEmpty()) {
        *unread = read.why();
        hostPrint(QStringLiteral("\n Списки скважин и ИГЭ не прочитаны из базы данных: %1. Импорт геологии ничего "
                                 "не запишет; закройте окно и повторите импорт позже.")
                      .arg(read.why()));
    }
    return read;
}

} // namespace

// The scope is the current position unless the whole database is ticked. The list is emptied
// first, so a refusal leaves it empty; m_lookupsUnread then tells this from a scope without wells.
RowsRead<ReadDone> IGSGeologyImportDialog::loadWellNames()
{
    m_lookups.wells.clear();
    PGconn* conn = projectContext().connection();
    QString statement = QStringLiteral("SELECT element_name, element_id FROM igs_elements");
    QVector<QVariant> params;
    if (!ui->AllDatabase->isChecked()) {
        statement += QStringLiteral(" WHERE position_id = $1");
        // Added together with the condition, since $1 appears in the statement only then.
        params << projectContext().currentPositionId();
    }
    const sql::Result r = sql::execParams(conn, statement, params);
    if (!r.tuplesOk())
        return saidUnread(RowsRead<ReadDone>::refusedBy(conn, r), &m_lookupsUnread);
    for (int row = 0; row < r.rows(); ++row)
        m_lookups.addWell(r.text(row, 0), r.toInt(row, 1));
    return ReadDone();
}

// The catalogue is read whole, whatever the scope, because the query has no position.
RowsRead<ReadDone> IGSGeologyImportDialog::loadEgeCodes()
{
    m_lookups.codes.clear();
    PGconn* conn = projectContext().connection();
    const sql::Result r = sql::exec(conn, QStringLiteral("SELECT code, ege_id FROM geology_ege_catalog"));
    if (!r.tuplesOk())
        return saidUnread(RowsRead<ReadDone>::refusedBy(conn, r), &m_lookupsUnread);
    for (int row = 0; row < r.rows(); ++row)
        m_lookups.addCode(r.text(row, 0), r.toInt(row, 1));
    return ReadDone();
}

void IGSGeologyImportDialog::OpenFileBtn_clicked()
{
    const QString path = hostGetOpenFileName(this, QStringLiteral("Открыть файл"), QDir::currentPath(),
                                             QStringLiteral("CSV Files (*.csv);;All Files (*)"));
    // A cancelled choice gives an empty path and leaves the earlier file and its preview in place.
    if (path.isEmpty())
        return;
    m_fileName = path;
    ui->FileName->setText(path);
    ConditionChanged();
}

// The one way to refresh the preview. The separator is stored in m_separator for both passes over
// the file, while the encoding is taken from its button by fileLines each time. Before a file is
// chosen there is nothing to do.
void IGSGeologyImportDialog::ConditionChanged()
{
    if (m_fileName.isEmpty())
        return;
    if (ui->SeparatorSemi->isChecked())
        m_separator = QStringLiteral(";");
    else if (ui->SeparatorComma->isChecked())
        m_separator = QStringLiteral(",");
    else if (ui->SeparatorTab->isChecked())
        m_separator = QStringLiteral("\t");
    else if (ui->SeparatorSpace->isChecked())
        m_separator = QStringLiteral(" ");
    readRawRows(m_fileName);
    parseFile(m_fileName);
}

void IGSGeologyImportDialog::ConditionChanged(int)
{
    ConditionChanged();
}

void IGSGeologyImportDialog::AllDadabase_clicked()
{
    // Read again, the names of the other scope; a refusal stays said.
    if (loadWellNames() && loadEgeCodes())
        m_lookupsUnread.clear();
    // The wells already parsed hold ids found in the previous lists, so they have to be matched
    // again.
    ConditionChanged();
}

void IGSGeologyImportDialog::EncodingChange_clicked()
{
    ConditionChanged();
}

void IGSGeologyImportDialog::SeparatorChange_clicked()
{
    ConditionChanged();
}

// A file that cannot be opened gives no lines, which leaves both tables empty.
QStringList IGSGeologyImportDialog::fileLines(const QString& fileName) const
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QTextCodec* codec = QTextCodec::codecForName(ui->EncodingCP1251->isChecked() ? "Windows-1251" : "UTF-8");
    QString text = codec->toUnicode(file.readAll());
    // A byte order mark left in place would become part of the first cell and could spoil its
    // comparison.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // Two lines that both end in CR LF split into three parts, the last one empty: it is dropped
    // and the CR cut from the others. Blank lines inside the file stay, so positions in the list
    // still match line numbers in the file.
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QString& line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    return lines;
}

// Shows the file as it splits, headings included, so the user can judge separator and encoding.
// Empty cells are kept: "a;;b" gives three.
void IGSGeologyImportDialog::readRawRows(const QString& fileName)
{
    m_raw->clear();
    for (const QString& line : fileLines(fileName)) {
        QList<QStandardItem*> row;
        for (const QString& cell : line.split(m_separator))
            row << new QStandardItem(cell.trimmed());
        m_raw->appendRow(row);
    }
}

void IGSGeologyImportDialog::resetStatusTable()
{
    // clear drops the headings along with the rows, so they are set again. The wells go at the
    // same time, or row numbers would point at wells of the previous reading.
    m_status->clear();
    m_status->setHorizontalHeaderLabels({QStringLiteral("Статус"), QStringLiteral("Имя скважины"),
                                         QStringLiteral("Дата"), QStringLiteral("Отметка Z"), QStringLiteral("Слоев")});
    m_wells.clear();
}

void IGSGeologyImportDialog::parseFile(const QString& fileName)
{
    resetStatusTable();
    int number = 0;
    for (const QString& line : fileLines(fileName)) {
        // Counted before lines are skipped, so that messages name the line as the user finds it in
        // the file, headings included.
        ++number;
        if (isGeologyHeaderLine(line, m_separator))
            continue;
        auto well = std::make_unique<GeologyImportWell>(m_lookups);
        well->lineNumber = number;
        // A line that parseRow turns down gets no row in the status tree; it can be seen in the
        // raw table alone.
        if (!well->parseRow(line, m_separator))
            continue;
        well->resolveIds();
        m_wells.push_back(std::move(well));
    }
    // Repeats can be found only once the whole file is parsed, and must be before the status rows
    // are made, since those show each well's validity and fault. The plain pointers stay good
    // because m_wells owns the wells and is not changed meanwhile.
    std::vector<GeologyImportWell*> lines;
    for (const auto& well : m_wells)
        lines.push_back(well.get());
    refuseRepeatedWells(lines);
    for (const auto& well : m_wells)
        appendStatusRow(*well);
}

// A valid well starts ticked. An invalid one is unticked and disabled, so the user cannot tick it
// for import.
void IGSGeologyImportDialog::appendStatusRow(const GeologyImportWell& well)
{
    const bool valid = well.isValid();
    auto* status = new QStandardItem(valid ? QStringLiteral("OK") : QStringLiteral("Error"));
    status->setCheckable(true);
    status->setCheckState(valid ? Qt::Checked : Qt::Unchecked);
    if (!valid) {
        redItem(status, well.fault.isEmpty() ? QStringLiteral("Данные не валидны (скважина или ИГЭ не найдены)")
                                             : well.fault);
        status->setEnabled(false);
    }
    auto* name = new QStandardItem(well.name);
    if (well.element_id == -1)
        redItem(name, QStringLiteral("Скважина не найдена в базе данных"));
    auto* date = new QStandardItem(well.drillingDate.isValid() ? well.drillingDate.toString(QStringLiteral("dd.MM.yyyy"))
                                                               : QString());
    // A date note may also stand on a ticked well: the import then prints the note and still
    // passes the well on.
    if (!well.dateNote.isEmpty())
        redItem(date, well.dateNote);
    auto* z = new QStandardItem(well.hasElevation ? QString::number(well.elevation, 'f', 2) : QString());
    auto* count = new QStandardItem(QString::number(well.layers.size()));
    for (const GeologyImportLayer& l : well.layers) {
        auto* code = new QStandardItem(QStringLiteral("  %1").arg(l.code));
        if (l.ege_id == -1)
            redItem(code, QStringLiteral("Код ИГЭ не найден в справочнике"));
        // Layers hang under the status item and share the wells' columns with other contents: the
        // code under the name, a dash for the date, the thickness under the elevation and the
        // depth range under the number of layers.
        status->appendRow({new QStandardItem(), code, new QStandardItem(QStringLiteral("---")),
                           new QStandardItem(QStringLiteral("%1 м").arg(QString::number(l.thickness, 'f', 2))),
                           new QStandardItem(QStringLiteral("От %1 до %2")
                                                 .arg(QString::number(l.depth_from, 'f', 2),
                                                      QString::number(l.depth_to, 'f', 2)))});
    }
    // One top-level row per well, in the order of m_wells; ImportBtn_clicked relies on it.
    m_status->appendRow({status, name, date, z, count});
}

void IGSGeologyImportDialog::ImportBtn_clicked()
{
    // Wells matched against lists that could not be read would pass for
    // missing: none is said to be, and nothing is written.
    if (!m_lookupsUnread.isEmpty()) {
        hostPrint(QStringLiteral("\n Импорт геологии не выполнен: списки скважин и ИГЭ не прочитаны из базы данных: %1; "
                                 "база данных не изменилась")
                      .arg(m_lookupsUnread));
        // The dialog closes here as well; the reason stays in the host's output.
        accept();
        return;
    }
    QVector<const GeologyImportWell*> ticked;
    // rowCount counts top-level rows, so the layers below them do not shift the pairing with
    // m_wells.
    for (int row = 0; row < m_status->rowCount() && row < int(m_wells.size()); ++row) {
        const GeologyImportWell& well = *m_wells[size_t(row)];
        // The tick decides what is written. A valid well that the user unticked is passed over
        // without a message, an invalid one is named with its reason.
        if (m_status->item(row, 0)->checkState() == Qt::Checked) {
            ticked << &well;
            if (!well.dateNote.isEmpty())
                hostPrint(QStringLiteral("\n Строка %1 (%2): %3").arg(QString::number(well.lineNumber), well.name, well.dateNote));
        }
        else if (!well.isValid())
            hostPrint(QStringLiteral("\n Строка %1 (%2) не импортирована: %3")
                          .arg(QString::number(well.lineNumber), well.name, well.refusal()));
    }
    QVector<GeologyImportFailure> failures;
    // The pointers in `ticked` lead into m_wells, so the preview must not be parsed again before
    // this returns. A failure marked COMMIT is not one well's own: the loop below skips it, and
    // geologyImportOutcome receives the full list.
    const int written = writeGeologyWells(projectContext().connection(), ticked, &failures);
    // Each refused well with the reason in words (the last line says why nothing was written).
    for (const GeologyImportFailure& f : failures)
        if (f.statement != QLatin1String("COMMIT"))
            hostPrint(QStringLiteral("\n Скважина %1 не записана: %2").arg(f.well, f.error));
    hostPrint(geologyImportOutcome(ticked.size(), written, failures));
    // Closes whether or not wells were written; the outcome has been printed above.
    accept();
}

void cmdImportGeology()
{
    // The dialog's "Импорт" prints what was written; closing it writes nothing.
    runImportCommand([](QWidget* parent) { return new IGSGeologyImportDialog(parent); });
}
