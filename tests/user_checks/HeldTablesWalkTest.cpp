// A check kept apart from the project's tests (ctest -R user_checks_held_walk,
// in parallel parts): every command of the module's command table, run on the
// loaded project as a user runs it, while a colleague's session keeps one of
// the tables the command reads or writes beyond the bound, in each mode a long
// maintenance or a colleague takes: the table locked whole (ACCESS EXCLUSIVE,
// as VACUUM FULL or ALTER), locked against writers (SHARE, as CREATE INDEX),
// and its rows kept (FOR UPDATE, as an edit not yet stored). The tables are
// those the command touches when nobody holds anything (the server's counts of
// reads and writes per table, taken around one free run). Under each hold the
// command ends within the bound and 5 s; when anything it asked was refused it
// names the holder in words, prints nothing of elements "not found" nor a
// count of a run that looks finished, no server text, and, unless it says
// what it did, leaves the rows and the stored drawing as they were. The bound
// is shortened for this walk: each command meets it as it meets thirty seconds.
// Each command is run with Esc, as a user who goes on (every prompt answered,
// every dialog's OK pressed) and in a few ways of its own; one that touches no
// table in any of them is named, with why, in a short list. A command that
// reads a file chosen in a file dialog is also run going on with a small file
// of its kind, as the import tests give it (and the rows the file names); one
// that writes a file is given a name in an empty folder, which a refused run
// leaves empty. The buttons and menu entries that take a file (open, browse,
// the CSV imports and exports of the catalogues, the maps and the profiles)
// are pressed alike; the report generator writes each kind of document it
// offers from the project's templates, and the backup runs pg_dump, an
// outside program a held table makes wait.

#include "../app/CommandWalk.h"

#include "app/BoundedCommands.h"
#include "docx/ExportTemplateClass.h"
#include "reports/ReportGeneratorForm.h"
#include "reports/ReportKinds.h"
#include "app/CommandTable.h"
#include "core/LockWaitBound.h"
#include "core/ProjectContext.h"
#include "core/Sql.h"
#include "support/HostTranscript.h"
#include "support/MeasureImportKinds.h"
#include "support/QtPrinting.h"
#include "support/ScopedPassFile.h"
#include "support/ServerText.h"
#include "support/SessionWaits.h"

#include "nrxhostgate/colordialogs.h"
#include "nrxhostgate/hostdialogdriver.h"
#include "nrxhostgate/hostfiledialogs.h"
#include "nrxhostgate/hostinput.h"
#include "hostqt/hostopenurl.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QListView>
#include <QStandardItemModel>
#include <QMap>
#include <QMessageBox>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace {

// The bound of the walk, and how much longer than it a command may take.
constexpr int kBoundMs = 500;
constexpr int kGraceMs = 5000;

// A way the command is run: the answers to its prompts (none: every prompt
// is answered with Esc) and the file its file dialogs are given (none:
// cancelled); every dialog is cancelled. Or, going on, as a user who takes
// the command to its rows: each prompt answered by its kind (a point inside
// the polyline round the marks, the first mark's block, the default), each
// dialog's OK pressed, each question answered yes.
struct Variant
{
    QString label;
    std::function<void(HostQueueInput&)> answers;
    bool projectFile = false;
    bool goingOn = false;
    // Going on with the command's file (`commandFiles`): each dialog's button
    // that opens a file is pressed first, its lists left on a placeholder
    // take their first entry, and the chosen performer, device and cycle are
    // given to every row (chooseFileIn).
    bool withFile = false;
    // A step of its own in each dialog the command shows, before it is gone
    // on with (a kind of document chosen and written).
    std::function<void(QWidget*)> inDialog;
};

// The file a command reads, as its import tests give it, and the statements
// making the rows of the walk's project (its position and cycle are the
// first) that the file names. A command that writes a file has none to read.
struct CommandFile
{
    QString name;
    QByteArray bytes;
    QString rows;
};

