/*
 * Moves one picked element to a typed number, shifts its neighbours, and carries the changed names
 * to the database and then to the drawing. The command reads the position's rows and the
 * model-space blocks of the same element table into two lists and goes on only if they agree in
 * count and names. The new numbers and names are worked out in memory and checked for gaps and
 * repeats before anything is written. Both lists are sorted by element id, so that one index means
 * the same element in each; the writing step relies on that pairing.
 */
#include "elements/ElementRenumbering.h"

#include "core/HostOutput.h"
#include "core/ProjectContext.h"
#include "core/ServerRefusal.h"
#include "core/Sql.h"
#include "elements/ElementBlocks.h"
#include "elements/ElementKinds.h"
#include "elements/ElementRecord.h"
#include "elements/ModelSpaceElements.h"
#include "elements/SqlTransaction.h"
#include "elements/SyncDbToDrawing.h"
#include "nrxdbgate/NrxDbGate.h"
#include "nrxhostgate/edprompts.h"

#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <vector>

namespace {

// Serves both item types, which share the member elementId. The sort is stable, so items with
// equal ids, such as several blocks listed with id 0, keep the order they were read in.
template <class Item>
void sortById(QVector<Item>& items)
{
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.elementId < b.elementId; });
}

QString blockDefinitionName(const NcDbObjectId& definitionId)
{
    NcDbObjectPointer<NcDbBlockTableRecord> def(definitionId, NcDb::kForRead);
    return def ? QString::fromStdWString(def->getName()) : QString();
}

// A block whose "element_id" holds no integer is still listed, under id 0, so it counts when the
// command compares the number of blocks with the number of rows.
int attributeIdOrZero(const ElementRecord& record)
{
    int id = 0;
    return record.elementId(&id) ? id : 0;
}

// The elements one list holds and the other does not, by id, named.
QString unmatchedNames(const QVector<RenumberDbItem>& rows, const QVector<RenumberBlockItem>& blocks)
{
    // Ids are compared as sets, so repeats within one list do not show: with one row 7 and two
    // blocks 7 the text is empty although the counts differ.
    QSet<int> rowIds, blockIds;
    for (const RenumberDbItem& row : rows)
        rowIds.insert(row.elementId);
    for (const RenumberBlockItem& block : blocks)
        blockIds.insert(block.elementId);
    QStringList notDrawn, notStored;
    for (const RenumberDbItem& row : rows)
        if (!blockIds.contains(row.elementId))
            notDrawn << row.name;
    for (const RenumberBlockItem& block : blocks)
        if (!rowIds.contains(block.elementId))
            notStored << block.name;
    QString text;
    if (!notDrawn.isEmpty())
        text += QStringLiteral(" Нет в чертеже: %1.").arg(notDrawn.join(QStringLiteral(", ")));
    if (!notStored.isEmpty())
        text += QStringLiteral(" Нет в БД: %1.").arg(notStored.join(QStringLiteral(", ")));
    return text;
}

} // namespace

bool splitElementName(const QString& name, QString* prefix, int* number, int* digits)
{
    // The lazy prefix leaves the whole run of trailing digits to the second group: "ДМ.005" gives
    // "ДМ.", number 5 and 3 digits. A greedy prefix would take "ДМ.00" and leave a single digit.
    static const QRegularExpression pattern(QStringLiteral("^(.*?)(\\d+)$"));
    const QRegularExpressionMatch m = pattern.match(name);
    if (!m.hasMatch())
        return false;
    bool ok = false;
    // Digits that do not fit an int, as in "A99999999999", make the name count as one without a
    // number. The outputs are assigned after this check, so a failed split leaves them untouched.
    const int n = m.captured(2).toInt(&ok);
    if (!ok)
        return false;
    *prefix = m.captured(1);
    *number = n;
    if (digits)
        *digits = m.capturedLength(2);
    return true;
}

