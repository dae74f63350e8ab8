#include "elements/SyncDbToDrawing.h"

#include "core/HostOutput.h"
#include "core/PositionDocuments.h"
#include "core/ProjectContext.h"
#include "core/RowsRead.h"
#include "core/Sql.h"
#include "core/SqlBinaryArray.h"
#include "elements/AttributeNumber.h"
#include "elements/ElementBlockIndex.h"
#include "elements/ElementBlocks.h"
#include "elements/ElementRecord.h"
#include "elements/HeldElements.h"
#include "core/RowVersion.h"
#include "elements/SyncFindings.h"
#include "elements/SyncErrorMarks.h"
#include "nrxdbgate/NrxDbGate.h"

#include <QDir>
#include <QHash>
#include <QSet>

#include <cmath>

namespace {

QString scopeJoinsAndCondition(int scopeId, int scopeLevel)
{
    QString text = QStringLiteral("left join positions using(position_id) ");
    if (scopeLevel <= 2)
        text += QStringLiteral("left join subobjects using (subobject_id) ");
    if (scopeLevel <= 1)
        text += QStringLiteral("left join objects using (object_id) ");
    if (scopeLevel == 0)
        text += QStringLiteral("left join projects using (project_id) ");
    static const char* const conditions[] = {"where project_id =", "where object_id =", "where subobject_id =",
                                             "where position_id ="};
    return text + QLatin1String(conditions[scopeLevel]) + QString::number(scopeId);
}

bool validScopeLevel(int scopeLevel) { return scopeLevel >= 0 && scopeLevel <= 3; }

// A new record of a kind, copied from one made once per run: the state
// colours are read once, not per row.
class RecordFactory
{
public:
    explicit RecordFactory(QMap<QString, int> stateColors) : m_stateColors(std::move(stateColors)) {}
    ElementRecord make(int kind)
    {
        auto it = m_made.find(kind);
        if (it == m_made.end())
            it = m_made.insert(kind, ElementRecord(kind, m_stateColors));
        return *it;
    }

private:
    QMap<QString, int> m_stateColors;
    QHash<int, ElementRecord> m_made;
};

} // namespace