// The commands that read or write a file chosen in a file dialog.
QMap<QString, CommandFile> commandFiles()
{
    QMap<QString, CommandFile> files;
    // The measurements of a mark of each kind in the walk's cycle, by the
    // kind's own device and performer; the walk's marks are DM.
    const QString lists = QStringLiteral(
        "insert into devices (device_id, name, serial) overriding system value values (1, 'Прибор', 'SN1');"
        "insert into performers (performer_id, fullname, name) overriding system value values (1, 'Иванов Иван', 'Иванов И.');"
        "insert into positions_attributes (position_id, averagediff, temperature_deep_min, temperature_deep_max)"
        " values (1, 2, 0.5, 2.5);");
    for (const MeasureImportKindCase& kind : measureImportKindCases()) {
        const bool walkMarks = QLatin1String(kind.measTable) == QLatin1String("dm_meas");
        const QString mark = kind.markName(1, 1);
        files.insert(QLatin1String(kind.command),
                     {QStringLiteral("measures.csv"),
                      (kind.header + kind.line(mark, QDate(2024, 1, 15), 1) + QLatin1Char('\n')).toUtf8(),
                      lists + (walkMarks ? QString() : QString(kind.elementsSql).replace("{digits}", "3").replace("{marks}", "1"))});
    }
    files.insert(QStringLiteral("VELKA_IMPORT_ELEMENTS"),
                 {QStringLiteral("elements.csv"), QStringLiteral("ДМ.9;10,5;20\n").toUtf8(), QString()});
    files.insert(QStringLiteral("VELKA_IMPORT_INSPECTIONS"),
                 {QStringLiteral("inspections.json"),
                  QStringLiteral(R"({"dm": [{"element_id": 1, "note": "осмотрена"}]})").toUtf8(), QString()});
    files.insert(QStringLiteral("VELKA_EXPORT_INSPECTIONS"), {QStringLiteral("inspections.json"), {}, QString()});
    // The catalogues' exchange files: an entry of the EGE catalogue to import
    // beside the one the export writes, and a heat-exchange table of the
    // thermal stabilisers' type.
    files.insert(QStringLiteral("VELKA_EGE"),
                 {QStringLiteral("ege.csv"), QStringLiteral("code;name\nИГЭ-2;Песок\n").toUtf8(),
                  QStringLiteral("insert into geology_ege_catalog (project_id, code, name) values (1, 'ИГЭ-1', 'Суглинок');")});
    files.insert(QStringLiteral("VELKA_TSG_CATALOG"), {QStringLiteral("heat.csv"), QByteArray("v;k\n1;2,5\n3;4,5"), QString()});
    // The values of the maps and profiles and the positions' states saved as
    // CSV; the documents of the reports; the backup.
    for (const char* command : {"VELKA_DEFORMATION_MAP", "VELKA_TEMPERATURE_MAP", "VELKA_TEMP_DIFF_MAP",
                                "VELKA_TEMP_DIFF_PROFILE", "VELKA_TEMPERATURE_PROFILE", "VELKA_SETTLEMENTS",
                                "VELKA_POSITION_SUMMARY"})
        files.insert(QLatin1String(command), {QStringLiteral("values.csv"), {}, QString()});
    // The measurements of the first mark, saved as CSV from the walk's cycle;
    // its prognosis from three cycles (the form's range taken to the last,
    // `widenedCycles`), saved as CSV.
    files.insert(QStringLiteral("VELKA_ELEMENT_MEASURES"),
                 {QStringLiteral("measures.csv"), {},
                  QStringLiteral("insert into dm_meas (element_id, cycle_id, date, meas) select element_id, "
                                 "(select min(cycle_id) from cycles), '2024-01-15', 100 from dm_elements "
                                 "where element_name = 'ДМ.001';")});
    files.insert(QStringLiteral("VELKA_DEFORMATION_PREDICTION"),
                 {QStringLiteral("prediction.csv"), {},
                  QStringLiteral("insert into cycles (number, date_start, date_end) values (2, '2024-02-01', "
                                 "'2024-02-29'), (3, '2024-03-01', '2024-03-31');"
                                 "insert into dm_meas (element_id, cycle_id, date, meas) select e.element_id, "
                                 "c.cycle_id, c.date_start + 10, 100 - c.number * 0.003 from dm_elements e, cycles c "
                                 "where e.element_name = 'ДМ.001';")});
    files.insert(QStringLiteral("VELKA_REPORTS"), {QStringLiteral("report.docx"), {}, QString()});
    files.insert(QStringLiteral("VELKA_DB_BACKUP"), {QStringLiteral("backup.sql"), {}, QString()});
    files.insert(QStringLiteral("VELKA_IMPORT_GEOLOGY"),
                 {QStringLiteral("wells.csv"),
                  QStringLiteral("Имя скважины;Дата бурения;Отметка;ИГЭ;Мощность\nC-1;12.07.2022;101,25;ИГЭ-1;2,5\n").toUtf8(),
                  QStringLiteral("insert into igs_elements (element_name, position_id, z) values ('C-1', 1, 90);"
                                 "insert into geology_ege_catalog (project_id, code, name) values (1, 'ИГЭ-1', 'Суглинок');")});
    return files;
}