int ElementRenumbering::pickElementBlock(QString& blockName)
{
    // The two results are read separately: an empty name means nothing usable was picked, while a
    // name with id 0 means a block that carries no element id. Clearing the name first makes the
    // early returns below report the former.
    blockName.clear();
    ads_name entity = {0, 0};
    ads_point picked = {0, 0, 0};
    if (ncedEntSel(L"\nВыберите блок для перенумерования: ", entity, picked) != RTNORM)
        return 0;
    NcDbObjectId id;
    if (ncdbGetObjectId(id, entity) != Nc::eOk)
        return 0;
    NcDbObjectPointer<NcDbBlockReference> ref(id, NcDb::kForRead);
    if (!ref) {
        // The message is for an object of another class; a block that fails to open for a
        // different reason ends the pick without one.
        if (ref.openStatus() == Nc::eNotThatKindOfClass)
            hostPrint(QStringLiteral("\nВыбранный объект не является блоком."));
        return 0;
    }
    const NcDbDynBlockReference dyn(id);
    if (dyn.isDynamicBlock()) {
        // The name of the original definition is taken, not that of the anonymous copy a changed
        // dynamic block may refer to, because the kind is looked up by this name.
        blockName = blockDefinitionName(dyn.dynamicBlockTableRecord());
        if (!blockName.isEmpty())
            hostPrint(QStringLiteral("\nВыбран динамический блок: \"%1\"").arg(blockName));
    } else {
        blockName = blockDefinitionName(ref->blockTableRecord());
        hostPrint(QStringLiteral("\nВыбран статический блок:: \"%1\"").arg(blockName));
    }
    QString idText;
    for (const NcDbObjectId& attributeId : ref->attributeIds()) {
        NcDbObjectPointer<NcDbAttribute> attribute(attributeId, NcDb::kForRead);
        if (!attribute)
            continue;
        const QString tag = QString::fromStdWString(attribute->tag());
        const QString text = QString::fromStdWString(attribute->textString());
        if (tag == QLatin1String("name") || tag == QLatin1String("element_id"))
            hostPrint(QStringLiteral("\nАтрибут: %1, Значение: %2").arg(tag, text));
        if (tag == QLatin1String("element_id"))
            idText = text;
    }
    // A missing attribute leaves the text empty, which the strict parse refuses, so it gives 0
    // just as text that is no integer does.
    int elementId = 0;
    return parseElementIdText(idText, &elementId) ? elementId : 0;
}

bool ElementRenumbering::readDatabaseList(QVector<RenumberDbItem>& items, const QString& blockName)
{
    ProjectContext& ctx = projectContext();
    if (ctx.PositionID == -1) {
        hostPrint(QStringLiteral("\nНе установлена текущая позиция"));
        return false;
    }
    PGconn* conn = ctx.connection();
    const QString table = kindElementTable(kindIndexOfBlockDefName(blockName));
    // A kind without a table names none: the server refuses the statement.
    const QString query = QStringLiteral("select element_id, element_name from %2 where position_id = %1")
                              .arg(QString::number(ctx.PositionID), sql::identifier(conn, table));
    hostPrint(QStringLiteral("\nПозиция «%1»").arg(ctx.PositionName));
    const sql::Result r = sql::exec(conn, query);
    if (!r.tuplesOk()) {
        hostPrint(QStringLiteral("\nЭлементы не прочитаны из базы данных: %1.\nПеренумерация не выполнена: ни база "
                                 "данных, ни чертеж не изменены.").arg(serverRefusal(conn, r).words));
        return false;
    }
    // No rows is a successful read with an empty list; the caller's comparison with the blocks
    // then decides whether to go on.
    if (r.rows() == 0) {
        hostPrint(QStringLiteral("\nВ позиции нет элементов этого вида."));
        return true;
    }
    // A name without a number at its end cannot be renumbered, and the
    // drawing still holds its block: the command names it and stops.
    QStringList unnumbered;
    for (int row = 0; row < r.rows(); ++row) {
        RenumberDbItem item;
        item.elementId = r.toInt(row, 0, 0);
        item.name = r.text(row, 1);
        if (splitElementName(item.name, &item.prefix, &item.number, &item.digits))
            items.append(item);
        else
            unnumbered << QStringLiteral("«%1»").arg(item.name);
    }
    if (!unnumbered.isEmpty()) {
        hostPrint(QStringLiteral("\nИмя элемента без номера в конце: %1. Перенумерация не выполнена: дайте элементу "
                                 "имя с номером (в инспекторе объектов или в списке элементов) и повторите команду.")
                      .arg(unnumbered.join(QStringLiteral(", "))));
        // The names that did split are already in the list; it is emptied so that a failed read
        // does not hand back part of the position.
        items.clear();
        return false;
    }
    // The query sets no order, so the order by id that pairs rows with blocks is made here.
    sortById(items);
    return true;
}

