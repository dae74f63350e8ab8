/*
 * Inserts elements at picked points: it checks that the drawing and block are ready, asks for
 * cyclic or single mode, then for each point finds a free name, writes the database rows, commits,
 * and only then draws the block. InsertionFamily holds the prompts, default height and switches,
 * while the kind number selects the table and block. Both modes meet in writeInsertedElement,
 * which holds the name lock, and placeWrittenElement, which reports a failed write or deletes the
 * row when no block can be made.
 */
#include "elements/ElementInsertion.h"

#include "core/HostOutput.h"
#include "core/KeywordPrompt.h"
#include "core/NameLimits.h"
#include "core/PositionDocuments.h"
#include "core/Sql.h"
#include "elements/AttributeNumber.h"
#include "elements/ElementBlockIndex.h"
#include "elements/ElementBlocks.h"
#include "elements/ElementEnumerator.h"
#include "elements/ElementKinds.h"
#include "elements/ElementRecord.h"
#include "elements/ElementStatements.h"
#include "elements/HeldElements.h"
#include "elements/InsertionNames.h"
#include "nrxdbgate/NrxDbGate.h"
#include "nrxhostgate/edprompts.h"

namespace {

const QString kPlaceholderId = QStringLiteral("1001");
const QString kPointPrompt = QStringLiteral("Точка вставки:");

QString heightText(double h) { return QString::number(h, 'g', 2); }

std::wstring wide(const QString& text) { return text.toStdWString(); }

} // namespace

// h changes only on a typed number. Enter (RTNONE) keeps the default and counts as an answer,
// while a cancel returns false and the caller stops before anything is written.
bool askInsertionHeight(const QString& prompt, double& h)
{
    ads_real value = h;
    const int status = ncedGetReal(wide(prompt + heightText(h) + QLatin1Char('>')).c_str(), &value);
    if (status == RTNORM)
        h = value;
    return status == RTNORM || status == RTNONE;
}

bool askInsertionName(const QString& prompt, QString* name)
{
    // A name longer than a block label, a report cell or a file name carries is asked again.
    for (;;) {
        wchar_t typed[NCED_MAX_INPUT] = {0};
        // The leading 0 lets a space end the input as Enter does, so a typed name holds no spaces.
        if (ncedGetString(0, wide(prompt).c_str(), typed) != RTNORM)
            return false;
        *name = QString::fromWCharArray(typed);
        if (name->size() <= kNameLimit)
            return true;
        hostPrint(QStringLiteral("\n Имя не принято: %1 (в нем %2), введите другое\n")
                      .arg(tooLongText(QStringLiteral("имя элемента")))
                      .arg(name->size()));
    }
}

namespace {

// A picked point in world coordinates; the picked one when the conversion fails.
NcGePoint3d toWorld(const ads_point picked)
{
    ads_point world = {picked[X], picked[Y], picked[Z]};
    if (ncdbUcs2Wcs(picked, world, 0) != RTNORM)
        return NcGePoint3d(picked[X], picked[Y], picked[Z]);
    return NcGePoint3d(world[X], world[Y], world[Z]);
}

} // namespace

bool askInsertionPoint(NcGePoint3d& point)
{
    ads_point picked = {0, 0, 0};
    if (ncedGetPoint(nullptr, wide(kPointPrompt).c_str(), picked) != RTNORM)
        return false;
    point = toWorld(picked);
    hostPrint(QString::asprintf("X:%f  Y:%f  Z:%f \n", point.x, point.y, point.z));
    return true;
}

namespace {

// Drops an element row again (its props row goes with it).
void deleteElementRow(int kind, int id)
{
    const QString table = elementsql::elementTable(kind);
    if (!table.isEmpty())
        sql::execParams(projectContext().connection(),
                        QStringLiteral("DELETE FROM %1 WHERE element_id = $1").arg(table), {id});
}

} // namespace