const QVector<ElementSyncKind>& elementSyncKinds()
{
    static const QVector<ElementSyncKind> kinds = {
        {ElementFamily::DM, QStringLiteral("Обработка деформационных марок\n"), QStringLiteral("dm_elements"),
         QStringLiteral("dm_dynprops"), false,
         {QStringLiteral("dm_def"), QStringLiteral("dm_gl_def"), QStringLiteral("dm_pv_def"), QStringLiteral("dm_t_def")},
         QStringLiteral("\n Имена деформационных марок с ID=%1,не совпадают (Чертеж:%2, БД:%3) Имя будет заменено"),
         QStringLiteral("\n Деформационная марка %2 с ID=%1, не найдена в чертеже. Будет выполнена вставка"), true},
        {ElementFamily::TS, QStringLiteral("Обработка термоскважин \n"), QStringLiteral("ts_elements"),
         QStringLiteral("ts_dynprops"), false, {QStringLiteral("ts_def"), QStringLiteral("tt_def")},
         QStringLiteral("\n Имена термометрических скважин с ID=%1,не совпадают (Чертеж:%2, БД:%3) Имя будет заменено"),
         QStringLiteral("\n Термометрическая скважина с ID=%1, не найдена в чертеже. Будет выполнена вставка"), true},
        {ElementFamily::RP, QStringLiteral("Обработка реперов \n"), QStringLiteral("rp_elements"),
         QStringLiteral("rp_dynprops"), false,
         {QStringLiteral("rp_gl_def"), QStringLiteral("rp_gr_def"), QStringLiteral("rp_st_def"), QStringLiteral("rp_vr_def")},
         QStringLiteral("\n Имена реперов с ID=%1,не совпадают (Чертеж:%2, БД:%3) Имя будет заменено"),
         QStringLiteral("\n Репер с ID=%1, не найдена в чертеже. Будет выполнена вставка"), true},
        {ElementFamily::TSS, QStringLiteral("Обработка точек снегомерной съемки \n"), QStringLiteral("tss_elements"),
         QStringLiteral("tss_dynprops"), false, {QStringLiteral("tss_h_def"), QStringLiteral("tss_p_def")},
         QStringLiteral("\n Имена точек снегомерной съемки с ID=%1,не совпадают (Чертеж:%2, БД:%3) Имя будет заменено"),
         QStringLiteral("\n Точка снегомерной съемки с ID=%1, не найдена в чертеже. Будет выполнена вставка"), true},
        {ElementFamily::GGS, QStringLiteral("Обработка ГГС \n"), QStringLiteral("ggs_elements"),
         QStringLiteral("ggs_dynprops"), false, {QStringLiteral("ggs_def")},
         QStringLiteral("\n Имена гидрогеологических скважин с ID=%1,не совпадают (Чертеж:%2, БД:%3) Имя будет заменено"),
         QStringLiteral("\n Гидрогеологическая скважина с ID=%1, не найдена в чертеже. Будет выполнена вставка"), true},
        {ElementFamily::TSG, QStringLiteral("Обработка СОУ \n"), QStringLiteral("tsg_elements"),
         QStringLiteral("tsg_dynprops"), true,
         {QStringLiteral("tsg_def"), QStringLiteral("tsg_g_def"), QStringLiteral("tsg_vs_def")},
         QStringLiteral("\n Имена ТСГ с ID=%1,не совпадают (Чертеж:%2, БД:%3) Имя будет заменено"),
         QStringLiteral("\n ТСГ с ID=%1, не найден в чертеже. Будет выполнена вставка"), true},
        {ElementFamily::IGS, QStringLiteral("\nОбработка геологических скважин"), QStringLiteral("igs_elements"),
         QStringLiteral("igs_dynprops"), false, {QStringLiteral("skv_def")},
         QStringLiteral("\n Имена инженерно геологических скважин с ID=%1,не совпадают (Чертеж:%2, БД:%3) Имя будет заменено"),
         QStringLiteral("\n Инженерно геологическая скважина %2 с ID=%1, не найдена в чертеже. Будет выполнена вставка"),
         false},
    };
    return kinds;
}

QString buildElementSyncQuery(int scopeId, int scopeLevel, const QString& elementTable, const QString& propsTable)
{
    if (!validScopeLevel(scopeLevel))
        return QString();
    const QString blanks = scopeLevel >= 2 ? QStringLiteral(" ") : QStringLiteral("  ");
    return QStringLiteral("select element_id, type_id, element_name, state_id, position_id, x, y,z, "
                          "h,block_rotation,marker_rotation,scale, props, row_version from ") +
           elementTable + blanks + QStringLiteral("left join ") + propsTable + QStringLiteral(" using (element_id) ") +
           scopeJoinsAndCondition(scopeId, scopeLevel);
}

QString buildTsgSyncQuery(int scopeId, int scopeLevel, const QString& elementTable, const QString& propsTable)
{
    if (!validScopeLevel(scopeLevel))
        return QString();
    const QString blanks = scopeLevel >= 2 ? QStringLiteral(" ") : QStringLiteral("  ");
    const QString he = scopeLevel == 0 ? QStringLiteral("h, e,") : QStringLiteral("h,e,");
    return QStringLiteral("select element_id, type_id, element_name, state_id, position_id, x, y,z, ") + he +
           QStringLiteral("block_rotation,marker_rotation,scale, props, row_version from ") + elementTable + blanks +
           QStringLiteral("join ") + propsTable + QStringLiteral(" using (element_id) ") +
           scopeJoinsAndCondition(scopeId, scopeLevel);
}

namespace {

// What one run keeps from family to family: the element blocks the drawing had when it began
// (with those the run adds), the definitions and layers it inserts with, the records it copies.
struct DrawingRun {
    DrawingRun(const QStringList& blockDefs, QMap<QString, int> stateColors)
        : blocks(blockDefs, QStringLiteral("element_id")), held(HeldElements::of()), records(std::move(stateColors))
    {
    }
    ElementBlockIndex blocks;
    // The rows the drawing holds blocks of: those it draws now join them.
    HeldElements held;
    ElementBlockInserter inserter;
    ElementBlockUpdater updater;
    RecordFactory records;
    // What the run wrote to the drawing, for its last line.
    int inserted = 0, updated = 0, replaced = 0, erased = 0;
    // What its circles mark, for the line after it.
    SyncCircles circles;