bool ElementRenumbering::readDrawingList(const QString& blockName, QVector<RenumberBlockItem>& items)
{
    // The kinds of one element table share its numbering (a levelling mark is
    // numbered on with the deformation marks): the list holds them all, as the
    // rows read from that table do.
    const QString table = kindElementTable(kindIndexOfBlockDefName(blockName));
    // Only the blocks' kinds, names and ids are listed: their states are not read.
    const bool read = forEachModelSpaceBlockIdentity([&](const NcDbObjectId& id, ElementRecord& record) {
        // Blocks of no element kind are passed over first; the rest are matched by table rather
        // than by kind, so the list covers the same elements as the rows.
        if (record.kind == NoElementKind || kindElementTable(record.kind) != table)
            return;
        items.append({attributeIdOrZero(record), record.attributes.value(QStringLiteral("name")), id});
    });
    if (!read)
        return false;
    sortById(items);
    return true;
}

void ElementRenumbering::renumber(QVector<RenumberDbItem>& items, int pickedId, int number)
{
    // The item is found by id, so the result does not depend on the order of the list.
    const auto picked = std::find_if(items.cbegin(), items.cend(),
                                     [pickedId](const RenumberDbItem& item) { return item.elementId == pickedId; });
    // Moved forward: the picked element leaves its place, the ones after it up
    // to the number close the gap.
    if (picked != items.cend() && picked->number < number) {
        // The old number is copied because the loop overwrites it in the picked item while later
        // items are still compared with it. With numbers 1 to 5, moving 2 to 4 turns 3 into 2 and
        // 4 into 3; 1 and 5 stay.
        const int from = picked->number;
        for (RenumberDbItem& item : items) {
            if (item.elementId == pickedId)
                item.number = number;
            else if (item.number > from && item.number <= number)
                --item.number;
        }
        return;
    }
    // Reached when the number is at or below the picked element's own. With ids 11 to 15 numbered
    // 1 to 5, moving id 15 to 2 turns 2, 3 and 4 into 3, 4 and 5. Items with larger ids than the
    // picked one keep their numbers, which can produce a repeat.
    for (RenumberDbItem& item : items) {
        if (item.number < number)
            continue;
        if (item.elementId == pickedId)
            item.number = number;
        else if (item.elementId < pickedId)
            ++item.number;
    }
}

void ElementRenumbering::nameNewNumbers(QVector<RenumberDbItem>& items)
{
    // The widths come from the old names, which are still in `name`, and are gathered in full
    // before the first new name is built. If two old names hold the same number, the later one in
    // the list sets the width.
    QMap<int, int> widthOfNumber;
    for (const RenumberDbItem& item : items) {
        QString prefix;
        int number = 0, digits = 0;
        if (splitElementName(item.name, &prefix, &number, &digits))
            widthOfNumber.insert(number, digits);
    }
    for (RenumberDbItem& item : items) {
        const int width = widthOfNumber.value(item.number, item.digits);
        // Padding only lengthens: 7 at width 3 becomes "007", while 100 at width 2 stays "100".
        // The prefix stays with its element; only the number moves.
        item.newName = item.prefix + QString::number(item.number).rightJustified(width, QLatin1Char('0'));
    }
}

