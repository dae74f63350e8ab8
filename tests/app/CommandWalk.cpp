/*
 * Lets tests run host commands from start to end with nobody at the screen, and compare the
 * database and the drawing before and after. SetUp() stores matching rows and blocks and writes a
 * project file; loadProject() then starts the module and opens that project, and must come before
 * any command. While a command runs, GoingOnInput answers its prompts and pressGoOn() deals with
 * its dialogs. The snapshot functions turn rows and entities into text, which itemsChanged() can
 * count differences in. TearDown() takes the answering hooks away before it stops the module.
 */
#include "CommandWalk.h"

#include "app/ModuleEntry.h"
#include "core/ProjectContext.h"
#include "elements/ElementBlocks.h"
#include "elements/ElementKinds.h"
#include "elements/ElementRecord.h"
#include "support/ContextConnection.h"
#include "support/ElementDrawing.h"
#include "support/HostProject.h"
#include "support/HostTranscript.h"
#include "support/PositionDrawing.h"

#include "../../host/src/nrxdbgate/DxfWriter.h"

#include "nrxdbgate/NcApDocManager.h"
#include "nrxdbgate/NrxDbGate.h"
#include "nrxhostgate/colordialogs.h"
#include "nrxhostgate/edprompts.h"
#include "nrxhostgate/hostdialogdriver.h"
#include "nrxhostgate/hostfiledialogs.h"

#include <QPushButton>
#include <QRegularExpression>

#include <algorithm>
#include <vector>

// A row is cast to text as a whole, so a change in any column shows. The table names come from the
// schema itself, so a new table is covered without a change here, and sorting keeps the physical
// order of rows out of the comparison.
QMap<QString, QStringList> tableRows(TestDatabase& db)
{
    QMap<QString, QStringList> rows;
    for (const QString& table : db.rows("select table_name from information_schema.tables where table_schema = 'public' "
                                        "and table_type = 'BASE TABLE' order by table_name"))
        rows.insert(table, db.rows(QStringLiteral("select t::text from public.\"%1\" t order by 1").arg(table)));
    return rows;
}

// QMap iterates in key order, so equal contents give equal dumps.
QString dumpTables(TestDatabase& db)
{
    QString dump;
    const QMap<QString, QStringList> rows = tableRows(db);
    for (auto it = rows.cbegin(); it != rows.cend(); ++it)
        dump += it.key() + QLatin1Char('\n') + it.value().join('\n') + QLatin1Char('\n');
    return dump;
}

// Walks two sorted copies side by side. An edited item appears as one gone and one added, so the
// larger count is returned rather than the sum: {a, b} against {a, c, d} has b gone and c, d
// added, which makes 2. Duplicates count separately: {a, a} against {a} is 1.
int itemsChanged(QStringList before, QStringList after)
{
    before.sort();
    after.sort();
    int gone = 0, added = 0;
    auto b = before.cbegin(), a = after.cbegin();
    while (b != before.cend() || a != after.cend()) {
        // The end checks stand before the comparisons because either list may run out first, and
        // an end iterator must not be read.
        if (a == after.cend() || (b != before.cend() && *b < *a)) {
            ++gone;
            ++b;
        } else if (b == before.cend() || *a < *b) {
            ++added;
            ++a;
        } else {
            ++a;
            ++b;
        }
    }
    return std::max(gone, added);
}

// One item per entity: indented lines of the dump belong to the entity above and are joined to it,
// so a changed detail counts as one changed entity. Without a drawing the list is empty.
QStringList drawnEntities()
{
    NcDbDatabase* drawing = ncdbHostApplicationServices()->workingDatabase();
    QStringList blocks;
    if (!drawing)
        return blocks;
    // A coordinate a turn leaves a trace off zero is zero.
    static const QRegularExpression trace(QStringLiteral("-?\\d+(\\.\\d+)?e-(0[7-9]|[1-9]\\d)"));
    for (QString line : QString::fromStdWString(ncdbDumpEntities(drawing)).split('\n')) {
        // Both 6.1e-17 and -6.1e-17 become 0, while 1.5e-06 stays. Otherwise turning something
        // there and back would count as a change.
        line.replace(trace, QStringLiteral("0"));
        if (line.startsWith(QLatin1String("  ")) && !blocks.isEmpty())
            blocks.last() += '\n' + line;
        else
            blocks << line;
    }
    return blocks;
}

// The pattern is tied to the start of the whole item, so a block keeps its joined detail lines and
// these are not matched themselves.
QStringList drawnBlocks()
{
    return drawnEntities().filter(QRegularExpression(QStringLiteral("^INSERT ")));
}