    // The element kind of a row's type id, -1 for one without a block; a position has a few types.
    int kindOfType(const QString& typeId)
    {
        auto it = kinds.constFind(typeId);
        if (it == kinds.constEnd()) {
            const int kind = kindIndexOfBlockDefName(blockDefNameOfCode(typeId));
            it = kinds.insert(typeId, kindBlockDefName(kind).isEmpty() ? -1 : kind);
        }
        return *it;
    }
    QHash<QString, int> kinds;

    // ElementRecord::parseDynProps on a record fresh from records: the marks of a position mostly
    // carry the same text, which is then read once and its values shared.
    void parseDynProps(ElementRecord& record, int kind, const QString& text)
    {
        if (kind != parsedKind || text != parsedText) {
            record.parseDynProps(text);
            parsedKind = kind;
            parsedText = text;
            parsed = record.dynProperties;
            return;
        }
        record.dynProperties = parsed;
    }
    int parsedKind = -1;
    QString parsedText;
    QMap<QString, QString> parsed;
};

// A block the run drew goes into the index only for the families that follow: a family finds
// the blocks the drawing held when its turn began (a row read twice is drawn twice), and its
// own definitions are no other family's.
void noteBlockForLaterFamilies(DrawingRun& run, const ElementSyncKind& kind, const ElementRecord& record,
                               const NcDbObjectId& made)
{
    if (!kind.blockDefs.contains(record.blockName))
        run.blocks.add(record.blockName, record.attributes.value(QStringLiteral("element_id")), made);
}

// The highest row version drawn (-1 when none); the refusal when the rows could not be read.
RowsRead<qint64> syncRows(const ElementSyncKind& kind, const QString& query, SyncFindings& findings, DrawingRun& run)
{
    ProjectContext& ctx = projectContext();
    const sql::Result r = sql::exec(ctx.connection(), query);
    if (!r.tuplesOk())
        return RowsRead<qint64>::refusedBy(ctx.connection(), r);
    qint64 newest = -1;
    const QString elementIdTag = QStringLiteral("element_id");
    const ElementBlockIndex& blocks = run.blocks;
    const ErrorCircleRun circles;
    const int extra = kind.tsgColumns ? 1 : 0;
    const bool notFoundNamesMark = kind.notFoundText.contains(QLatin1String("%2"));
    for (int row = 0; row < r.rows(); ++row) {
        const int id = r.toInt(row, 0, 0);
        const QString idText = QString::number(id);
        const QString typeId = r.text(row, 1);
        const QString name = r.text(row, 2);
        const double x = r.toDouble(row, 5), y = r.toDouble(row, 6), z = r.toDouble(row, 7);
        const NcGePoint3d point(x, y, z);

        const int dbKind = run.kindOfType(typeId);
        if (dbKind < 0) {
            // Such a record has no block to draw: it must not replace one.
            findings.report(QStringLiteral("неизвестный тип элемента, пропущены"),
                            QStringLiteral("\n Неизвестный тип элемента '%1' с ID=%2. Элемент пропущен").arg(typeId, idText));
            markErrorCircle(point, 10);
            ++run.circles.unknownType;
            continue;
        }
        ElementRecord record = run.records.make(dbKind);
        record.setAttribute(elementIdTag, idText);
        record.setAttribute(QStringLiteral("name"), name);
        // A number not stored (NULL) is no 0 in its attribute.
        const auto shown = [&r, row](int column) { return attributeNumberText(r.toDouble(row, column, NAN), 2); };
        if (kind.family == ElementFamily::RP)
            record.setAttribute(QStringLiteral("rp_z"), shown(7));
        if (kind.family == ElementFamily::TSG) {
            record.setAttribute(QStringLiteral("h"), shown(8));
            record.setAttribute(QStringLiteral("de"), shown(9));
            record.setAttribute(QStringLiteral("z"), shown(7));
        }
        record.x = x;
        record.y = y;
        record.z = z;
        record.blockRotation = r.toDouble(row, 9 + extra);
        record.scale = r.toDouble(row, 11 + extra);
        const QString props = r.text(row, 12 + extra);
        if (kind.parseEmptyProps || !props.isEmpty())
            run.parseDynProps(record, dbKind, props);
        record.setState(r.text(row, 3));
        bool versioned = false;
        record.rowVersion = r.text(row, 13 + extra).toLongLong(&versioned);
        if (!versioned)
            record.rowVersion = -1;
        newest = std::max(newest, record.rowVersion);

        const NcDbObjectId found = blocks.find(kind.blockDefs, idText);
        NcDbObjectId made;
        if (found.isNull()) {
            findings.report(QStringLiteral("не найдены в чертеже, вставлены"), kind.notFoundText, idText,
                            notFoundNamesMark ? &name : nullptr);
            // Every block brought from the database is marked, so that the user sees what the
            // sync changed; the place of one that could not be inserted is marked too.
            if (run.inserter.insert(record, &made)) {
                noteBlockForLaterFamilies(run, kind, record, made);
                run.held.add(kind.elementTable, id);
                ++run.inserted;
                ++run.circles.inserted;
            } else {
                ++run.circles.notInserted;
            }
            markErrorCircle(point, 10);
            continue;
        }
        // Its kind, definition and name are all the sync asks of the block before updating it:
        // the update tells itself whether the block changed.
        const ElementRecord drawn = ElementRecord::identityFromBlockReference(found);
        if (drawn.kind == record.kind) {
            const QString drawnName = drawn.attributes.value(QStringLiteral("name"));
            const QString dbName = record.attributes.value(QStringLiteral("name"));
            if (drawnName != dbName) {
                findings.report(QStringLiteral("имена не совпадают, заменены"), kind.namesDifferText.arg(idText, drawnName, dbName));
                markErrorCircle(point, 10);
                ++run.circles.renamed;
            }
            // Counted when the block changed: a drawing already like the
            // database is not said to be updated.
            if (run.updater.update(found, record) == BlockUpdate::Changed)
                ++run.updated;
            run.held.add(kind.elementTable, id);
        } else {
            findings.report(QStringLiteral("определения блоков не совпадают, заменены"),
                            QStringLiteral("\n Определения блоков с ID=%1,не совпадают (Чертеж:%2, БД:%3) Будет выполнена замена.")
                                .arg(idText, drawn.blockName, record.blockName));
            markErrorCircle(point, 10);
            markErrorCircle(point, 9);
            ++run.circles.replaced;
            if (run.inserter.replace(found, record, &made)) {
                noteBlockForLaterFamilies(run, kind, record, made);
                run.held.add(kind.elementTable, id);
                ++run.replaced;
            }
        }
    }
    return newest;
}

// Whether the working drawing is one of the current project's (its "project" property).
bool drawingOfCurrentProject()
{
    const QString project = documentCustomProperty(ncDocManagerPtr()->curDocument(), QStringLiteral("project"));
    return !project.isEmpty() && project == projectContext().ProjectName;
}

// The blocks of the family whose rows are no longer in the database (deleted by another user
// since the drawing got them). Left in the drawing they would show an element that is not there,
// and two marks of one name once another element takes the name: they are erased and named.
// A block the drawing cannot show it got from this database (a drawing of another project, a
// block copied in) is only marked and named.
RowsRead<ReadDone> removeBlocksOfDeletedRows(const ElementSyncKind& kind, SyncFindings& findings, DrawingRun& run)
{
    const auto blocks = run.blocks.blocksOf(kind.blockDefs);
    // The ids go in binary and only those without a row come back: the blocks of a position of
    // 100,000 marks, nearly all of them with their rows, are then neither parsed by the server as
    // texts nor sent back to be read.
    sql::BinaryArray ids(sql::BinaryArray::Integer, int(blocks.size()));
    bool anyId = false;
    for (const auto& block : blocks) {
        bool numeric = false;
        const int id = block.first.toInt(&numeric);
        if (numeric) {
            ids.add(qint32(id));
            anyId = true;
        }
    }
    if (!anyId)
        return ReadDone();
    PGconn* conn = projectContext().connection();
    const sql::Result r = sql::execParams(
        conn,
        QStringLiteral("SELECT d.element_id FROM unnest($1::integer[]) AS d(element_id) "
                       "WHERE NOT EXISTS (SELECT 1 FROM %1 e WHERE e.element_id = d.element_id)")
            .arg(sql::identifier(conn, kind.elementTable)),
        {ids.bytes()});
    if (!r.tuplesOk())
        return RowsRead<ReadDone>::refusedBy(conn, r);   // what cannot be read is not taken for deleted
    if (r.rows() == 0)
        return ReadDone();
    QSet<int> missing;
    for (int i = 0; i < r.rows(); ++i)
        missing.insert(r.toInt(i, 0));
    const bool ofProject = drawingOfCurrentProject();
    for (const auto& block : blocks) {
        bool numeric = false;
        const int id = block.first.toInt(&numeric);
        if (!numeric || !missing.contains(id))
            continue;
        const ElementRecord drawn = ElementRecord::fromBlockReference(block.second, QMap<QString, int>());
        const QString name = drawn.attributes.value(QStringLiteral("name"));
        const NcGePoint3d point = drawn.insertionPoint();
        if (!run.held.has(kind.elementTable, id) && !ofProject) {
            findings.report(QStringLiteral("нет в базе данных, блоки оставлены"),
                            QStringLiteral("\n Элемента %1 с ID=%2 нет в базе данных. Блок оставлен в чертеже и отмечен")
                                .arg(name, block.first));
            markNotInDatabase(point);
            ++run.circles.kept;
            continue;
        }
        {
            NcDbObjectPointer<NcDbBlockReference> ref(block.second, NcDb::kForWrite);
            if (!ref || ref->erase() != Nc::eOk)
                continue;
        }
        run.held.remove(kind.elementTable, id);
        ++run.erased;
        findings.report(QStringLiteral("удалены из базы данных, блоки удалены"),
                        QStringLiteral("\n Элемент %1 с ID=%2 удален из базы данных другим пользователем. Его блок "
                                       "удален из чертежа").arg(name, block.first));
        markErrorCircle(point, 10);
        ++run.circles.erased;
    }
    return ReadDone();
}

// What a run whose read failed says: why, and what it did to the drawing before (never counts
// of a run that looks finished).
QString syncStoppedText(const QString& why, const DrawingRun& run, const ElementSyncKind& stoppedAt)
{
    const QString reason = QStringLiteral("\nЭлементы не прочитаны из базы данных: %1.\n").arg(why);
    if (run.inserted + run.updated + run.replaced + run.erased == 0)
        return reason + QStringLiteral("Чертеж не обновлен из БД: блоки элементов не изменены.\n");
    return reason + QStringLiteral("Чертеж обновлен из БД не полностью: до остановки блоков вставлено %1, обновлено %2, "
                                   "заменено %3, удалено %4; не обработаны: %5 и следующие.\n")
                        .arg(run.inserted)
                        .arg(run.updated)
                        .arg(run.replaced)
                        .arg(run.erased)
                        .arg(stoppedAt.elementTable);
}

} // namespace