// The id starts as a placeholder, since the element has no row yet. The name may be empty, as
// insertElement passes it, because writeInsertedElement chooses the free name later.
ElementRecord newInsertedRecord(int kind, const NcGePoint3d& point, const QString& name, bool withBlockScale)
{
    // A new element is drawn in its block's colour with the state "exist":
    // the states' colours are not needed, nor read.
    ElementRecord record(kind, QMap<QString, int>());
    record.x = point.x;
    record.y = point.y;
    record.z = point.z;
    if (withBlockScale)
        record.scale = projectContext().blockScale();
    record.attributes.insert(QStringLiteral("name"), name);
    record.attributes.insert(QStringLiteral("element_id"), kPlaceholderId);
    return record;
}

// An id of -1 means nothing was stored, so nothing is drawn and the error is shown under the
// record's name, which must be set by then. If the block cannot be inserted, the row is deleted
// again.
void placeWrittenElement(ElementRecord& record, int id, const QString& error)
{
    if (id == -1) {
        hostPrint(QStringLiteral("\n Элемент %1 не записан в базу данных: %2\n")
                      .arg(record.attributes.value(QStringLiteral("name")), error.trimmed()));
        return;
    }
    if (!insertElementBlock(record)) {
        deleteElementRow(record.kind, id);
        return;
    }
    // The drawing inserted it: erased from it later, it is offered for deletion.
    noteHeldElement(elementsql::elementTable(record.kind), id);
}

// Gathers names across the blocks of all kinds stored in the same element table, not just this
// kind. A kind without a table gives an empty set, as the loop then never runs.
QSet<QString> insertionDrawingNames(int kind)
{
    const QString table = kindElementTable(kind);
    QStringList defs;
    for (int k = 0; k < ElementKindCount && !table.isEmpty(); ++k)
        if (kindElementTable(k) == table && !kindBlockDefName(k).isEmpty())
            defs << kindBlockDefName(k);
    QSet<QString> names;
    if (defs.isEmpty())
        return names;
    for (const auto& block : ElementBlockIndex(defs, QStringLiteral("name")).blocksOf(defs))
        names.insert(block.first);
    return names;
}

// The order matters: lock the names, pick a free one, write, commit, then draw. Failures up to the
// commit reach placeWrittenElement with id -1, so no block appears without a stored row.
void writeInsertedElement(ElementRecord& record, const InsertionName& source,
                          const std::function<int(ElementRecord&, QString*)>& write, QSet<QString>& shown)
{
    ProjectContext& ctx = projectContext();
    InsertionNameLock names(ctx.connection(), record.kind, ctx.currentPositionId());
    const QString wanted = source.enumerator ? formatElementName(*source.enumerator) : source.typed;
    // A name the drawing shows is held without asking; the server is asked about the others alone.
    const HeldNames held = [&names, &shown](const QStringList& candidates, QSet<QString>* taken) {
        // With candidates A1, A2 and A3 and A2 already shown, A2 goes into taken at once and only
        // A1 and A3 are passed to heldAmong.
        QStringList asked;
        for (const QString& candidate : candidates) {
            if (shown.contains(candidate))
                taken->insert(candidate);
            else
                asked << candidate;
        }
        return names.heldAmong(asked, taken);
    };
    // Without the lock, or when the server would not tell which names it holds, nothing is written.
    const std::optional<QString> free = !names.ok() ? std::nullopt
                                        : source.enumerator ? takeFreeName(*source.enumerator, held)
                                                            : freeTypedName(source.typed, held);
    if (!free) {
        record.attributes.insert(QStringLiteral("name"), wanted);
        placeWrittenElement(record, -1, names.error());
        return;
    }
    const QString name = *free;
    if (name != wanted)
        hostPrint(QStringLiteral("\n Имя %1 уже есть в позиции, элементу дано имя %2\n").arg(wanted, name));
    if (source.enumerator)
        hostPrint(name + QStringLiteral(" \n"));
    record.attributes.insert(QStringLiteral("name"), name);

    QString error;
    int id = write(record, &error);
    // The write counts only once committed. If the commit fails, the id becomes -1 and the
    // placeholder is restored, so the record does not carry the id of a row that was not kept.
    if (id != -1 && !names.commit()) {
        error = names.error();
        id = -1;
        record.attributes.insert(QStringLiteral("element_id"), kPlaceholderId);
    }
    placeWrittenElement(record, id, error);
    if (id != -1)
        shown.insert(name);
}