// Whether a button or a menu entry takes a file: it opens or browses for
// one (by its name), or its words speak of a file it imports or exports
// ("Импорт CSV", "Экспорт в .csv", "Экспорт измерений"), not of the clipboard.
bool takesFile(const QString& name, QString words)
{
    static const QRegularExpression byName(QStringLiteral("^(OpenFileBtn|BrowseBtn)$"));
    static const QRegularExpression byWords(QStringLiteral("csv|^Экспорт( (?!в буфер)|$)|^Обзор"),
                                            QRegularExpression::CaseInsensitiveOption);
    words.remove(QLatin1Char('&'));
    return byName.match(name).hasMatch() || byWords.match(words.trimmed()).hasMatch();
}

// Presses the buttons and menu entries of a dialog that take its file (those
// on a page of its tabs not shown among them), takes the first entry of each
// list still on its placeholder ("Не выбран исполнитель", "Тип элемента") and
// gives the chosen lists to every row, as a user who goes on with a file does.
void chooseFileIn(QWidget* dialog)
{
    static const QRegularExpression toAll(QStringLiteral("ToAll$"));
    for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>())
        if (!button->isHidden() && button->isEnabled() && takesFile(button->objectName(), button->text()))
            button->click();
    for (QAction* action : dialog->findChildren<QAction*>())
        if (action->isVisible() && action->isEnabled() && takesFile(action->objectName(), action->text()))
            action->trigger();
    for (QComboBox* list : dialog->findChildren<QComboBox*>()) {
        const QVariant chosen = list->currentData();
        if (list->isVisible() && list->isEnabled() && list->count() > 1
            && (chosen == QVariant(-1) || chosen == QVariant(QStringLiteral("none"))))
            list->setCurrentIndex(1);
    }
    for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>())
        if (button->isVisible() && button->isEnabled() && toAll.match(button->objectName()).hasMatch())
            button->click();
}

// The name a save dialog is given: the command's file's, with the extension
// the dialog's filter asks for ("Документ Word (*.docx)").
QString savedName(const QString& fileName, const QString& filter)
{
    static const QRegularExpression extension(QStringLiteral("\\*\\.(\\w+)"));
    const QRegularExpressionMatch match = extension.match(filter);
    return match.hasMatch() ? QFileInfo(fileName).completeBaseName() + QLatin1Char('.') + match.captured(1) : fileName;
}

// A document of each kind the report generator offers, from the first of
// its templates in the project's folder, as a user writes it: the kind
// chosen, its folder chosen when it writes a batch, "Отчет" pressed.
void writeReportIn(QWidget* dialog, const QString& kind)
{
    auto* form = qobject_cast<ReportGeneratorForm*>(dialog);
    if (!form)
        return;
    const QModelIndexList rows = form->documentModel()->match(form->documentModel()->index(0, 0), Qt::UserRole, kind, 1,
                                                              Qt::MatchExactly);
    if (rows.isEmpty())
        return;
    form->findChild<QListView*>(QStringLiteral("DocumentList"))->setCurrentIndex(rows.first());
    form->showConditions(rows.first());
    for (QAbstractButton* folder : form->findChildren<QAbstractButton*>(QStringLiteral("SelectBTN")))
        folder->click();
    form->generateReport();
}

// The range of cycles of a dialog taken to the last cycle, as a user who
// predicts from every cycle chooses it.
void widenedCycles(QWidget* dialog)
{
    if (auto* current = dialog->findChild<QComboBox*>(QStringLiteral("CurrentCyclesCombo")))
        current->setCurrentIndex(current->count() - 1);
}

// The commands that touch no table in any way they are run, and why.
const QMap<QString, QString> kTouchingNoTable = {
    {"HELLOQTMODALDLG", "a window of the host's samples"},
    {"HELLOQTPALETTE", "a palette of the host's samples"},
    {"VELKA_ABOUT", "the module's version, from its own files"},
    {"VELKA_HELP", "the help file, opened outside"},
    {"VELKA_NEW_PROJECT", "writes a new project's file; its database is read when it is loaded"},
    {"VELKA_SAVEPROJECT", "writes the project's file"},
    {"VELKA_SAVEPROJECT_AS", "writes the project's file"},
    {"VELKA_OBJECT_INSPECTOR", "a palette of the element picked in the drawing, and none is picked before it"},
    {"VELKA_DWG_BACKGROUND", "restyles the working drawing as a background"},
    {"VELKA_MASK_ATTRIBUTES", "masks the labels of the drawing's blocks"},
    {"VELKA_ADMIN", "the server's administrator's own session, opened with his password, which the walk has not"},
    {"VELKA_INSERT_DM_ENUMERATOR", "the numbering of new elements, kept in the project's settings"},
    {"VELKA_INSERT_TS_ENUMERATOR", "the numbering of new elements, kept in the project's settings"},
    {"VELKA_INSERT_TSS_ENUMERATOR", "the numbering of new elements, kept in the project's settings"},
    {"VELKA_INSERT_GGS_ENUMERATOR", "the numbering of new elements, kept in the project's settings"},
    {"VELKA_INSERT_RP_ENUMERATOR", "the numbering of new elements, kept in the project's settings"},
    {"VELKA_INSERT_IGS_ENUMERATOR", "the numbering of new elements, kept in the project's settings"},
    {"VELKA_INSERT_TSG_ENUMERATOR", "the numbering of new elements, kept in the project's settings"},
};