void syncDbToDrawing(int scopeId, int scopeLevel, ElementSyncFlags flags)
{
    hostPrint(QStringLiteral("Инициализация слоев КВЗ\n"));
    ensureElementLayers();
    if (!projectContext().checkConnectionOr(QStringLiteral("Не установлено соединение с базой данных\n")))
        return;
    hostPrint(QStringLiteral("Инициализация блоков КВЗ\n"));
    ensureElementBlockDefs();
    SyncFindings findings;
    qint64 newest = -1;
    // The drawing is walked once for the blocks of every family: the families' definitions differ,
    // and what the run adds goes into the index.
    QStringList blockDefs;
    for (const ElementSyncKind& kind : elementSyncKinds())
        if (flags & familyFlag(kind.family))
            blockDefs += kind.blockDefs;
    // The blocks take their colour from their state: without the states' colours no block is drawn anew.
    const RowsRead<QMap<QString, int>> stateColors = ElementRecord::readStateColors();
    if (!stateColors) {
        hostPrint(QStringLiteral("\nСостояния элементов не прочитаны из базы данных: %1.\n"
                                 "Чертеж не обновлен из БД: блоки элементов не изменены.\n")
                      .arg(stateColors.why()));
        return;
    }
    DrawingRun run(blockDefs, *stateColors);
    for (const ElementSyncKind& kind : elementSyncKinds()) {
        if (!(flags & familyFlag(kind.family)))
            continue;
        hostPrint(kind.header);
        const QString query = kind.tsgColumns
                                  ? buildTsgSyncQuery(scopeId, scopeLevel, kind.elementTable, kind.propsTable)
                                  : buildElementSyncQuery(scopeId, scopeLevel, kind.elementTable, kind.propsTable);
        const RowsRead<ReadDone> checked = removeBlocksOfDeletedRows(kind, findings, run);
        const RowsRead<qint64> drawn = checked ? syncRows(kind, query, findings, run) : checked.refusal();
        if (!drawn) {
            // The families after it are not read either: the run says what it did and stops.
            findings.summarise();
            findings.finish(QDir(projectContext().drawingFolder()).filePath(QStringLiteral("velka_sync_db_dwg.txt")));
            run.held.save();
            hostPrint(syncStoppedText(drawn.why(), run, kind));
            return;
        }
        newest = std::max(newest, *drawn);
        findings.summarise();
    }
    findings.finish(QDir(projectContext().drawingFolder()).filePath(QStringLiteral("velka_sync_db_dwg.txt")));
    run.held.save();
    const QString circles = syncCirclesText(run.circles);
    hostPrint(QStringLiteral("\nЧертеж обновлен из БД: блоков вставлено %1, обновлено %2, заменено %3, удалено %4.")
                  .arg(run.inserted)
                  .arg(run.updated)
                  .arg(run.replaced)
                  .arg(run.erased)
              + (circles.isEmpty() ? QString() : QStringLiteral("\n") + circles) + QStringLiteral("\n"));
    // Every row of the position is in the drawing now, at most this new.
    if (flags == SyncAllFamilies && newest > drawingRowsVersion(ncDocManagerPtr()->curDocument()))
        setDrawingRowsVersion(ncDocManagerPtr()->curDocument(), newest);
}

