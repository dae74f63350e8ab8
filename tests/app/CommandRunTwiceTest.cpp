// Every command of the module's command table run to completion twice in a
// row, as the user runs it at the host's command line: every prompt answered
// (a point, a mark, a number, the default), every dialog's OK pressed, every
// question answered yes. Its last word agrees with what changed in the
// database and the drawing, and U after it leaves the drawing agreeing with
// the database, or says why it cannot undo. Then the palettes' edits of the
// blocks the commands placed, each followed by U, likewise.

#include "CommandWalk.h"

#include "app/CommandTable.h"
#include "elements/ElementKinds.h"
#include "elements/ElementRecord.h"
#include "palettes/ElementList.h"
#include "palettes/ElementListModel.h"
#include "palettes/KindPages.h"
#include "support/ElementDrawing.h"
#include "support/HostTranscript.h"
#include "support/QtPrinting.h"
#include "support/ScopedPassFile.h"
#include "support/ServerText.h"

#include "hostui/HostCommandRunner.h"
#include "hostui/HostEditCommands.h"
#include "nrxdbgate/NrxDbGate.h"
#include "nrxhostgate/colordialogs.h"
#include "nrxhostgate/edprompts.h"
#include "nrxhostgate/hostdialogdriver.h"
#include "nrxhostgate/hostfiledialogs.h"
#include "nrxhostgate/hostinput.h"
#include "nrxhostgate/hostoutput.h"

#include <QLineEdit>
#include <QMap>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>

#include <cmath>