// How the colleague keeps a table.
enum class Hold { Whole, AgainstWriters, Rows };
const Hold kHolds[] = {Hold::Whole, Hold::AgainstWriters, Hold::Rows};

QString holdStatement(Hold hold, const QString& quotedTable)
{
    switch (hold) {
    case Hold::Whole:
        return QStringLiteral("LOCK TABLE %1 IN ACCESS EXCLUSIVE MODE").arg(quotedTable);
    case Hold::AgainstWriters:
        return QStringLiteral("LOCK TABLE %1 IN SHARE MODE").arg(quotedTable);
    case Hold::Rows:
        return QStringLiteral("SELECT 1 FROM %1 FOR UPDATE").arg(quotedTable);
    }
    return QString();
}

const char* holdName(Hold hold)
{
    switch (hold) {
    case Hold::Whole:
        return "ACCESS EXCLUSIVE";
    case Hold::AgainstWriters:
        return "SHARE";
    case Hold::Rows:
        return "FOR UPDATE of its rows";
    }
    return "";
}

// What a command may never say of rows that exist when its read failed.
const QRegularExpression kTakenForNone(QStringLiteral(
    "не найден[аоы]? в базе данных|Имя не найдено|блоков вставлено 0, обновлено 0, заменено 0, удалено 0|"
    "Записано в базу данных блоков: 0 из|В позиции нет элементов"));

// Words of work done: a command that says them may have changed rows (their
// counts are checked by the command walks).
const QRegularExpression kWorkClaimed(QStringLiteral("успешно|Успешн|Перенумеровано|Новые имена|повернуты по|"
                                                     "выровнены по|записан[аы]? в|сохранен[аы]? с ID|завершен"));

bool run(PGconn* conn, const QString& statement)
{
    PGresult* r = PQexec(conn, statement.toUtf8().constData());
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
    PQclear(r);
    return ok;
}

// The server's counts of reads and of rows written, per table of the project;
// none, with the server's words in `why`, when it did not answer (a count not
// read is no count of zero).
std::optional<QMap<QString, qint64>> tableCounts(PGconn* observer, QString* why)
{
    if (!run(observer, QStringLiteral("SELECT pg_catalog.pg_stat_clear_snapshot()"))) {
        *why = QString::fromUtf8(PQerrorMessage(observer));
        return std::nullopt;
    }
    PGresult* r = PQexec(observer, "SELECT relname, seq_scan + coalesce(idx_scan, 0) + n_tup_ins + n_tup_upd + n_tup_del "
                                   "FROM pg_catalog.pg_stat_user_tables WHERE schemaname = 'public'");
    if (PQresultStatus(r) != PGRES_TUPLES_OK) {
        *why = QString::fromUtf8(PQresultErrorMessage(r));
        PQclear(r);
        return std::nullopt;
    }
    QMap<QString, qint64> counts;
    for (int i = 0; i < PQntuples(r); ++i)
        counts.insert(QString::fromUtf8(PQgetvalue(r, i, 0)), QByteArray(PQgetvalue(r, i, 1)).toLongLong());
    PQclear(r);
    return counts;
}

// Asks a session to hand its counts to the server as soon as its statement
// ends: false with why when it could not be asked (a statement still running
// on it, a transaction left open, which keep its counts back).
bool countsHandedIn(PGconn* session, QString* why)
{
    if (PQtransactionStatus(session) != PQTRANS_IDLE) {
        *why = QStringLiteral("the session is not idle outside a transaction (status %1)")
                   .arg(int(PQtransactionStatus(session)));
        return false;
    }
    PGresult* r = PQexec(session, "SELECT pg_catalog.pg_stat_force_next_flush()");
    const bool ok = PQresultStatus(r) == PGRES_TUPLES_OK && PQtransactionStatus(session) == PQTRANS_IDLE;
    if (!ok)
        *why = QString::fromUtf8(PQresultErrorMessage(r)) + QString::fromUtf8(PQerrorMessage(session));
    PQclear(r);
    return ok;
}