bool ElementRenumbering::isConsecutive(QVector<RenumberDbItem> items)
{
    // The list is taken by value, so sorting it here leaves the caller's order alone. The first
    // number is free: 4, 5, 6 passes, as does a list of one item or none.
    std::stable_sort(items.begin(), items.end(),
                     [](const RenumberDbItem& a, const RenumberDbItem& b) { return a.number < b.number; });
    for (int i = 1; i < items.size(); ++i)
        if (items[i].number != items[i - 1].number + 1)
            return false;
    return true;
}

bool ElementRenumbering::applyNames(const QVector<RenumberBlockItem>& blocks, QVector<RenumberDbItem>& items)
{
    // The caller may hand the items over in number order. Blocks must already be in id order, as
    // readDrawingList leaves them, or the index below would join a name to another element's
    // block.
    sortById(items);
    // Only the elements whose name changes are written: the others keep their
    // rows and blocks as they are.
    std::vector<ElementRecord> records;
    std::vector<NcDbObjectId> renamed;
    // A block's state is told by its colour: without the states' colours every renamed row would be
    // written back as "exist".
    const RowsRead<QMap<QString, int>> stateColors =
        blocks.isEmpty() ? RowsRead<QMap<QString, int>>(QMap<QString, int>()) : ElementRecord::readStateColors();
    if (!stateColors) {
        hostPrint(QStringLiteral("\nСостояния элементов не прочитаны из базы данных: %1.\nПеренумерация не выполнена: ни "
                                 "база данных, ни чертеж не изменены.").arg(stateColors.why()));
        return false;
    }
    for (int i = 0; i < blocks.size() && i < items.size(); ++i) {
        if (items[i].newName.isEmpty() || items[i].newName == items[i].name)
            continue;
        // The record takes the block's present values and gets just the name replaced; the same
        // record later goes to the row and to the block, so the two receive the same data.
        ElementRecord record = ElementRecord::fromBlockReference(blocks[i].block, *stateColors);
        record.setAttribute(QStringLiteral("name"), items[i].newName);
        // Both vectors grow together: records[i] belongs to renamed[i] when the blocks are
        // updated.
        records.push_back(record);
        renamed.push_back(blocks[i].block);
    }
    if (records.empty())
        return true;
    PGconn* conn = projectContext().connection();
    // SET CONSTRAINTS lasts for the current transaction, so it has to follow this opening. Without
    // it, a row changed from ДМ.2 to ДМ.3 could clash with the row that still bears ДМ.3 and is
    // changed a moment later.
    SqlTransaction tx(conn);
    QString error;
    bool written = tx.isOpen();
    if (!written)
        error = tx.refusal().words;
    // Names move one place along, one row at a time: one name per position
    // holds for the whole, at commit.
    if (written)
        sql::exec(conn, QStringLiteral("SET CONSTRAINTS ALL DEFERRED"));
    // Stops at the first refusal: PostgreSQL rejects further statements in a failed transaction,
    // and their errors would hide the message that tells the cause.
    for (ElementRecord& record : records) {
        if (!written)
            break;
        written = record.updateInDb(&error);
    }
    // Constraints deferred above are checked at commit, so a repeated name can surface here after
    // each update has succeeded.
    if (written && !tx.commit()) {
        written = false;
        error = tx.refusal().words;
    }
    if (!written) {
        hostPrint(QStringLiteral("\nОшибка записи в базу данных:\n%1\nПеренумерация не выполнена: ни база данных, ни "
                                 "чертеж не изменены.").arg(error));
        return false;
    }
    for (size_t i = 0; i < renamed.size(); ++i)
        updateElementBlock(renamed[i], records[i]);
    return true;
}

