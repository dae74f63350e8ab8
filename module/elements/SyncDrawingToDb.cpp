/*
 * Brings the database in line with the open drawing of the current position, working block by
 * block or storing the drawing file itself. A run asks for a mode, reads the id sets of the
 * element families, clears the error layer and walks model space once, sorting the blocks against
 * those sets. Accepted blocks are written in one call, and the versions their rows get go back
 * onto the blocks. Position mode then offers to delete rows whose blocks are gone, while Dwg mode
 * writes no element rows and stores the file. The DrawingSyncSets of each family carry the state
 * between the steps, so loading, walking and deleting must keep that order.
 */
#include "elements/SyncDrawingToDb.h"

#include "core/HostOutput.h"
#include "core/ImportLostConnection.h"
#include "core/NameLimits.h"
#include "core/PositionDocuments.h"
#include "core/ProjectContext.h"
#include "core/RowVersion.h"
#include "core/Sql.h"
#include "elements/ElementRecord.h"
#include "elements/ErasedRowsDeletion.h"
#include "elements/HeldElements.h"
#include "elements/ModelSpaceElements.h"
#include "elements/SyncDbToDrawing.h"
#include "elements/SyncErrorMarks.h"
#include "hostqt/qwinwidget.h"
#include "nrxdbgate/NrxDbGate.h"
#include "nrxhostgate/edprompts.h"
#include "nrxhostgate/mainwnd.h"

#include <QDir>
#include <QHash>
#include <QMessageBox>

#include <algorithm>