// The tables whose rows differ.
QStringList changedTables(const QMap<QString, QStringList>& before, const QMap<QString, QStringList>& after)
{
    QStringList changed;
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        if (before.value(it.key()) != it.value())
            changed << it.key();
    return changed;
}

} // namespace

class HeldTablesWalk : public CommandWalk, public ::testing::WithParamInterface<std::size_t>
{
protected:
    void SetUp() override
    {
        // The counts around a free run are the server's for the whole database:
        // another test program listing the server's databases as its
        // administrator does (reading every table of each) would add to them.
        keptOutOfServerLists = true;
        sql::setLockWaitMs(kBoundMs);
        // A document written is not handed to a program outside.
        setHostOpenUrlRecordOnly(true);
        CommandWalk::SetUp();
    }

    void TearDown() override
    {
        closeSessions();
        CommandWalk::TearDown();
        setHostOpenUrlRecordOnly(false);
        clearHostOpenedUrls();
        sql::setLockWaitMs(0);
    }

    // The project loaded, the colleague's and the observer's sessions open,
    // every dialog cancelled.
    void start()
    {
        if (!commandFile.rows.isEmpty())
            db->exec(commandFile.rows);
        loadProject();
        if (::testing::Test::HasFatalFailure())
            return;
        const TestDatabase::Server s = TestDatabase::server();
        holder = sql::connect(s.host, s.port, db->name(), s.user, s.password, 60);
        observer = sql::connect(s.host, s.port, db->name(), s.user, s.password, 60);
        ASSERT_EQ(PQstatus(holder), CONNECTION_OK) << PQerrorMessage(holder);
        ASSERT_EQ(PQstatus(observer), CONNECTION_OK) << PQerrorMessage(observer);
        // A command that waits without end meets the colleague's session
        // ended by the server: the walk fails rather than hangs.
        ASSERT_TRUE(run(holder, QStringLiteral("SET idle_in_transaction_session_timeout = %1")
                                    .arg(kBoundMs + kGraceMs + 30000)));
        HostDialogDriver::instance().setHandler([this](QWidget* modal) {
            ++dialogsShown;
            auto* box = qobject_cast<QMessageBox*>(modal);
            if (box)
                boxes << box->text() + QLatin1Char('\n') + box->informativeText();
            if (!goingOn)
                HostDialogActions::reject(modal);
            else if (box && HostDialogActions::canClick(modal, QStringLiteral("Yes")))
                HostDialogActions::click(modal, QStringLiteral("Yes"));
            else if (box)
                HostDialogActions::accept(modal);
            else {
                if (inDialog)
                    inDialog(modal);
                if (withFile)
                    chooseFileIn(modal);
                pressGoOn(modal);
            }
            return true;
        });
        HostFileAnswers::instance().setProvider([this](const HostFileAnswers::Request& request, QString* path) {
            ++filesAsked;
            *path = fileAnswer;
            if (withFile && request.kind == HostFileAnswers::Kind::Save)
                *path = QDir(outFolder()).filePath(savedName(commandFile.name, request.filter));
            else if (withFile && request.kind == HostFileAnswers::Kind::Directory)
                *path = outFolder();
            return true;
        });
        HostColorAnswers::instance().setProvider([](HostColorAnswers::Answer* answer) {
            answer->ok = false;
            return true;
        });
    }

    // The fixture made again: a free run changed the project's rows.
    void restart()
    {
        closeSessions();
        CommandWalk::TearDown();
        CommandWalk::SetUp();
        if (!::testing::Test::HasFatalFailure())
            start();
    }

    void closeSessions()
    {
        for (PGconn** conn : {&holder, &observer}) {
            if (*conn)
                PQfinish(*conn);
            *conn = nullptr;
        }
    }

    // Runs the command of the row as the host runs it; what it said (the
    // command line and the message boxes) and whether a statement failed.
    struct Ran
    {
        QString said;
        bool refused = false;
        // Why the first statement failed, in the system's words.
        QString failure;
        qint64 ms = 0;
        // Prompts and dialogs the command asked.
        int asked = 0;
        // What it wrote into the folder its file dialogs were given, and
        // each file's bytes (a folder's: none).
        QStringList written;
        QMap<QString, QByteArray> files;
        // The file dialogs it asked.
        int filesAsked = 0;
    };