QByteArray drawingBytes()
{
    NcDbDatabase* drawing = ncdbHostApplicationServices()->workingDatabase();
    return drawing ? NcDbDxfWriter::write(*drawing) : QByteArray();
}

// Needs an open drawing. The kind is not compared, so the first block in model space with this id
// wins; 0 means none was found.
std::int64_t elementBlockHandle(const QString& elementId)
{
    NcDbDatabase* drawing = ncdbHostApplicationServices()->workingDatabase();
    NcDbObjectPointer<NcDbBlockTableRecord> space(drawing->modelSpaceId(), NcDb::kForRead);
    if (!space)
        return 0;
    for (const NcDbObjectId& id : space->entityIds())
        if (ElementRecord::fromBlockReference(id).attributes.value(QStringLiteral("element_id")) == elementId)
            return id.handle();
    return 0;
}

namespace {

// The handle of the first block of the drawing that is an element's, or of
// the first polyline; 0 when none.
std::int64_t firstHandle(bool polyline)
{
    NcDbDatabase* drawing = ncdbHostApplicationServices()->workingDatabase();
    if (!drawing)
        return 0;
    NcDbObjectPointer<NcDbBlockTableRecord> space(drawing->modelSpaceId(), NcDb::kForRead);
    if (!space)
        return 0;
    for (const NcDbObjectId& id : space->entityIds()) {
        if (polyline) {
            // Opening as a polyline yields nothing for an entity of another class, which is how
            // the kind is tested.
            NcDbObjectPointer<NcDbPolyline> line(id, NcDb::kForRead);
            if (line)
                return id.handle();
        } else if (ElementRecord::fromBlockReference(id).kind != NoElementKind) {
            return id.handle();
        }
    }
    return 0;
}

} // namespace

// Gives each prompt an answer of the kind it asks for. Once the allowed number of answers is used
// up it replies Escape, so a command that asks in a loop comes to an end.
HostAnswer GoingOnInput::read(const HostPrompt& prompt)
{
    // Recorded before the limit is checked, so prompts met with Escape are listed too.
    prompts << prompt.text;
    if (m_answered >= m_answers)
        return HostAnswer::of(HostAnswer::Escape);
    // Counts answers of all kinds, not points alone: a point asked for after two other answers
    // lies two steps from the start.
    const int step = m_answered++;
    const bool mayBeEmpty = !(prompt.flags & RSG_NONULL);
    HostAnswer a;
    switch (prompt.kind) {
    case HostPrompt::Point:
        a.kind = HostAnswer::Point;
        a.point[0] = m_x + m_stepX * step;
        a.point[1] = m_y + m_stepY * step;
        return a;
    case HostPrompt::Entity: {
        // Prompts that speak of a contour, polyline, line or profile are given a polyline, the
        // others an element's block.
        static const QRegularExpression contour(QStringLiteral("контур|полилини|линию|профил"),
                                                QRegularExpression::CaseInsensitiveOption);
        a.kind = HostAnswer::Entity;
        a.handle = firstHandle(prompt.text.contains(contour));
        return a;
    }
    case HostPrompt::Integer:
        a.kind = HostAnswer::Integer;
        a.integer = 1;
        return a;
    case HostPrompt::Real:
        a.kind = HostAnswer::Real;
        a.real = 1;
        return a;
    case HostPrompt::Keyword:
        // Enter takes the default where the prompt allows it; a keyword is named only when an
        // empty answer is refused.
        if (mayBeEmpty || prompt.localKeywords.isEmpty())
            return HostAnswer::of(HostAnswer::Enter);
        a.kind = HostAnswer::Keyword;
        a.text = prompt.localKeywords.first();
        return a;
    case HostPrompt::String:
        if (mayBeEmpty)
            return HostAnswer::of(HostAnswer::Enter);
        a.kind = HostAnswer::String;
        a.text = QStringLiteral("1");
        return a;
    }
    // Reached for a kind of prompt not handled above: the command is cancelled rather than given
    // an unsuitable value.
    return HostAnswer::of(HostAnswer::Escape);
}