namespace {

// The same text serves as keyword, as prompt option and as the value shown in angle brackets, so
// it is kept in one place: an option whose text differed from the keyword list would not be
// recognised. The capital inside the word marks the short form that may be typed.
const QString kPositionKeyword = QStringLiteral("аттрибуты-по-Позиции");

// No is the default button and also what Esc gives, so an answer made without reading never
// agrees. Callers compare with Yes and treat everything else as a refusal.
QMessageBox::StandardButton askAttention(QMessageBox::Icon icon, const QString& text)
{
    // Gives the native main window a Qt parent, so the box is modal over the host. It must be
    // declared before the box: locals are destroyed in reverse order, and a parent destroyed first
    // would delete a child that lives on the stack.
    QWinWidget wrapper(ndsw_ncadMainWnd());
    QMessageBox box(icon, QStringLiteral("Внимание"), text, QMessageBox::Yes | QMessageBox::No, &wrapper);
    box.setDefaultButton(QMessageBox::No);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

// Compares the project name and the position id kept in the document's properties with the current
// context. Each mismatch asks its own question, so a drawing wrong in both asks twice, and a
// single No ends the command before anything is read or written.
bool confirmDocumentOfPosition()
{
    const ProjectContext& ctx = projectContext();
    NcApDocument* doc = ncDocManagerPtr()->curDocument();
    const QString project = documentCustomProperty(doc, QStringLiteral("project"));
    if (project != ctx.ProjectName &&
        askAttention(QMessageBox::Critical,
                     QStringLiteral("Наименование текущего проекта:\n\n«%1»\n\n и проекта в документе:\n\n«%2»\n\nне "
                                    "совпадают!\nДальнейшее выполнение команды может  привести к непредсказуемым "
                                    "последствиям.\n Все равно продолжить? ")
                         .arg(ctx.ProjectName, project)) != QMessageBox::Yes)
        return false;
    bool ok = false;
    // toInt gives 0 for text that is no number, which could pass for an id, so the failure is
    // turned into -2. With current position 15 and a property that holds no number, -2 differs
    // from 15 and the question says the id is not set.
    int documentPosition = documentCustomProperty(doc, QStringLiteral("position_id")).toInt(&ok);
    if (!ok)
        documentPosition = -2;
    if (documentPosition != ctx.PositionID &&
        askAttention(QMessageBox::Critical,
                     QStringLiteral("Идентификатор текущей позиции :«%1» и идентификатор позиции в документе:«%2» не "
                                    "совпадают!\nДальнейшее выполнение команды может  привести к непредсказуемым "
                                    "последствиям.\n Все равно продолжить? ")
                         .arg(QString::number(ctx.PositionID),
                              documentPosition == -2 ? QStringLiteral(" не задано ") : QString::number(documentPosition))) !=
            QMessageBox::Yes)
        return false;
    return true;
}

// Only a normal return with one of the three global keywords sets *mode. In every other case it
// stays as it was and false ends the command.
bool askSyncMode(DrawingSyncMode* mode)
{
    // The words before the underscore are the local keywords and those after it the global ones,
    // paired by order: Чертеж with Dwg, the position keyword with Position, the last with Drawing.
    // The answer comes back as the global word, which is why the comparisons below are in Latin
    // letters. Reordering one half alone would silently swap the modes.
    const QString keywords = QStringLiteral("Чертеж ") + kPositionKeyword +
                             QStringLiteral(" Аттрибуты-по-чертежу _ Dwg Position Drawing");
    const QString prompt = QStringLiteral("Синхронизировать [Чертеж/") + kPositionKeyword +
                           QStringLiteral("/Аттрибуты-по-чертежу]  <") + kPositionKeyword + QStringLiteral(">");
    ncedInitGet(0, keywords.toStdWString().c_str());
    wchar_t answer[NCED_MAX_INPUT] = {0};
    if (ncedGetKword(prompt.toStdWString().c_str(), answer, NCED_MAX_INPUT) != RTNORM)
        return false;
    const QString keyword = QString::fromWCharArray(answer);
    if (keyword == QLatin1String("Position"))
        *mode = DrawingSyncMode::Position;
    else if (keyword == QLatin1String("Drawing"))
        *mode = DrawingSyncMode::Drawing;
    else if (keyword == QLatin1String("Dwg"))
        *mode = DrawingSyncMode::Dwg;
    else
        return false;
    return true;
}

// Returns null for a family the table does not list, and the block walk passes such blocks over.
// The pointer stays valid between calls because the table is a static that is never changed.
const DrawingSyncFamily* familyOf(ElementFamily family)
{
    for (const DrawingSyncFamily& f : drawingSyncFamilies())
        if (f.family == family)
            return &f;
    return nullptr;
}

void reportWriteFailure(const QString& error)
{
    hostPrint(QStringLiteral("Ошибка записи в базу данных:\n%1\n").arg(error));
}

// How many names a summary line lists before "и еще N".
constexpr int kListedNames = 10;

// Keeps console lines and message boxes short however many rows are concerned. Twelve names give
// the first ten and "и еще 2"; exactly ten give no tail.
QString listedNames(const QStringList& names)
{
    QString text = QStringList(names.mid(0, kListedNames)).join(QStringLiteral(", "));
    if (names.size() > kListedNames)
        text += QStringLiteral(" и еще %1").arg(names.size() - kListedNames);
    return text;
}

// The drawing's version of its rows, taken from its blocks when the drawing
// has none yet: the rows it was drawn from are then at most as new as its
// newest block. Kept in the drawing, so that its own writes do not move it.
qint64 drawingVersionFor(const QMap<ElementFamily, DrawingSyncSets>& sets)
{
    NcApDocument* doc = ncDocManagerPtr()->curDocument();
    // A negative value means the drawing keeps no version yet. Any other value is used as it is,
    // even when some blocks carry newer versions.
    qint64 version = drawingRowsVersion(doc);
    if (version >= 0)
        return version;
    // Takes the highest version among the accepted blocks: blocks at 40, 57 and 52 give 57. Blocks
    // refused in the walk are not in drawn and do not count.
    for (const DrawingSyncSets& s : sets)
        for (const DrawnElement& e : s.drawn)
            version = std::max(version, e.record.rowVersion);
    setDrawingRowsVersion(doc, version);
    return version;
}

// The rows of a family the drawing lacks: those whose blocks it held (erased
// from it), asked about, and those it never held (not its to delete).
struct RowsWithoutBlocks
{
    QVector<AskedElement> erased;
    QStringList neverHeld;
};

// The refusal when they cannot be read: nothing is then asked or deleted.
RowsRead<RowsWithoutBlocks> readRowsWithoutBlocks(PGconn* conn, const QString& table, const QVector<int>& ids,
                                                  const HeldElements& held, int positionId)
{
    RowsWithoutBlocks rows;
    QVector<int> erased, never;
    // Splits the missing ids by the drawing's own record, in which ids are kept per table, since
    // the same number may occur in several element tables.
    for (int id : ids)
        (held.has(table, id) ? erased : never) << id;
    RowsRead<QVector<AskedElement>> asked = readAskedElements(conn, table, erased, positionId);
    if (!asked)
        return asked.refusal();
    rows.erased = std::move(*asked);
    if (never.isEmpty())
        return rows;
    // The ids travel as one array parameter, while the table name has to be quoted into the text
    // because SQL takes no parameter there. The position is tested again, so a row deleted or
    // moved to another position since the id sets were read is not named.
    const sql::Result r = sql::execParams(
        conn,
        QStringLiteral("SELECT element_name FROM %1 WHERE element_id = ANY($1::integer[]) AND position_id = $2 "
                       "ORDER BY element_id").arg(sql::identifier(conn, table)),
        {sql::integerArray(never), positionId});
    if (!r.tuplesOk())
        return RowsRead<RowsWithoutBlocks>::refusedBy(conn, r);
    for (int i = 0; i < r.rows(); ++i)
        rows.neverHeld << r.text(i, 0);
    return rows;
}

// The text opens with a colon because it is appended to the family's deleteQuestion, which ends
// without punctuation. The sums cover all rows, not just the ten names listed: rows with 5, 0 and
// 7 measurements give 12.
QString deletionDetails(const QVector<AskedElement>& rows)
{
    QStringList names;
    int measurements = 0, inspections = 0;
    for (const AskedElement& e : rows) {
        names << e.name;
        measurements += e.measurements;
        inspections += e.inspections;
    }
    // All three values go into one arg call on purpose. Names are user text, and with chained
    // calls a "%2" inside a name would be taken for the next placeholder.
    return QStringLiteral(":\n%1\nВместе с ними будут удалены их измерения (%2) и листы обследования (%3).")
        .arg(listedNames(names), QString::number(measurements), QString::number(inspections));
}

// Empty when neither measurements nor inspections were deleted, so the summary line then ends
// after the names.
QString deletedDataText(const ErasedRowsOutcome& outcome)
{
    if (outcome.measurements == 0 && outcome.inspections == 0)
        return QString();
    return QStringLiteral(", с ними измерений %1 и листов обследования %2")
        .arg(QString::number(outcome.measurements), QString::number(outcome.inspections));
}

// A failed outcome ends here with the reason, worded apart for a lost connection because the user
// then has to load the project again. A successful one may still have rows in left, which are
// listed after the deleted ones.
void reportDeletion(const ErasedRowsOutcome& outcome)
{
    if (!outcome.ok) {
        if (outcome.connectionLost)
            hostPrint(QStringLiteral("Соединение с сервером базы данных потеряно: %1\nНичего не удалено из базы данных. "
                                     "Когда сервер будет доступен, загрузите проект снова (VELKA_LOADPROJECT) и "
                                     "повторите синхронизацию.\n").arg(lostConnectionReason(outcome.error)));
        else
            reportWriteFailure(outcome.error + QStringLiteral("\nНичего не удалено из базы данных."));
        return;
    }
    hostPrint(QStringLiteral("Удалено из базы данных элементов: %1%2%3\n")
                  .arg(outcome.deletedNames.size())
                  .arg(outcome.deletedNames.isEmpty() ? QString()
                                                      : QStringLiteral(" (%1)").arg(listedNames(outcome.deletedNames)),
                       deletedDataText(outcome)));
    if (outcome.left.isEmpty())
        return;
    hostPrint(QStringLiteral("Не удалены элементы, измененные другим пользователем после вопроса (%1):\n")
                  .arg(outcome.left.size()));
    for (const QString& line : outcome.left)
        hostPrint(QStringLiteral("  %1\n").arg(line));
}

// False when nothing could be written (the server refused, or the connection
// is gone): the sync then asks nothing more.
bool writeAcceptedBlocks(QMap<ElementFamily, DrawingSyncSets>& sets)
{
    QVector<DrawnTable> tables;
    int accepted = 0;
    for (const DrawingSyncFamily& f : drawingSyncFamilies()) {
        const DrawingSyncSets& s = sets[f.family];
        if (s.drawn.isEmpty())
            continue;
        // The props table is derived from the element table's name: dm_elements gives dm_dynprops.
        // A family table whose name lacks "_elements" would be passed as its own props table.
        QString props = f.table;
        props.replace(QStringLiteral("_elements"), QStringLiteral("_dynprops"));
        tables.append({f.table, props, s.drawn});
        accepted += s.drawn.size();
    }
    if (tables.isEmpty()) {
        hostPrint(QStringLiteral("Блоков элементов для записи в базу данных нет\n"));
        return true;
    }
    // Taken only once there is something to write, so a run without accepted blocks leaves the
    // drawing without a kept version. It must also precede the stamping of the blocks below.
    const qint64 drawingVersion = drawingVersionFor(sets);
    // All families go in one call, and its failure is reported as nothing written at all.
    // Splitting it by family would make that message untrue after a partial failure.
    const DrawnElementsOutcome outcome = writeDrawnTables(projectContext().connection(), tables, drawingVersion);
    if (!outcome.ok) {
        if (outcome.connectionLost)
            hostPrint(QStringLiteral("Соединение с сервером базы данных потеряно: %1\nНичего из чертежа не записано в "
                                     "базу данных. Когда сервер будет доступен, загрузите проект снова "
                                     "(VELKA_LOADPROJECT) и повторите синхронизацию.\n")
                          .arg(lostConnectionReason(outcome.error)));
        else
            hostPrint(QStringLiteral("Ошибка записи в базу данных:\n%1\nНичего из чертежа не записано в базу "
                                     "данных.\n").arg(outcome.error));
        return false;
    }
    // The blocks now keep the versions their rows got: each its own table's row.
    QStringList written;
    for (const DrawingSyncFamily& f : drawingSyncFamilies()) {
        DrawingSyncSets& s = sets[f.family];
        // Relies on blocks[i] and drawn[i] being the same block, which holds because the walk
        // appends to both together.
        for (int i = 0; i < s.drawn.size(); ++i) {
            const ElementKey row{f.table, s.drawn[i].elementId};
            const auto version = outcome.versions.constFind(row);
            // A row without an entry got no version from this write, so its block keeps the one it
            // has and the name is not counted as written.
            if (version == outcome.versions.cend())
                continue;
            if (outcome.changed.contains(row))
                written << s.drawn[i].record.attributes.value(QStringLiteral("name"));
            // The blocks are opened one at a time, after the walk has ended, and the pointer
            // closes each when it goes out of scope. If a block cannot be opened, its row is
            // already written and only the stamp on the block stays old.
            NcDbObjectPointer<NcDbBlockReference> ref(s.blocks[i], NcDb::kForWrite);
            if (ref)
                setBlockRowVersion(ref.object(), *version);
        }
    }
    // Said of the rows the write changed: a row already as its block draws it
    // is written again unchanged, and counted apart.
    const int unchanged = outcome.written - written.size();
    // With 10 accepted blocks, 9 rows written and 6 of them changed, the line says 6 of 10, lists
    // those names and adds 3 unchanged. The names are filled in by the last arg call, so a percent
    // sign in them is not taken for a placeholder.
    hostPrint(QStringLiteral("Записано в базу данных блоков: %1 из %2%3%4\n")
                  .arg(written.size())
                  .arg(accepted)
                  .arg(written.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(listedNames(written)),
                       unchanged > 0 ? QStringLiteral(", без изменений: %1").arg(unchanged) : QString()));
    // Refused rows do not make the write a failure: the rest is written, the result stays true,
    // and Position mode goes on to the rows without blocks.
    if (outcome.refused.isEmpty())
        return true;
    for (const QString& line : outcome.refused)
        hostPrint(line + QLatin1Char('\n'));
    hostPrint(QStringLiteral("Не записано строк, измененных после получения чертежа: %1. Чтобы привести чертеж к базе "
                             "данных, выполните VELKA_SYNC_DB_DWG (БД → чертеж).\n")
                  .arg(outcome.refused.size()));
    return true;
}

} // namespace

// The values of an entry are matched to the fields by position, so they must keep the field order
// of DrawingSyncFamily; swapped texts would still compile. In the block messages %1 is an element
// id, or the name for repeated names, and in the delete question it is the number of rows. The
// table's order is also the order in which families are read and written.
const QVector<DrawingSyncFamily>& drawingSyncFamilies()
{
    static const QVector<DrawingSyncFamily> families = {
        {ElementFamily::DM, QStringLiteral("dm_elements"),
         QStringLiteral("Деформационная марка с атрибутом element_id=%1 не найдена в базе данных \n"),
         QStringLiteral("Деформационная марка с атрибутом element_id=%1 не найдена в позиции \n"),
         QStringLiteral("Обнаружена деформационная марка с дубликатом атрибута element_id=%1 \n"),
         QStringLiteral("Обнаружена деформационная марка с дубликатом атрибута element_id=%1 \n"),
         QStringLiteral("Обнаружена деформационная марка с дубликатом имени %1 \n"),
         QStringLiteral("В базе данных найдено %1 деформационных марок, отсутсвующих в чертеже \n Выполнить их удаление "
                        "из базы данных")},
        {ElementFamily::TS, QStringLiteral("ts_elements"),
         QStringLiteral("Термосвкажина  атрибутом element_id=%1 не найдена в базе данных \n"),
         QStringLiteral("Термосвкажина  атрибутом element_id=%1 не найдена в позиции \n"),
         QStringLiteral("Обнаружена термоскважина  с дубликатом атрибута element_id=%1 \n"),
         QStringLiteral("Обнаружена термоскважина  с дубликатом атрибута element_id=%1 \n"),
         QStringLiteral("Обнаружена термоскважина с дубликатом имени %1 \n"),
         QStringLiteral("В базе данных найдено %1 термоскважин, отсутсвующих в чертеже \n  Выполнить их удаление из "
                        "базы данных")},
        {ElementFamily::TSS, QStringLiteral("tss_elements"),
         QStringLiteral("Точка снегомерной съемки element_id=%1 не найдена в базе данных \n"),
         QStringLiteral("Точка снегомерной съемки с атрибутом element_id=%1 не найдена в позиции \n"),
         QStringLiteral("Обнаружена точка снегомерной съемки  с дубликатом атрибута element_id=%1 \n"),
         QStringLiteral("Обнаружена точка снегомерной съемки  с дубликатом атрибута element_id=%1 \n"),
         QStringLiteral("Обнаружена точка снегомерной съемки с дубликатом имени %1 \n"),
         QStringLiteral("В базе данных найдено %1 точек снегомерной съемки, отсутсвующих в чертеже \n  Выполнить их "
                        "удаление из базы данных")},
        {ElementFamily::GGS, QStringLiteral("ggs_elements"),
         QStringLiteral("Гидрогеолдогическая скважина с атрибутом element_id=%1 не найдена в базе данных \n"),
         QStringLiteral("Гидрогеолдогическая скважина с атрибутом element_id=%1 не найдена в позиции \n"),
         QStringLiteral("Обнаружена гидрогеолдогическая скважина с дубликатом атрибута element_id=%1 \n"),
         QStringLiteral("Обнаружена гидрогеолдогическая скважина  с дубликатом атрибута element_id=%1 \n"),
         QStringLiteral("Обнаружена гидрогеолдогическая скважина с дубликатом имени %1 \n"),
         QStringLiteral("В базе данных найдено %1 гидрогеологических скважин, отсутсвующих в чертеже \n  Выполнить их "
                        "удаление из базы данных")},
        {ElementFamily::TSG, QStringLiteral("tsg_elements"),
         QStringLiteral("Термостабилизатор с атрибутом element_id=%1 не найдена в базе данных \n"),
         QStringLiteral("Термостабилизатор с атрибутом element_id=%1 не найдена в позиции \n"),
         QStringLiteral("Обнаружен термостабилизатор  с дубликатом атрибута element_id=%1 \n"),
         QStringLiteral("Обнаружен термостабилизатор с дубликатом атрибута element_id=%1 \n"),
         QStringLiteral("Обнаружен термостабилизатор с дубликатом имени %1 \n"),
         QStringLiteral("В базе данных найдено %1 термостабилизаторов, отсутсвующих в чертеже \n  Выполнить их удаление "
                        "из базы данных")},
        {ElementFamily::IGS, QStringLiteral("igs_elements"),
         QStringLiteral("Инженерно-геологическая скважина с атрибутом element_id=%1 не найдена в базе данных \n"),
         QStringLiteral("Инженерно-геологическая скважина с атрибутом element_id=%1 не найдена в позиции \n"),
         QStringLiteral("Обнаружена инженерно-геологическая с дубликатом атрибута element_id=%1 \n"),
         QStringLiteral("Обнаружена инженерно-геологическая скважина  с дубликатом атрибута element_id=%1 \n"),
         QStringLiteral("Обнаружена инженерно-геологическая скважина с дубликатом имени %1 \n"),
         QStringLiteral("В базе данных найдено %1 инженерно-геологических скважин, отсутсвующих в чертеже \n  Выполнить "
                        "их удаление из базы данных")},
        {ElementFamily::RP, QStringLiteral("rp_elements"),
         QStringLiteral("Репер с  атрибутом element_id=%1 не найден в базе данных \n"),
         QStringLiteral("Репер с  атрибутом element_id=%1 не найден в позиции \n"),
         QStringLiteral("Обнаружен репер  с дубликатом атрибута element_id=%1 \n"),
         QStringLiteral("Обнаружен репер  с дубликатом атрибута element_id=%1 \n"),
         QStringLiteral("Обнаружен репер с дубликатом имени %1 \n"),
         QStringLiteral("В базе данных найдено %1 реперов, отсутсвующих в чертеже \n  Выполнить их удаление из базы "
                        "данных")},
    };
    return families;
}

// Deletion has its own order, different from the table's: RP comes fourth here and TSG last. Every
// family listed must have an entry in drawingSyncFamilies(), since the result of familyOf is used
// without a null check. A family left out here would never have its rows offered for deletion.
const QVector<ElementFamily>& drawingSyncDeletionOrder()
{
    static const QVector<ElementFamily> order = {ElementFamily::DM,  ElementFamily::TS,  ElementFamily::TSS,
                                                 ElementFamily::RP,  ElementFamily::GGS, ElementFamily::IGS,
                                                 ElementFamily::TSG};
    return order;
}

// A failed query comes back as a refusal and not as an empty set. An empty set would mean that no
// rows exist, and each block would then be marked as missing from the database.
RowsRead<std::set<int>> loadElementIdSet(PGconn* conn, const QString& query, const QVector<QVariant>& params)
{
    const sql::Result r = sql::execParams(conn, query, params);
    if (!r.tuplesOk())
        return RowsRead<std::set<int>>::refusedBy(conn, r);
    std::set<int> ids;
    for (int row = 0; row < r.rows(); ++row) {
        const int id = r.toInt(row, 0, 0);
        // Rows come mostly in the order of their ids: each then goes in at the end at once.
        const std::size_t before = ids.size();
        // The insert with a hint returns only an iterator, so a repeat shows by the size not
        // growing. Ids 4, 7, 7 leave the size at 2 on the third row, 7 is reported, and the set
        // stays {4, 7}. An id out of order still lands in its right place, only more slowly.
        ids.insert(ids.end(), id);
        if (ids.size() == before)
            hostPrint(QStringLiteral("В базе данных обнаружено несколько элементов с одинаковым ID (%1)\n").arg(id));
    }
    return ids;
}

// Per family, positionIds holds the rows of this position and databaseIds those of the whole
// table. The walk needs both to tell a block of another position from one whose row does not
// exist. One failed read gives up all families, so no later step works on a partial picture.
RowsRead<QMap<ElementFamily, DrawingSyncSets>> loadDrawingSyncSets(int positionId, DrawingSyncMode mode)
{
    PGconn* conn = projectContext().connection();
    QMap<ElementFamily, DrawingSyncSets> sets;
    for (const DrawingSyncFamily& f : drawingSyncFamilies()) {
        DrawingSyncSets& s = sets[f.family];
        const QString select = QStringLiteral("SELECT element_id FROM %1").arg(sql::identifier(conn, f.table));
        // Storing the drawing asks only whether a block's row exists.
        if (mode != DrawingSyncMode::Dwg) {
            RowsRead<std::set<int>> own = loadElementIdSet(conn, select + QStringLiteral(" WHERE position_id = $1"), {positionId});
            if (!own)
                return own.refusal();
            s.positionIds = std::move(*own);
        }
        RowsRead<std::set<int>> all = loadElementIdSet(conn, select);
        if (!all)
            return all.refusal();
        s.databaseIds = std::move(*all);
    }
    return sets;
}

QString syncReadRefusedText(const QString& why)
{
    return QStringLiteral("\nЭлементы не прочитаны из базы данных: %1.\nСинхронизация не выполнена: ни база данных, "
                          "ни чертеж не изменены.\n").arg(why);
}

// Each block passes a chain of checks, and the first that fails reports it and leaves it out of
// the write; in Dwg mode the chain ends once the row is known to exist. The result is false when
// the colours, the walk or the write failed, and the caller then neither deletes rows nor stores
// the drawing.
bool analyseDrawingBlocks(DrawingSyncMode mode, QMap<ElementFamily, DrawingSyncSets>& sets)
{
    // A block's state is told by its colour: without the states' colours every
    // block would be written as existing.
    RowsRead<QMap<QString, int>> stateColors = QMap<QString, int>();
    // In Dwg mode the empty map set above stands as a successful read, so the test below lets it
    // through without a query.
    if (mode != DrawingSyncMode::Dwg)
        stateColors = ElementRecord::readStateColors();
    if (!stateColors) {
        hostPrint(syncReadRefusedText(stateColors.why()));
        return false;
    }
    hostPrint(QStringLiteral("\nАнализ чертежа:\n"));
    // The rows the drawing shows are rows it holds (a drawing made before the
    // record was kept learns its blocks here).
    HeldElements held = HeldElements::of();
    // The marks are appended to model space during the walk: it cannot stay open.
    // Storing the drawing checks only which rows its blocks show: it reads no more of them.
    const auto walk = [&](const std::function<void(const NcDbObjectId&, ElementRecord&)>& visit) {
        return mode == DrawingSyncMode::Dwg ? forEachModelSpaceBlockIdentity(visit)
                                            : forEachModelSpaceBlock(*stateColors, visit);
    };
    // A return inside the visitor ends the work on that block only, and the walk goes on with the
    // next one.
    const bool walked = walk([&](const NcDbObjectId& id, ElementRecord& record) {
        const DrawingSyncFamily* family = familyOf(kindFamily(record.kind));
        if (!family)
            return;
        DrawingSyncSets& s = sets[family->family];
        const QString name = record.attributes.value(QStringLiteral("name"));
        const NcGePoint3d point = record.insertionPoint();
        int elementId = 0;
        if (!record.elementId(&elementId)) {
            hostPrint(QStringLiteral("Блок %1 не содержит числового атрибута element_id \n").arg(name));
            markNotInDatabase(point);
            return;
        }
        // Tested against the whole table, not just the position, so a block passes here if its row
        // exists under any position.
        if (!s.databaseIds.count(elementId)) {
            hostPrint(family->notInDatabaseText.arg(elementId));
            markNotInDatabase(point);
            return;
        }
        // Recorded before the remaining checks on purpose. A block refused below for its position,
        // a repeated id or its name still shows that the row is drawn; recorded later, its row
        // would look erased and be offered for deletion.
        s.presentIds.insert(elementId);
        held.add(family->table, elementId);
        if (mode == DrawingSyncMode::Dwg)
            return;
        // Only Position mode holds blocks to the current position. If the position has rows 1 to 3
        // and a block carries the id 8 of another position, Position mode marks it, while Drawing
        // mode goes on to write it.
        if (mode == DrawingSyncMode::Position && !s.positionIds.count(elementId)) {
            hostPrint(family->notInPositionText.arg(elementId));
            markNotInPosition(point);
            return;
        }
        // The first block accepted with an id keeps it: of two copies with id 12 the first is
        // written and the second marked. presentIds cannot serve for this test because it already
        // contains the id of the block at hand.
        if (s.seenIds.count(elementId)) {
            hostPrint((mode == DrawingSyncMode::Drawing ? family->repeatedIdDrawingText : family->repeatedIdPositionText)
                          .arg(elementId));
            markDuplicateId(point);
            return;
        }
        // A name longer than a label, a report cell or a file name carries
        // is not written; the row stays as it is, and is not taken for erased.
        if (name.size() > kNameLimit) {
            hostPrint(QStringLiteral("Блок element_id=%1 не записан в базу данных: %2 (в нем %3)\n")
                          .arg(elementId)
                          .arg(tooLongText(QStringLiteral("имя элемента")))
                          .arg(name.size()));
            // Claims the id although nothing is written, so that a copy of this block with a
            // shorter name is reported as a repeat and does not overwrite the row.
            s.seenIds.insert(elementId);
            return;
        }
        // Names are compared within one family only, so elements of two families may share a name.
        // Two blocks with empty names count as repeats as well.
        if (s.seenNames.count(name)) {
            hostPrint(family->repeatedNameText.arg(name));
            markDuplicateName(point);
            return;
        }
        s.seenIds.insert(elementId);
        s.seenNames.insert(name);
        // The id and the record are appended as a pair, and the index is all that links them. The
        // id is needed to open the block again after the write.
        s.blocks.append(id);
        s.drawn.append({elementId, record});
    });
    if (!walked)
        return false;
    // Saved before the rows are written, so the drawing remembers which rows it showed even if the
    // write fails. In Dwg mode this also puts the record into the drawing before the file is saved
    // and stored.
    held.save();
    return mode == DrawingSyncMode::Dwg || writeAcceptedBlocks(sets);
}

// Needs positionIds from the load and presentIds from a finished walk; without the walk every row
// of the position would look missing. Families are handled one by one, each with its own question,
// so a No or a failed read in one does not stop the others.
void offerRowsWithoutBlocks(const QMap<ElementFamily, DrawingSyncSets>& sets)
{
    PGconn* conn = projectContext().connection();
    // Only a row whose block this drawing held was erased from it by a user:
    // the rest of the position is other engineers' work it never showed.
    HeldElements held = HeldElements::of();
    for (ElementFamily familyId : drawingSyncDeletionOrder()) {
        const DrawingSyncFamily* family = familyOf(familyId);
        const DrawingSyncSets s = sets.value(familyId);
        // With position rows 1, 2, 3, 4 and blocks for 1 and 3, the missing ids are 2 and 4. If
        // the drawing once held only 2, the question is about 2, and 4 is merely named as never
        // held.
        QVector<int> missing;
        for (int id : s.positionIds)
            if (!s.presentIds.count(id))
                missing.push_back(id);
        if (missing.empty())
            continue;
        const RowsRead<RowsWithoutBlocks> read =
            readRowsWithoutBlocks(conn, family->table, missing, held, projectContext().PositionID);
        if (!read) {
            hostPrint(QStringLiteral("Элементы позиции без блоков в чертеже не прочитаны из базы данных: %1. Ничего "
                                     "не удалено из базы данных.\n").arg(read.why()));
            continue;
        }
        const RowsWithoutBlocks& rows = *read;
        if (!rows.neverHeld.isEmpty())
            hostPrint(QStringLiteral("Элементы позиции, которых не было в этом чертеже, не удаляются: %1. Чтобы "
                                     "нарисовать их в чертеже, выполните VELKA_SYNC_DB_DWG (БД → чертеж).\n")
                          .arg(listedNames(rows.neverHeld)));
        if (rows.erased.isEmpty())
            continue;
        const QString question = family->deleteQuestion.arg(rows.erased.size()) + deletionDetails(rows.erased);
        // After a No the ids stay in the held record, so the next run in Position mode asks about
        // them again if they still have no blocks.
        if (askAttention(QMessageBox::Question, question) != QMessageBox::Yes) {
            for (const AskedElement& e : rows.erased)
                hostPrint(QStringLiteral("Пропускаем element_id=%1 \n").arg(e.id));
            continue;
        }
        // The question came first; the deletion takes only the elements
        // still as it named them.
        const ErasedRowsOutcome outcome = deleteAskedElements(conn, family->table, rows.erased);
        reportDeletion(outcome);
        // Only rows reported as deleted leave the record. Those left because another user changed
        // them stay held and can be asked about again.
        for (int id : outcome.deletedIds)
            held.remove(family->table, id);
    }
    held.save();
}

namespace {

// Saves the open drawing of the path (`whileWriting` given the bytes saved);
// when the host refuses (the file is another host's, or was changed on disk),
// says why: what is on disk is then not the drawing.
bool saveDrawingForStoring(const QString& path, const ProjectContext::WhileSaving& whileWriting = nullptr)
{
    if (saveDocumentAs(path, projectContext(), whileWriting))
        return true;
    // The host's own error text is preferred, since it names the cause. The two general texts
    // cover an open document without such a text and a path that no open document has.
    const NcApDocument* doc = findOpenDocument(path);
    const QString why = doc ? QString::fromStdWString(doc->database()->lastFileError()) : QString();
    hostPrint(QStringLiteral("\n%1\n").arg(
        !why.isEmpty() ? why
        : doc          ? QStringLiteral("Чертеж %1 не сохранен: запись файла не удалась").arg(path)
                       : QStringLiteral("Чертеж %1 не сохранен: он не открыт").arg(path)));
    return false;
}

} // namespace

// Takes one of two ways. If the active document is the position's own file, it is saved and stored
// in one step. Otherwise the user is asked whether the active drawing should replace the stored
// one, and after a successful replacement the position's drawing is fetched and opened.
void storeDrawingOfPosition()
{
    ProjectContext& ctx = projectContext();
    const QString path = ctx.positionDrawingPath(ctx.PositionID);
    hostPrint(QStringLiteral("Обновление чертежа в БД.\n"));
    // A drawing that could not be saved is not stored: the one in the database stays as it was,
    // said with why (the save's reason is the line before).
    auto notStored = [] {
        hostPrint(QStringLiteral("Чертеж в БД не обновлен: чертеж не сохранен в файл, в БД остался прежний чертеж.\n"));
    };
    // Another host holding the position's drawing refuses the store before
    // anything is saved (or asked); a read-only drawing cannot be saved to its file.
    if (currentDocumentFileName() == path) {
        // The bytes saved are stored as they are, sent while the file is written, the hold
        // taken first.
        switch (ctx.saveAndStoreCurrentPositionDrawing([&](const auto& whileWriting) {
            return saveDrawingForStoring(path, whileWriting);
        })) {
        case ProjectContext::SavedDrawingStore::NotSaved:
            return notStored();
        case ProjectContext::SavedDrawingStore::Stored:
            hostPrint(QStringLiteral("Чертеж позиции «%1» записан в БД.\n").arg(ctx.PositionName));
            return;
        case ProjectContext::SavedDrawingStore::NotStored:
            return;   // a refused or failed store has said so itself
        }
        // Keeps this branch from ever running on into the replacement below, which is meant for a
        // different active document.
        return;
    }
    if (!ctx.holdDrawingForStore())
        return;
    if (askAttention(QMessageBox::Question, QStringLiteral("Активный документ не совпадает с документом позиции\n  "
                                                           "Выполнить его замену в базе данных")) != QMessageBox::Yes)
        return;
    // Read before the position's document is closed, because closing can change which document is
    // current. The steps below must stay with the drawing the user was asked about.
    const QString activePath = currentDocumentFileName();
    // If the position's own drawing is open too, it is saved before it is closed, and a failed
    // save returns with the document still open, so its edits are not lost. Closing it lets the
    // path be opened again at the end with the replacement.
    if (findOpenDocument(path)) {
        if (!saveDrawingForStoring(path))
            return notStored();
        closeDocument(path);
    }
    ctx.storeCurrentPositionDrawing();
    // The replacement gets only a path, so the active drawing must be saved to that file first;
    // otherwise edits still in memory would be missing from what is stored.
    if (!saveDrawingForStoring(activePath))
        return notStored();
    // A refused replacement has said why itself.
    if (!ctx.replacePositionDrawing(ctx.PositionID, activePath))
        return;
    hostPrint(QStringLiteral("Чертеж %1 записан в БД как чертеж позиции «%2».\n")
                  .arg(QDir::toNativeSeparators(activePath), ctx.PositionName));
    // Runs only after a successful replacement: the new drawing is fetched and then opened under
    // the position's path, so work goes on in the position's file and not in the one it was taken
    // from.
    ctx.fetchPositionDrawing(ctx.PositionID);
    openDrawingDocument(path);
}

// The checks run from cheap to costly, and each can end the command before the error layer, the
// blocks or the rows are touched.
void syncDrawingToDatabase()
{
    ProjectContext& ctx = projectContext();
    if (!ctx.checkConnectionAndPosition() || !drawingIsOpenForSync())
        return;
    if (!confirmDocumentOfPosition())
        return;
    DrawingSyncMode mode = DrawingSyncMode::Position;
    if (!askSyncMode(&mode))
        return;
    // The drawing itself: the store says why it refuses a read-only drawing.
    if (mode != DrawingSyncMode::Dwg && !ctx.drawingMayWriteDatabase())
        return;
    // The rows are read before the drawing is touched: a read that failed
    // leaves the error layer, the rows and the stored drawing as they were.
    RowsRead<QMap<ElementFamily, DrawingSyncSets>> read = loadDrawingSyncSets(ctx.PositionID, mode);
    if (!read) {
        hostPrint(syncReadRefusedText(read.why()));
        return;
    }
    // A reference into the read result, not a copy: the walk fills these sets and the deletion
    // step reads them, so the result has to live until the end of the function.
    QMap<ElementFamily, DrawingSyncSets>& sets = *read;
    clearErrorSyncLayer();
    if (!analyseDrawingBlocks(mode, sets))
        return;
    // Drawing mode ends after the write. It may have accepted blocks of other positions, and it
    // deletes no rows. Position and Drawing modes do not store the file here; only Dwg does.
    if (mode == DrawingSyncMode::Position)
        offerRowsWithoutBlocks(sets);
    else if (mode == DrawingSyncMode::Dwg)
        storeDrawingOfPosition();
}