namespace {

// One element: its record, its rows, its block. Nothing reaches the drawing
// unless its rows were written, so the two always agree.
void insertElement(const InsertionFamily& family, int kind, const NcGePoint3d& point, const InsertionName& name,
                   double h, bool withRpZ, QSet<QString>& shown)
{
    ElementRecord record = newInsertedRecord(kind, point, QString(), family.usesBlockScale);
    if (withRpZ)
        record.attributes.insert(QStringLiteral("rp_z"), attributeNumberText(point.z, 2));
    writeInsertedElement(
        record, name, [h](ElementRecord& r, QString* error) { return r.insertIntoDb(h, error); }, shown);
}

// h is a copy, so the height answered once serves every point of this run and leaves the family's
// default untouched.
void cyclicMode(const InsertionFamily& family, int kind, double h)
{
    if (family.asksHeight && !askInsertionHeight(family.cyclicHeightPrompt, h))
        return;
    hostPrint(QStringLiteral("\n Выполняем циклическую вставку"));
    // The drawing's names are read once for the whole run, not once a click: between the clicks
    // only the run itself adds blocks, and it adds their names.
    QSet<QString> shown = insertionDrawingNames(kind);
    NcGePoint3d point;
    // The run ends at the first prompt not answered with a point. The enumerator goes in by
    // pointer so that the name is chosen under the lock at each click, not beforehand.
    while (askInsertionPoint(point))
        insertElement(family, kind, point, InsertionName{&projectContext().enumerator(family.enumerator), QString()}, h,
                      family.writesRpZ, shown);
}

// Asks in the order point, name, height; cancelling any of these prompts ends the command before a
// row or block is made.
void singleMode(const InsertionFamily& family, int kind, double h)
{
    hostPrint(QStringLiteral("\n Работаем поштучно"));
    NcGePoint3d point;
    if (!askInsertionPoint(point))
        return;
    EnumeratorSettings& enumerator = projectContext().enumerator(family.enumerator);
    QString name;
    if (!askInsertionName(family.namePrompt + formatElementName(enumerator) + QLatin1Char('>'), &name))
        return;
    // Enter accepts the suggestion: with prefix "M-", counter 7 and trailing 3 the name is "M-007"
    // and the counter becomes 8.
    if (name.isEmpty())
        name = takeElementName(enumerator);
    if (family.asksHeight && !askInsertionHeight(family.singleHeightPrompt, h))
        return;
    QSet<QString> shown = insertionDrawingNames(kind);
    // A null enumerator makes writeInsertedElement treat the name as typed and look for a free one
    // through freeTypedName, even when it came from the counter.
    insertElement(family, kind, point, InsertionName{nullptr, name}, h, false, shown);
}

} // namespace

// The prompts end in "<" because the asking code appends the default and ">": 1.0 gives "Высота
// марки <1>". The static is built on the first call and outlives every command that holds the
// reference.
const InsertionFamily& InsertionFamily::dm()
{
    static const InsertionFamily f{ProjectContext::DM, true, 1.0, QStringLiteral("Высота марки по умолчанию <"),
                                   QStringLiteral("Имя деформационной марки <"), QStringLiteral("Высота марки <"), true, false};
    return f;
}

const InsertionFamily& InsertionFamily::ts()
{
    static const InsertionFamily f{ProjectContext::TS, true, 1.0, QStringLiteral("Высота устья термоскважины по умолчанию <"),
                                   QStringLiteral("Имя термометрической скважины <"),
                                   QStringLiteral("Высота устья термоскважины <"), false, false};
    return f;
}