// Presses the first visible button whose object name begins with "ok" or whose whole caption is a
// word of consent. A dialog with no such button is accepted directly.
void pressGoOn(QWidget* dialog)
{
    static const QRegularExpression goOn(QStringLiteral("^(OK|ОК|Ок|Да|Построить|Создать|Сохранить|Применить|Вставить|"
                                                        "Выполнить|Импорт|Экспорт|Записать|Выбрать)$"),
                                         QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression okName(QStringLiteral("^ok"), QRegularExpression::CaseInsensitiveOption);
    QPushButton* button = nullptr;
    // The mnemonic mark is removed first, so "&Создать" matches "Создать".
    for (QPushButton* candidate : dialog->findChildren<QPushButton*>())
        if (candidate->isVisible()
            && (candidate->objectName().contains(okName)
                || QString(candidate->text()).remove('&').trimmed().contains(goOn))) {
            button = candidate;
            break;
        }
    if (!button) {
        HostDialogActions::accept(dialog);
        return;
    }
    if (button->isEnabled())
        button->click();
    // Still open means that the button was disabled or the dialog refused its input; it is
    // rejected, since a modal dialog left open would hold up the command.
    if (dialog->isVisible())
        HostDialogActions::reject(dialog);
}

void CommandWalk::SetUp()
{
    VELKA_REQUIRE_DB();
    db = keptOutOfServerLists ? std::make_unique<TestDatabase>(TestDatabase::OutOfServerLists::Kept)
                              : std::make_unique<TestDatabase>();
    position = insertHostPosition(*db);
    const QString cycle = db->scalar("INSERT INTO cycles (number, date_start, date_end) VALUES (1, '2024-01-01', "
                                     "'2024-01-31') RETURNING cycle_id");
    // One type of thermal stabiliser, for the placing of stabilisers.
    db->exec("INSERT INTO tsg_catalog (name, note) VALUES ('Тип 1', 'X')");
    // The ids given by the database are kept for the blocks below, so that rows and blocks name
    // the same elements.
    std::vector<int> ids;
    for (int i = 0; i < 3; ++i) {
        ids.push_back(db->scalar(QStringLiteral("INSERT INTO dm_elements (type_id, element_name, state_id, position_id, "
                                                "x, y, z) VALUES ('dm', 'ДМ.00%1', 'exist', %2, %3, 0, 0) RETURNING element_id")
                                     .arg(i + 1)
                                     .arg(position)
                                     .arg(10 * i))
                          .toInt());
        db->exec(QStringLiteral("INSERT INTO dm_dynprops (element_id, props) VALUES (%1, '')").arg(ids.back()));
    }
    ASSERT_TRUE(storePositionDrawing(*db, position, dir.filePath("stored.dxf"), [&](NcDbDatabase* drawing) {
        addAllKindBlockDefs(drawing);
        // The axes are turned a quarter: one unit along the user's X is (0, 1) in world
        // coordinates, so a command that confuses the two systems puts things in the wrong place.
        drawing->setUcs(NcGePoint3d(0, 0, 0), NcGeVector3d(0, 1, 0), NcGeVector3d(-1, 0, 0));
        for (int i = 0; i < 3; ++i) {
            ElementRecord r(0);
            r.setAttribute("element_id", QString::number(ids[size_t(i)]));
            r.setAttribute("name", QStringLiteral("ДМ.00%1").arg(i + 1));
            // The same 0, 10 and 20 as in the rows, so drawing and database agree before the first
            // command.
            r.x = 10 * i;
            r.blockRotation = 0.5;
            insertElementBlock(r);
        }
        // This outline surrounds all three points and is what a prompt for a contour receives.
        addPolyline(drawing, {{-5, -5}, {30, -5}, {30, 5}, {-5, 5}}, QString(), true);
    }));
    projectFile = writeHostProject(*db, dir.path(), position, cycle.toInt(), cycle.toInt());
    ASSERT_FALSE(projectFile.isEmpty());
}

// Runs even when SetUp() stopped early, so nothing here relies on the database object. The
// handlers go first because they may refer to locals of the finished test.
void CommandWalk::TearDown()
{
    HostDialogDriver::instance().setHandler(nullptr);
    HostFileAnswers::instance().setProvider(nullptr);
    HostColorAnswers::instance().setProvider(nullptr);
    ncrxEntryPoint(2, nullptr);
    ncDocManagerPtr()->closeAllDocuments();
    // The fixture's database is destroyed after this function, so the context lets go of its
    // connection while the database still exists.
    disconnectContext(projectContext());
}

// A failed assertion leaves only this function, so the caller has to check HasFatalFailure()
// before going on.
void CommandWalk::loadProject()
{
    ASSERT_EQ(ncrxEntryPoint(1, &dummyHandle), 0);
    projectContext().ModuleDir = QStringLiteral(VELKA_MODULE_DIR "/");
    // Listening starts before the load, so a failure shows what the host said meanwhile.
    HostTranscript loading;
    projectContext().loadProjectFile(projectFile);
    ASSERT_TRUE(projectContext().PositionDrawingOpen) << loading.text().toStdString();
}