void ElementRenumbering::run()
{
    if (!drawingIsOpenForSync() || !projectContext().drawingMayWriteDatabase())
        return;
    hostPrint(QStringLiteral("\nКоманда перенумеровывает элемент на выбранный индекс и прибавляет ко всем последующим 1\n"
                             "Для исправления нумерации на этапе скалывания элементов на плане с автоинкрементом."));
    QString blockName;
    const int pickedId = pickElementBlock(blockName);
    // Nothing picked (Esc, or not a block: said by the pick): nothing to do.
    if (blockName.isEmpty())
        return;
    // The definition must belong to a kind with a table, and the id must be positive; this also
    // turns away blocks whose id could not be parsed.
    if (kindElementTable(kindIndexOfBlockDefName(blockName)).isEmpty() || pickedId <= 0) {
        hostPrint(QStringLiteral("\nВыбранный блок не является элементом. Перенумерация не выполнена."));
        return;
    }
    QVector<RenumberDbItem> rows;
    if (!readDatabaseList(rows, blockName))
        return;
    QVector<RenumberBlockItem> blocks;
    if (!readDrawingList(blockName, blocks))
        return;
    // Equal counts must be established first, since the name check below uses one index for both
    // lists.
    if (rows.size() != blocks.size()) {
        hostPrint(QStringLiteral("\nКоличество элементов в БД (%1) и чертеже (%2) не совпадает!%3 Синхронизируйте чертеж!")
                      .arg(rows.size())
                      .arg(blocks.size())
                      .arg(unmatchedNames(rows, blocks)));
        return;
    }
    for (int i = 0; i < rows.size(); ++i) {
        if (blocks[i].name != rows[i].name) {
            hostPrint(QStringLiteral("\nИмена в чертеже и БД не совпадают! Синхронизируйте чертеж!"));
            return;
        }
    }
    // Puts the rows in number order for the steps in memory; applyNames restores the id order
    // before it pairs them with blocks.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const RenumberDbItem& a, const RenumberDbItem& b) { return a.number < b.number; });
    int number = 0;
    if (ncedGetInt(L"ВНИМАНИЕ!!! ДЕЙСТВИЕ НЕОБРАТИМО!!!\nВведите номер указанного элемента для перенумерации: ", &number) !=
        RTNORM) {
        hostPrint(QStringLiteral("Ошибка ввода.\n"));
        return;
    }
    // Typing -1 leaves the command without a message or a change.
    if (number == -1)
        return;
    // The numbering must be whole beforehand, because the shift keeps it whole only if it started
    // without gaps or repeats.
    if (!isConsecutive(rows)) {
        hostPrint(QStringLiteral("\nНумерация элементов не последовательна!"));
        return;
    }
    // Changes the list in memory only. A number past the end shows up in the check that follows:
    // of five elements, moving 2 to 9 gives 1, 9, 2, 3, 4.
    renumber(rows, pickedId, number);
    // The rule moves up only the elements placed before the picked one: after an
    // earlier renumbering, or for an element given its own number again, the new
    // numbers may repeat one (two elements named alike) or leave one out, and the
    // command could not mend that numbering afterwards.
    if (!isConsecutive(rows)) {
        hostPrint(QStringLiteral("\nНомер %1 нарушил бы последовательность нумерации! Перенумерация не выполнена.")
                      .arg(number));
        return;
    }
    nameNewNumbers(rows);
    // Compares names, not numbers, since applyNames picks what to write by the same test; the
    // count is reported at the end.
    const auto renamed = std::count_if(rows.cbegin(), rows.cend(),
                                       [](const RenumberDbItem& row) { return row.newName != row.name; });
    if (renamed == 0) {
        hostPrint(QStringLiteral("\nЭлемент уже имеет номер %1. Перенумерация не требуется.").arg(number));
        return;
    }
    // applyNames has already printed why it failed, so nothing is added here.
    if (!applyNames(blocks, rows))
        return;
    hostPrint(QStringLiteral("\nПеренумеровано! Новые имена элементов (%1) записаны в базу данных и в чертеж.")
                  .arg(renamed));
}