const InsertionFamily& InsertionFamily::tss()
{
    static const InsertionFamily f{ProjectContext::TSS, true, 1.0, QStringLiteral("Высота марки по умолчанию <"),
                                   QStringLiteral("Имя точки снегомерной съемк <"),
                                   QStringLiteral("Высота точки снегомерной съемки <"), true, false};
    return f;
}

const InsertionFamily& InsertionFamily::ggs()
{
    static const InsertionFamily f{ProjectContext::GGS, true, 1.0, QStringLiteral("Высота ГГС по умолчанию <"),
                                   QStringLiteral("Имя гидрогеологической скважины <"), QStringLiteral("Высота ГГС <"), true, false};
    return f;
}

// Both closing flags are on: besides using the block scale, cyclic insertion writes the point's Z
// into rp_z.
const InsertionFamily& InsertionFamily::rp()
{
    static const InsertionFamily f{ProjectContext::RP, true, 1.0, QStringLiteral("Высота репера по умолчанию <"),
                                   QStringLiteral("Имя репера <"), QStringLiteral("Высота репера <"), true, true};
    return f;
}

// No height is asked, so both height prompts stay empty and 0.0 goes to the write.
const InsertionFamily& InsertionFamily::igs()
{
    static const InsertionFamily f{ProjectContext::IGS, false, 0.0, QString(), QStringLiteral("Имя скважины <"), QString(), true, false};
    return f;
}

namespace {

// The drawing the elements go into: the working one, which must be the
// current position's drawing when the position has one.
bool positionDrawingIsCurrent()
{
    NcDbDatabase* working = ncdbHostApplicationServices()->workingDatabase();
    if (!working) {
        hostPrint(QStringLiteral("\n Отсутствует открытый чертеж."));
        return false;
    }
    const QString path = projectContext().PositionDrawingPath;
    if (path.isEmpty())
        return true;
    const NcApDocument* doc = findOpenDocument(path);
    // Being open is not enough: blocks go into the working database, so the position's drawing
    // must also be the current one.
    if (!doc || doc->database() != working) {
        hostPrint(QStringLiteral("\n Чертеж текущей позиции не открыт: %1").arg(path));
        return false;
    }
    return true;
}

} // namespace

bool insertionTargetReady(int kind)
{
    // Without the position's drawing, or without the kind's block, no element
    // could reach the drawing: write none to the database either.
    if (!positionDrawingIsCurrent())
        return false;
    // Must precede the lookup, which would otherwise miss definitions not yet loaded. Its result
    // is not needed, because the block table check below decides.
    ensureElementBlockDefs();
    NcDbBlockTable* table = nullptr;
    bool hasBlock = false;
    if (ncdbHostApplicationServices()->workingDatabase()->getBlockTable(table, NcDb::kForRead) == Nc::eOk) {
        hasBlock = table->has(wide(kindBlockDefName(kind)).c_str());
        table->close();
    }
    if (!hasBlock) {
        hostPrint(QStringLiteral("\n Block %1 not found in current AcDbDatabase\n").arg(kindBlockDefName(kind)));
        return false;
    }
    return true;
}

QString askInsertionMode()
{
    // Keywords before the underscore are the local ones, those after it are what comes back, so
    // insertElementsCyclic compares with "Yes" and "No" in either language.
    return askKeyword(QStringLiteral("Да Нет _ Yes No"), QStringLiteral("Выполнять циклическую вставку [Да/Нет] <Да>"));
}

void insertElementsCyclic(const InsertionFamily& family, int kind)
{
    if (!insertionTargetReady(kind))
        return;
    const QString answer = askInsertionMode();
    if (answer == QLatin1String("Yes"))
        cyclicMode(family, kind, family.defaultHeight);
    else if (answer == QLatin1String("No"))
        singleMode(family, kind, family.defaultHeight);
}

void insertElementsCommand(const InsertionFamily& family, int kind)
{
    // An id of -1 stands for no position; names are locked per position, so one must be set before
    // any prompt.
    if (projectContext().currentPositionId() == -1) {
        hostPrint(QStringLiteral("\n Не установлена рабочая позиция в проекте"));
        return;
    }
    insertElementsCyclic(family, kind);
}