namespace {

// What a command run to completion may change.
enum Effect { Nothing = 0, Rows = 1, Drawing = 2, Both = Rows | Drawing };

// Every command of the table, with what it may change when run to completion
// on the walk's position. A command added to the table fails the walk until
// it is listed here.
const QMap<QString, int> kEffects = {
    // Windows, settings and files of the project: neither rows nor the drawing.
    {"HELLOQTMODALDLG", Nothing}, {"HELLOQTPALETTE", Nothing}, {"VELKA_PROJECT_SETTINGS", Nothing},
    {"VELKA_LOADPROJECT", Nothing}, {"VELKA_NEW_PROJECT", Nothing}, {"VELKA_SAVEPROJECT", Nothing},
    {"VELKA_SAVEPROJECT_AS", Nothing}, {"VELKA_PROJECT_EXPLORER", Nothing}, {"VELKA_ELEMENT_LIST", Nothing},
    {"VELKA_INSERT_DM_ENUMERATOR", Nothing}, {"VELKA_INSERT_TS_ENUMERATOR", Nothing},
    {"VELKA_INSERT_TSS_ENUMERATOR", Nothing}, {"VELKA_INSERT_GGS_ENUMERATOR", Nothing},
    {"VELKA_INSERT_RP_ENUMERATOR", Nothing}, {"VELKA_INSERT_IGS_ENUMERATOR", Nothing},
    {"VELKA_INSERT_TSG_ENUMERATOR", Nothing}, {"VELKA_OBJECT_INSPECTOR", Nothing}, {"VELKA_ALIGN_BY_VP", Nothing},
    {"VELKA_ABOUT", Nothing}, {"VELKA_POSITION_SUMMARY", Nothing}, {"VELKA_GET_UCS", Nothing},
    {"VELKA_SET_UCS", Nothing}, {"VELKA_HELP", Nothing}, {"VELKA_DB_BACKUP", Nothing},
    {"VELKA_EXPORT_INSPECTIONS", Nothing}, {"VELKA_AUDIT_LOG", Nothing}, {"VELKA_REPORTS", Nothing},
    // Rows only: catalogues, passports, imports of measurements, stored profiles and geometry.
    {"VELKA_ADMIN", Rows}, {"VELKA_EGE", Rows}, {"VELKA_POSITION_PROPS", Rows}, {"VELKA_TSG_CATALOG", Rows},
    {"VELKA_TAKE_DRAWING", Rows}, {"VELKA_POSITION_ADD_DM_PROFILE", Rows}, {"VELKA_POSITION_ADD_CONTOUR", Rows},
    {"VELKA_DWG_TO_PG", Rows}, {"VELKA_ELEMENT_INSPECTIONS", Rows}, {"VELKA_ELEMENT_MEASURES", Rows},
    {"VELKA_DEFORMATION_PREDICTION", Rows}, {"VELKA_IMPORT_DM_MEASURE", Rows}, {"VELKA_IMPORT_TS_MEASURE", Rows},
    {"VELKA_IMPORT_RP_MEASURE", Rows}, {"VELKA_IMPORT_TSS_MEASURE", Rows}, {"VELKA_IMPORT_GGS_MEASURE", Rows},
    {"VELKA_IMPORT_TSG_MEASURE", Rows}, {"VELKA_IMPORT_INSPECTIONS", Rows}, {"VELKA_IMPORT_GEOLOGY", Rows},
    // The drawing only: maps, profiles, legends, the drawing's look and its copy of the rows.
    {"VELKA_SYNC_DB_DWG", Drawing}, {"VELKA_DEFORMATION_MAP", Drawing}, {"VELKA_TEMPERATURE_MAP", Drawing},
    {"VELKA_TEMP_DIFF_MAP", Drawing}, {"VELKA_TEMP_DIFF_PROFILE", Drawing}, {"VELKA_TEMPERATURE_PROFILE", Drawing},
    {"VELKA_MAP_LEGEND", Drawing}, {"VELKA_ALIGN_BY_UCS", Drawing}, {"VELKA_ALIGN_LABELS_BY_UCS", Drawing},
    {"VELKA_MASK_ATTRIBUTES", Drawing}, {"VELKA_SETTLEMENTS", Drawing}, {"VELKA_POSITION_DRAW", Drawing},
    {"VELKA_DWG_BACKGROUND", Drawing}, {"VELKA_DEF_LINES_PROFILE", Drawing},
    // Both: elements placed, written, renamed; a thermal profile stored and drawn.
    {"VELKA_SYNC_DWG_DB", Both}, {"VELKA_RENUM", Both}, {"VELKA_IMPORT_ELEMENTS", Both},
    {"VELKA_POSITION_ADD_TS_PROFILE", Both}, {"VELKA_INSERT_DM", Both}, {"VELKA_INSERT_DMT", Both},
    {"VELKA_INSERT_DMGL", Both}, {"VELKA_INSERT_DMPV", Both}, {"VELKA_INSERT_TS", Both}, {"VELKA_INSERT_TT", Both},
    {"VELKA_INSERT_TSS", Both}, {"VELKA_INSERT_GGS", Both}, {"VELKA_INSERT_RPGL", Both}, {"VELKA_INSERT_RPGR", Both},
    {"VELKA_INSERT_RPST", Both}, {"VELKA_INSERT_RPVR", Both}, {"VELKA_INSERT_IGS", Both}, {"VELKA_INSERT_TSGV", Both},
    {"VELKA_INSERT_TSGN", Both}, {"VELKA_INSERT_TSGVN", Both},
};

// A keyword's echo ("Выбор 'Да'") is no word about what the command did.
const QRegularExpression kChoiceEcho(QStringLiteral("^Выбор '[^']*'$"));

// A last word saying that nothing was changed.
const QRegularExpression kNothingChanged(QStringLiteral("без изменений|изменений нет|\\b0 из \\d|не (записан|изменен|"
                                                        "удален|вставлен|перенумерован)|ничего не"),
                                         QRegularExpression::CaseInsensitiveOption);

// What the user was told, in order: the command line's lines and the
// messages of the boxes shown.
class Said
{
public:
    void box(const QString& text)
    {
        take();
        m_lines << text;
    }
    QStringList lines()
    {
        take();
        return m_lines;
    }
    QString last()
    {
        const QStringList all = lines();
        for (auto it = all.crbegin(); it != all.crend(); ++it)
            if (!it->trimmed().isEmpty())
                return it->trimmed();
        return QString();
    }

private:
    void take()
    {
        for (const QString& line : m_out.text().split('\n'))
            if (!line.trimmed().isEmpty())
                m_lines << line.trimmed();
        m_out.clear();
    }
    HostTranscript m_out;
    QStringList m_lines;
};

int rowsChanged(const QMap<QString, QStringList>& before, const QMap<QString, QStringList>& after)
{
    int changed = 0;
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        changed += itemsChanged(before.value(it.key()), it.value());
    return changed;
}

// Where the element blocks of the drawing and the rows of the position
// disagree: a block whose row is missing or has another name or point, a
// row of the position without a block.
QStringList disagreements(TestDatabase& db, int position)
{
    QStringList found;
    QSet<QString> drawn;  // "table id"
    NcDbDatabase* drawing = ncdbHostApplicationServices()->workingDatabase();
    for (const NcDbObjectId& id : modelSpaceReferences(drawing)) {
        const ElementRecord block = ElementRecord::fromBlockReference(id);
        int elementId = 0;
        if (block.kind == NoElementKind || !block.elementId(&elementId))
            continue;
        const QString table = kindElementTable(block.kind);
        drawn.insert(table + ' ' + QString::number(elementId));
        const QStringList row = db.rows(QStringLiteral("select concat_ws('|', element_name, x, y) from %1 where "
                                                       "element_id = %2")
                                            .arg(table)
                                            .arg(elementId));
        const QString name = block.attributes.value(QStringLiteral("name"));
        const QString blockText = QStringLiteral("%1 %2 (%3, %4)").arg(table, name).arg(block.x).arg(block.y);
        if (row.isEmpty()) {
            found << QStringLiteral("block without row: ") + blockText;
            continue;
        }
        const QStringList cells = row.first().split('|');
        if (cells.value(0) != name || std::fabs(cells.value(1).toDouble() - block.x) > 1e-6
            || std::fabs(cells.value(2).toDouble() - block.y) > 1e-6)
            found << QStringLiteral("block %1, row %2").arg(blockText, row.first());
    }
    QSet<QString> tables;
    for (int kind = 0; kind < ElementKindCount; ++kind)
        if (!kindElementTable(kind).isEmpty())
            tables.insert(kindElementTable(kind));
    for (const QString& table : tables)
        for (const QString& id :
             db.rows(QStringLiteral("select element_id from %1 where position_id = %2").arg(table).arg(position)))
            if (!drawn.contains(table + ' ' + id))
                found << QStringLiteral("row without block: %1 %2").arg(table, id);
    return found;
}

// U after an edit of the drawing: the drawing as the edit left it and the
// user told why (U stops at an edit that wrote rows of its own), or U took
// something back; either way the blocks and the rows agree afterwards.
void undoKeepsDrawingAndRows(TestDatabase& db, int position, const QStringList& drawingAfterEdit)
{
    const QString logBefore = HostOutput::instance().log();
    {
        HostQueueInput none;
        HostInputScope scope(&none);
        HostCommandRunner::run(QStringLiteral("U"));
    }
    const QString undone = HostOutput::instance().log().mid(logBefore.size());
    if (drawnEntities() == drawingAfterEdit) {
        EXPECT_TRUE(undone.contains(QStringLiteral("нельзя отменить командой U"))) << undone.toStdString();
    }
    EXPECT_EQ(disagreements(db, position), QStringList()) << "after U: " << undone.toStdString();
}

// The inspector's Apply on a block of every family of kinds with a page (one page shows every
// kind of its family), among the blocks the commands placed: the new name goes to the block and
// the row, and U after it keeps them together or says why.
void applyInEveryInspectorPage(TestDatabase& db, int position)
{
    QStringList families;
    for (int kind = 0; kind < ElementKindCount; ++kind) {
        const QString family = kindpages::inspectorFamilyOfKind(kind);
        if (!family.isEmpty() && kindpages::hasInspector(kindElementTable(kind)) && !families.contains(family))
            families << family;
    }
    QStringList familiesWithoutBlock;
    for (const QString& family : families) {
        SCOPED_TRACE(family.toStdString());
        NcDbObjectId blockId;
        ElementRecord record;
        for (const NcDbObjectId& id : modelSpaceReferences(ncdbHostApplicationServices()->workingDatabase())) {
            record = ElementRecord::fromBlockReference(id);
            if (record.kind != NoElementKind && kindpages::inspectorFamilyOfKind(record.kind) == family) {
                blockId = id;
                break;
            }
        }
        int elementId = 0;
        if (blockId.isNull() || !record.elementId(&elementId)) {
            familiesWithoutBlock << family;
            continue;
        }
        const QString renamed = record.attributes.value(QStringLiteral("name")) + QStringLiteral("а");
        std::unique_ptr<QWidget> page(kindpages::makeInspector(record.key(), record, blockId));
        ASSERT_TRUE(page);
        auto* name = page->findChild<QLineEdit*>(QStringLiteral("Name"));
        auto* apply = page->findChild<QPushButton*>(QStringLiteral("ApplyBtn"));
        ASSERT_TRUE(name && apply);
        name->setText(renamed);
        apply->click();
        EXPECT_EQ(ElementRecord::fromBlockReference(blockId).attributes.value(QStringLiteral("name")), renamed);
        EXPECT_EQ(disagreements(db, position), QStringList()) << "after Apply";
        undoKeepsDrawingAndRows(db, position, drawnEntities());
    }
    EXPECT_EQ(familiesWithoutBlock, QStringList()) << "no command of the table placed a block of these families";
}

// Every cell of the element list typed in (the name, the coordinates, the heights) on one
// element: the block and the row take the value together, and U after it keeps them so.
void typeInEveryListCell(TestDatabase& db, int position)
{
    ElementList list;
    ASSERT_TRUE(list.selectScopeByText(QStringLiteral("Все")));
    list.loadTable();
    ElementListModel* model = list.tableModel();
    ASSERT_GT(model->rowCount(), 0);
    const QString element = model->text(0, ElementList::IdCol);
    const auto rowOf = [&] {
        for (int row = 0; row < model->rowCount(); ++row)
            if (model->text(row, ElementList::IdCol) == element)
                return row;
        return -1;
    };
    // Chosen from a list rather than typed: a type, a state, a position.
    const QSet<int> chosen = {ElementList::TypeCol, ElementList::StateCol, ElementList::PositionCol};
    QList<int> typedNotWalked;
    for (int column = 0; column < ElementList::ColumnCount; ++column) {
        SCOPED_TRACE("element list column " + std::to_string(column));
        const QModelIndex cell = model->index(rowOf(), column);
        if (!(cell.flags() & Qt::ItemIsEditable) || chosen.contains(column))
            continue;
        const QString text = cell.data().toString();
        QString edited;
        if (column == ElementList::NameCol)
            edited = text + QStringLiteral("в");
        else if (column == ElementList::XCol || column == ElementList::YCol || column == ElementList::ZCol
                 || column == ElementList::HCol)
            edited = QString::number(text.toDouble() + 1);
        if (edited.isEmpty()) {
            typedNotWalked << column;
            continue;
        }
        EXPECT_TRUE(model->setData(cell, edited, Qt::EditRole));
        EXPECT_EQ(model->text(rowOf(), column), edited);
        EXPECT_EQ(disagreements(db, position), QStringList()) << "after the edit";
        undoKeepsDrawingAndRows(db, position, drawnEntities());
    }
    EXPECT_EQ(typedNotWalked, QList<int>()) << "editable columns the walk does not type in";
}

} // namespace