QString syncCirclesText(const SyncCircles& circles)
{
    QStringList marks;
    if (circles.inserted + circles.notInserted > 0) {
        QString inserted = QStringLiteral("радиус 10 — элементы, которых не было в чертеже: блоков вставлено %1")
                               .arg(circles.inserted);
        if (circles.notInserted > 0)
            inserted += QStringLiteral(", не удалось вставить %1").arg(circles.notInserted);
        marks << inserted;
    }
    if (circles.renamed > 0)
        marks << QStringLiteral("радиус 10 — блоки с другим именем, имя заменено: %1").arg(circles.renamed);
    if (circles.replaced > 0)
        marks << QStringLiteral("радиусы 10 и 9 — блоки другого определения, заменены: %1").arg(circles.replaced);
    if (circles.unknownType > 0)
        marks << QStringLiteral("радиус 10 — элементы неизвестного типа, пропущены: %1").arg(circles.unknownType);
    if (circles.erased > 0)
        marks << QStringLiteral("радиус 10 — блоки элементов, удаленных из базы данных, удалены: %1").arg(circles.erased);
    if (circles.kept > 0)
        marks << QStringLiteral("крест 5 — блоки элементов, которых нет в базе данных, оставлены: %1").arg(circles.kept);
    if (marks.isEmpty())
        return QString();
    return QStringLiteral("Отметки на слое VELKA_ERROR_SYNC: ") + marks.join(QStringLiteral("; ")) + QLatin1Char('.');
}

bool drawingIsOpenForSync()
{
    if (ncdbHostApplicationServices()->workingDatabase())
        return true;
    hostPrint(QStringLiteral("\n Отсутствует открытый чертеж."));
    return false;
}

void cmdSyncDbToDrawing()
{
    ProjectContext& ctx = projectContext();
    if (!ctx.checkConnectionAndPosition())
        return;
    if (!drawingIsOpenForSync())
        return;
    ensureErrorSyncLayer();
    clearErrorSyncLayer();
    syncDbToDrawing(ctx.currentPositionId(), 3, SyncAllFamilies);
}