    // The folder whose file names a command's save and folder dialogs are given.
    QString outFolder() const { return dir.filePath(QStringLiteral("out")); }
    Ran runCommand(const Variant& variant)
    {
        boxes.clear();
        dialogsShown = 0;
        filesAsked = 0;
        goingOn = variant.goingOn || variant.withFile;
        withFile = variant.withFile;
        inDialog = variant.inDialog;
        fileAnswer = variant.projectFile ? projectFile : QString();
        if (withFile && !commandFile.bytes.isEmpty())
            fileAnswer = dir.filePath(commandFile.name);
        QDir(outFolder()).removeRecursively();
        QDir().mkpath(outFolder());
        HostQueueInput queued;
        if (variant.answers)
            variant.answers(queued);
        // The polyline round the marks spans x -5..30, y -5..5; the drawing's
        // UCS is turned a quarter, so its point (u, v) is (-v, u) there.
        GoingOnInput going(1, -3, 0, -5, 6);
        HostInputSource* input = goingOn ? static_cast<HostInputSource*>(&going) : &queued;
        HostTranscript out;
        Ran ran;
        QElapsedTimer clock;
        clock.start();
        {
            const sql::FailureWatch watch;
            HostInputScope scope(input);
            boundedCommandHandler(GetParam())();
            ran.refused = watch.failed();
            ran.failure = watch.message();
        }
        ran.ms = clock.elapsed();
        ran.asked = dialogsShown + (goingOn ? going.prompts.size() : queued.prompts().size());
        HostDialogDriver::instance().resetUnanswered();
        ran.said = out.text() + QLatin1Char('\n') + boxes.join(QLatin1Char('\n'));
        ran.written = QDir(outFolder()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString& name : ran.written) {
            QFile file(QDir(outFolder()).filePath(name));
            ran.files.insert(name, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
        }
        ran.filesAsked = filesAsked;
        return ran;
    }

    // Waits until no session of the project's database is left but the walk's
    // own: a session's counts reach the server as it ends. One that never goes
    // (a connection a command kept open, an outside program still running)
    // fails the walk, named.
    void awaitOtherSessionsGone()
    {
        const QStringList left = sessionsLeft(
            *db, {PQbackendPID(holder), PQbackendPID(observer), PQbackendPID(projectContext().connection())});
        if (!left.isEmpty())
            FAIL() << "sessions of the project's database still there (pid|application|state|query):\n"
                   << left.join(QLatin1Char('\n')).toStdString();
    }

    // The tables a free run of the command reads or writes, by the server's
    // counts around it (each session's counts reach the server when it next
    // waits for a statement or ends). Each table's counts before and after
    // the run are kept in `seen`, for a walk that finds them changed where
    // it expected none. None when the counts could not be taken (the walk
    // has failed, saying why).
    std::optional<QStringList> touchedTables(const Variant& variant, Ran* ran, QStringList* seen)
    {
        QString why;
        for (PGconn* session : {db->conn(), projectContext().connection()}) {
            if (!countsHandedIn(session, &why)) {
                ADD_FAILURE() << "a session's counts were not asked in before the run: " << why.toStdString();
                return std::nullopt;
            }
        }
        // Nor are the counts of sessions that ended before it (the fixture's, the
        // command walked before) still on their way in while it runs.
        awaitOtherSessionsGone();
        if (HasFatalFailure())
            return std::nullopt;
        const std::optional<QMap<QString, qint64>> before = tableCounts(observer, &why);
        if (!before) {
            ADD_FAILURE() << "the server's counts were not read before the run: " << why.toStdString();
            return std::nullopt;
        }
        *ran = runCommand(variant);
        if (!countsHandedIn(projectContext().connection(), &why)) {
            ADD_FAILURE() << "the module's counts were not asked in after the run: " << why.toStdString();
            return std::nullopt;
        }
        // Sessions the command opened and closed: their counts are in once they are gone.
        awaitOtherSessionsGone();
        if (HasFatalFailure())
            return std::nullopt;
        const std::optional<QMap<QString, qint64>> after = tableCounts(observer, &why);
        if (!after) {
            ADD_FAILURE() << "the server's counts were not read after the run: " << why.toStdString();
            return std::nullopt;
        }
        QStringList touched;
        for (auto it = after->cbegin(); it != after->cend(); ++it) {
            if (it.value() != before->value(it.key())) {
                touched << it.key();
                *seen << QStringLiteral("%1 %2 → %3").arg(it.key()).arg(before->value(it.key())).arg(it.value());
            }
        }
        return touched;
    }

    PGconn* holder = nullptr;
    PGconn* observer = nullptr;
    QStringList boxes;
    int dialogsShown = 0;
    int filesAsked = 0;
    bool goingOn = false;
    bool withFile = false;
    std::function<void(QWidget*)> inDialog;
    QString fileAnswer;
    CommandFile commandFile;
};

// The commands run on more than Esc: with the answers that take them to the
// rows (the syncs, the renumbering, the turns, the loading of the project).
QList<Variant> variantsOf(const QString& command, const std::function<QString()>& thirdMark)
{
    QList<Variant> variants = {{QStringLiteral("Esc"), nullptr}};
    if (command == QLatin1String("VELKA_SYNC_DWG_DB"))
        for (const char* keyword : {"Position", "Drawing", "Dwg"})
            variants.append({QLatin1String(keyword),
                             [keyword](HostQueueInput& in) { in.keyword(QLatin1String(keyword)); }});
    if (command == QLatin1String("VELKA_RENUM"))
        variants.append({QStringLiteral("ДМ.003 → 1"), [thirdMark](HostQueueInput& in) {
                             in.entity(elementBlockHandle(thirdMark())).integer(1);
                         }});
    if (command == QLatin1String("VELKA_ALIGN_BY_UCS") || command == QLatin1String("VELKA_ALIGN_LABELS_BY_UCS"))
        variants.append({QStringLiteral("Enter"), [](HostQueueInput& in) { in.enter(); }});
    if (command == QLatin1String("VELKA_LOADPROJECT"))
        variants.append({QStringLiteral("the project's file"), nullptr, true});
    variants.append({QStringLiteral("going on"), nullptr, false, true});
    if (command == QLatin1String("VELKA_REPORTS")) {
        for (const auto& kind : makeReportTemplates()) {
            const QString type = kind->m_type;
            variants.append({QStringLiteral("going on with a file: %1").arg(kind->m_title), nullptr, false, false, true,
                             [type](QWidget* dialog) { writeReportIn(dialog, type); }});
        }
    } else if (command == QLatin1String("VELKA_DEFORMATION_PREDICTION")) {
        variants.append({QStringLiteral("going on with a file"), nullptr, false, false, true, &widenedCycles});
    } else if (commandFiles().contains(command)) {
        variants.append({QStringLiteral("going on with a file"), nullptr, false, false, true});
    }
    return variants;
}

TEST_P(HeldTablesWalk, UnderEachTableItTouchesHeldTheCommandEndsNamesTheHolderAndChangesNothing)
{
    const ScopedPassFile passFile(dir.filePath("pgpass"));
    const QString command = QString::fromLatin1(commandTable()[GetParam()].name);
    commandFile = commandFiles().value(command);
    if (!commandFile.bytes.isEmpty()) {
        QFile file(dir.filePath(commandFile.name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(commandFile.bytes) == commandFile.bytes.size());
    }
    // The project's template folder holds the templates the module ships.
    const QDir shipped(QStringLiteral(VELKA_MODULE_DIR "/templates"));
    for (const QString& name : shipped.entryList(QDir::Files))
        QFile::copy(shipped.filePath(name), dir.filePath(QStringLiteral("templates/") + name));
    start();
    if (HasFatalFailure())
        return;
    const QString holderWords = QStringLiteral("пользователь %1").arg(TestDatabase::server().user);
    const auto thirdMark = [this] {
        return db->scalar("select element_id from dm_elements where element_name = 'ДМ.003'");
    };

    bool touchesAny = false;
    // The tables found touched, each with its counts before and after the run.
    QStringList counted;
    for (const Variant& variant : variantsOf(command, thirdMark)) {
        Ran free;
        const QMap<QString, QStringList> rowsBeforeFree = tableRows(*db);
        QStringList seen;
        const std::optional<QStringList> found = touchedTables(variant, &free, &seen);
        if (!found)
            return;
        QStringList tables = *found;
        if (!seen.isEmpty())
            counted << variant.label + QStringLiteral(": ") + seen.join(QStringLiteral(", "));
        touchesAny = touchesAny || !tables.isEmpty();
        // Going on where nothing is asked is the run with Esc again.
        const bool asEsc = (variant.goingOn || variant.withFile) && free.asked == 0;
        std::printf("%s (%s): touches %s%s\n", qPrintable(command), qPrintable(variant.label),
                    qPrintable(tables.join(QStringLiteral(", "))), asEsc ? " (asked nothing: walked as Esc)" : "");
        // A command given a file asks for it: else its run with the file is the run going on again.
        if (variant.withFile) {
            EXPECT_GT(free.filesAsked, 0) << qPrintable(command) << " asked for no file going on";
        }
        if (asEsc)
            tables.clear();
        if (tableRows(*db) != rowsBeforeFree) {
            restart();
            if (HasFatalFailure())
                return;
        }
        for (const QString& table : tables) {
            for (const Hold hold : kHolds) {
                const QString quoted = QStringLiteral("public.\"%1\"").arg(table);
                if (hold == Hold::Rows && db->scalar(QStringLiteral("select count(*) from %1").arg(quoted)) == "0")
                    continue;
                SCOPED_TRACE(QStringLiteral("%1 (%2), %3 held %4")
                                 .arg(command, variant.label, table, QLatin1String(holdName(hold)))
                                 .toStdString());
                const QMap<QString, QStringList> rowsBefore = tableRows(*db);
                if (PQstatus(holder) != CONNECTION_OK)
                    PQreset(holder);
                ASSERT_TRUE(run(holder, QStringLiteral("BEGIN; %1").arg(holdStatement(hold, quoted))));
                const Ran ran = runCommand(variant);
                run(holder, QStringLiteral("ROLLBACK"));
                const QMap<QString, QStringList> rowsAfter = tableRows(*db);
                const bool named = ran.said.contains(holderWords);
                EXPECT_LT(ran.ms, kBoundMs + kGraceMs) << ran.said.toStdString();
                // A command that asked the server and was refused says why, naming who keeps the
                // table; a statement that fails as it failed with nothing held (the refresh of the
                // elements' geometries a list of elements begins with, on a schema whose
                // projection it cannot use) was not refused by the hold.
                if (ran.refused && ran.failure != free.failure) {
                    EXPECT_TRUE(named) << ran.said.toStdString();
                }
                // The drawing's hold is asked at each command beside its work: a hold
                // not confirmed leaves the rows the command counts read.
                if (ran.refused && table != QLatin1String("position_drawing_holds")) {
                    EXPECT_FALSE(ran.said.contains(kTakenForNone)) << ran.said.toStdString();
                }
                EXPECT_FALSE(hasRawServerText(ran.said)) << ran.said.toStdString();
                for (const char* raw : {"canceling statement", "lock timeout", "CONTEXT"})
                    EXPECT_FALSE(ran.said.contains(QLatin1String(raw))) << ran.said.toStdString();
                // A command that met the hold and claims no work done changed no row
                // (the stored drawing among them). A load of the project takes the
                // drawing's hold anew. A drawing's hold that could not be confirmed is
                // kept and the command does its work (its door names the holder).
                if ((ran.refused || named) && !ran.said.contains(kWorkClaimed)
                    && table != QLatin1String("position_drawing_holds")) {
                    QStringList changed = changedTables(rowsBefore, rowsAfter);
                    if (variant.projectFile)
                        for (const char* hold : {"position_drawing_holds", "audit_log"})
                            changed.removeAll(QLatin1String(hold));
                    EXPECT_EQ(changed, QStringList()) << ran.said.toStdString();
                    // Nor did it leave a file begun, nor one of rows it could not read: what it
                    // wrote is what it wrote when nothing was held (a file of values read whole
                    // beside a list that was refused).
                    for (const QString& name : ran.written) {
                        EXPECT_TRUE(free.files.contains(name) && free.files.value(name) == ran.files.value(name))
                            << qPrintable(name) << " differs from the file written freely:\n"
                            << ran.files.value(name).left(400).toStdString() << "\n" << ran.said.toStdString();
                    }
                }
                // A run nothing held back changed the rows: the next starts where this one started.
                if (rowsAfter != rowsBefore && !ran.refused) {
                    restart();
                    if (HasFatalFailure())
                        return;
                }
            }
        }
    }
    // A command that reads or writes rows is walked under them: one that touches none in any
    // way it is run is named with why.
    if (!touchesAny)
        std::printf("%s touches no table in any variant%s\n", qPrintable(command),
                    kTouchingNoTable.contains(command) ? qPrintable(": " + kTouchingNoTable.value(command)) : "");
    EXPECT_EQ(touchesAny, !kTouchingNoTable.contains(command))
        << qPrintable(command)
        << (touchesAny ? " is listed as touching no table, but touches some (counts before → after):\n"
                       : " touches no table when run, and is not listed with why")
        << counted.join(QLatin1Char('\n')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(EveryCommand, HeldTablesWalk, ::testing::Range<std::size_t>(0, commandTable().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                             return std::string(commandTable()[info.param].name);
                         });