TEST_F(CommandWalk, EveryCommandRunTwiceKeepsItsWordAndUndoKeepsDrawingAndRowsTogether)
{
    const ScopedPassFile passFile(dir.filePath("pgpass"));
    loadProject();
    if (HasFatalFailure())
        return;
    registerHostEditCommands(nullptr);
    struct Unregister
    {
        ~Unregister() { unregisterHostEditCommands(); }
    } unregister;

    Said* said = nullptr;
    QStringList dialogsShown;
    HostDialogDriver::instance().setHandler([&said, &dialogsShown](QWidget* modal) {
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            if (said)
                said->box(box->text());
            if (HostDialogActions::canClick(modal, QStringLiteral("Yes")))
                HostDialogActions::click(modal, QStringLiteral("Yes"));
            else
                HostDialogActions::accept(modal);
        } else {
            dialogsShown << modal->metaObject()->className() + QStringLiteral(" ") + modal->windowTitle();
            pressGoOn(modal);
        }
        return true;
    });
    HostFileAnswers::instance().setProvider([](const HostFileAnswers::Request&, QString* path) {
        path->clear();
        return true;
    });
    HostColorAnswers::instance().setProvider([](HostColorAnswers::Answer* answer) {
        answer->ok = false;
        return true;
    });

    QStringList unlisted;
    for (const CommandEntry& command : commandTable()) {
        const QString name = QString::fromLatin1(command.name);
        if (!kEffects.contains(name)) {
            unlisted << name;
        }
        const int allowed = kEffects.value(name, Both);
        for (int run = 1; run <= 2; ++run) {
            SCOPED_TRACE((name + QStringLiteral(" run %1").arg(run)).toStdString());
            const QMap<QString, QStringList> rowsBefore = tableRows(*db);
            const QStringList blocksBefore = drawnBlocks();
            const QStringList drawingBefore = drawnEntities();
            dialogsShown.clear();
            Said words;
            said = &words;
            GoingOnInput input;
            {
                HostInputScope scope(&input);
                HostCommandRunner::run(name);
            }
            said = nullptr;
            HostDialogDriver::instance().resetUnanswered();
            const int rows = rowsChanged(rowsBefore, tableRows(*db));
            const bool drawingChanged = drawnEntities() != drawingBefore;
            const QString last = words.last();
            const QString all = words.lines().join('\n');
            const std::string context = (QStringLiteral("rows changed %1, blocks changed %2, drawing %3\nprompts: %4\n"
                                                        "dialogs: %5\n")
                                             .arg(rows)
                                             .arg(itemsChanged(blocksBefore, drawnBlocks()))
                                             .arg(drawingChanged ? "changed" : "unchanged")
                                             .arg(input.prompts.join(" | "))
                                             .arg(dialogsShown.join(" | "))
                                         + all)
                                            .toStdString();
            EXPECT_FALSE(hasRawServerText(all)) << context;
            if (last.contains(kNothingChanged)) {
                EXPECT_EQ(rows, 0) << context;
                EXPECT_FALSE(drawingChanged) << context;
            }
            // A last word that says the drawing and the rows differ is true.
            static const QRegularExpression differ(QStringLiteral("не совпада|Синхронизируйте"));
            if (last.contains(differ)) {
                EXPECT_NE(disagreements(*db, position), QStringList()) << context;
            }
            if (!(allowed & Rows)) {
                EXPECT_EQ(rows, 0) << context;
            }
            if (!(allowed & Drawing)) {
                EXPECT_FALSE(drawingChanged) << context;
            }
            // Prompts answered to the end: what the command did, or why it did nothing, is said (a
            // window shown is word enough of what was done, never of nothing done).
            const bool unchanged = rows == 0 && !drawingChanged;
            if (!input.prompts.isEmpty() && (dialogsShown.isEmpty() || unchanged)) {
                EXPECT_FALSE(last.isEmpty() || last.contains(kChoiceEcho)) << "ended without a word\n" << context;
            }
            if (!drawingChanged)
                continue;
            undoKeepsDrawingAndRows(*db, position, drawnEntities());
        }
    }
    EXPECT_EQ(unlisted, QStringList()) << "each command of the table is listed with what it may change";

    applyInEveryInspectorPage(*db, position);
    typeInEveryListCell(*db, position);
}
