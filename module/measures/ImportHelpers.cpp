/*
 * Reads the cycles, performers, devices, positions and elements an import works with and puts them
 * into combo boxes or lookup lists. Statements go through run on the project's connection, and
 * itemsOf turns simple rows into texts with ids. fillCombo shows these behind a placeholder, while
 * loadLookups hands them out as the list type that the table delegates and lookupCaption use. The
 * combos for cycles, performers and devices keep just their placeholder when a query is refused;
 * the positions combo and the loaders return the refusal to the caller.
 */
#include "measures/ImportHelpers.h"

#include "core/HostOutput.h"
#include "core/ProjectContext.h"
#include "core/Sql.h"
#include "measures/ComboBoxDelegate.h"
#include "measures/MeasureLookups.h"
#include "core/WholeTexts.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

namespace {

// Callers pick columns by number, so their order matters: 0 is the id, 2 to 4 the dates and the
// description. Sorting by date_start would use the formatted text, in which 02.01.25 comes before
// 31.12.24; ds carries the unformatted value for that.
const QString kCyclesStatement =
    QStringLiteral("select cycle_id, number, TO_CHAR(date_start::date, 'dd.mm.yy') as date_start, "
                   "TO_CHAR(date_end::date, 'dd.mm.yy') as date_end, description, date_start as ds  "
                   "from cycles order by ds");
const QString kPerformersStatement =
    QStringLiteral("select performer_id, fullname,name from performers order by performer_id");
const QString kDevicesStatement = QStringLiteral("select device_id, serial, description from devices order by device_id");

sql::Result run(const QString& statement)
{
    return sql::exec(projectContext().connection(), statement);
}

// Rows as (id, the texts of the given columns joined with the separator).
LookupList itemsOf(const sql::Result& r, const QVector<int>& columns, const QString& separator, bool dropEmpty = false)
{
    // With dropEmpty an empty field vanishes together with its separator; without it every row
    // keeps the same number of parts.
    LookupList items;
    for (int i = 0; i < r.rows(); ++i) {
        QStringList parts;
        for (const int c : columns)
            if (!dropEmpty || !r.text(i, c).isEmpty())
                parts << r.text(i, c);
        items.append({parts.join(separator), r.toInt(i, 0)});
    }
    return items;
}

void fillCombo(QComboBox* combo, const QString& placeholder, const QString& statement, const QVector<int>& columns,
               bool selectLast)
{
    if (!combo)
        return;
    combo->clear();
    // The id -1 marks "nothing chosen", the same value that lookupCaption shows as not set.
    combo->addItem(placeholder, -1);
    keepComboItemsWhole(combo);
    const sql::Result r = run(statement);
    if (!r.tuplesOk())
        return;
    // An empty field (a device without description) leaves no dash behind.
    for (const LookupItem& item : itemsOf(r, columns, QStringLiteral(" - "), true))
        combo->addItem(item.text, item.id);
    // Three rows make four entries with the placeholder, so selectLast picks index 3, the last row
    // of the statement. Without rows both choices end at index 0, the placeholder.
    combo->setCurrentIndex(selectLast ? combo->count() - 1 : 0);
}

bool connectionWorks()
{
    return projectContext().checkConnectionOr(QStringLiteral("\nНе установлено соединение с базой данных\n"));
}

// The list is replaced only after the query succeeded; on a refusal it keeps its former content.
// With a null list the statement still runs and only its success is reported.
RowsRead<ReadDone> loadLookups(const QString& statement, const QVector<int>& columns, LookupList* out)
{
    const sql::Result r = run(statement);
    if (!r.tuplesOk())
        return RowsRead<ReadDone>::refusedBy(projectContext().connection(), r);
    if (out)
        *out = itemsOf(r, columns, kLookupSeparator);
    return ReadDone();
}

} // namespace

void setImportLookupDelegates(QAbstractItemView* view, QAbstractItemModel* model, const LookupList& elements,
                              const LookupList& cycles, const LookupList& devices, const LookupList& performers)
{
    // Columns 1 to 4 get a delegate, so a model with fewer than five columns is left alone.
    if (!view || !model || model->columnCount(QModelIndex()) < 5)
        return;
    // The order here is the column order: elements in column 1, cycles in 2, devices in 3,
    // performers in 4.
    const LookupList* lists[] = {&elements, &cycles, &devices, &performers};
    for (int column = 1; column <= 4; ++column) {
        // The old delegate is fetched before it is replaced, because the view neither owns nor
        // deletes the delegates set on it.
        QAbstractItemDelegate* old = view->itemDelegateForColumn(column);
        view->setItemDelegateForColumn(column, new ComboBoxDelegate(*lists[column - 1], view));
        // Only our own delegates are replaced and freed; an open editor keeps
        // its delegate until the event loop deletes it.
        if (qobject_cast<ComboBoxDelegate*>(old) && old->parent() == view)
            old->deleteLater();
    }
}

QString lookupCaption(const LookupList& list, int id)
{
    if (id == -1)
        return QStringLiteral("Не установлено");
    // The first entry with the id wins. An id that is not in the list gives an empty text, which
    // differs from the caption for -1.
    for (const LookupItem& item : list) {
        if (item.id == id)
            return lookupDisplayText(item.text).replace(QLatin1Char('|'), QLatin1Char('-'));
    }
    return QString();
}

void showPositionPath(QLabel* label)
{
    if (!label)
        return;
    // The condition on position_id leaves only the chain from the project down to the current
    // position, and its first row is shown.
    const sql::Result r = run(QStringLiteral("SELECT name,object,subobject,position FROM projects "
                                             "LEFT JOIN objects USING (project_id) "
                                             "LEFT JOIN subobjects USING (object_id) "
                                             "LEFT JOIN positions USING (subobject_id) WHERE position_id=%1")
                                  .arg(projectContext().currentPositionId()));
    // A refused query and a position that does not exist give the same caption.
    if (!r.tuplesOk() || r.rows() == 0) {
        label->setText(QStringLiteral("Не выбрана позиция проекта"));
        return;
    }
    label->setText(QStringList{r.text(0, 0), r.text(0, 1), r.text(0, 2), r.text(0, 3)}.join(QLatin1Char('/')));
}

void fillImportCyclesCombo(QComboBox* combo)
{
    // The statement sorts by start date, so the entry preselected is the last cycle in that order.
    fillCombo(combo, QStringLiteral("Не выбран цикл"), kCyclesStatement, {2, 3, 4}, true);
}

void fillImportPerformersCombo(QComboBox* combo)
{
    fillCombo(combo, QStringLiteral("Не выбран исполнитель"), kPerformersStatement, {1, 2}, false);
}

void fillImportDevicesCombo(QComboBox* combo)
{
    fillCombo(combo, QStringLiteral("Не выбрано устройство"), kDevicesStatement, {1, 2}, false);
}

RowsRead<ReadDone> fillImportPositionsCombo(QComboBox* combo, QMap<int, QString>* names)
{
    if (!combo)
        return ReadDone();
    const sql::Result r = run(QStringLiteral("select position_id, position from positions   order by subobject_id,appearence"));
    // Checked before anything is cleared, so a refused query leaves the combo and the names as
    // they were.
    if (!r.tuplesOk())
        return RowsRead<ReadDone>::refusedBy(projectContext().connection(), r);
    // Signals are held back while the entries are rebuilt, so listeners do not react to passing
    // selections. They hear nothing of the final one either: a caller that depends on it has to
    // act itself. The former state is restored at the end, as the caller may have blocked the
    // signals already.
    const bool wasBlocked = combo->blockSignals(true);
    combo->clear();
    if (names)
        names->clear();
    for (int i = 0; i < r.rows(); ++i) {
        const int id = r.toInt(i, 0);
        combo->addItem(r.text(i, 1), id);
        if (names)
            names->insert(id, r.text(i, 1));
    }
    // When the current position is not among the entries, the first one is selected.
    const int current = combo->findData(projectContext().currentPositionId());
    combo->setCurrentIndex(current >= 0 ? current : 0);
    combo->blockSignals(wasBlocked);
    return ReadDone();
}

RowsRead<ReadDone> loadImportElements(QComboBox* positions, QCheckBox* wholeTable, const QString& elementTable,
                                      LookupList* elements, QMap<int, QList<int>>* elementsByPosition,
                                      const std::function<void()>& done)
{
    if (!positions || !wholeTable)
        return ReadDone();
    if (!connectionWorks())
        return noConnectionRefusal();
    // A combo without a selection gives 0 here, and the query then asks for position 0.
    const int positionId = positions->currentData(Qt::UserRole).toInt();
    QString statement = QStringLiteral("select element_id, element_name, position_id from %1").arg(elementTable);
    if (wholeTable->isChecked())
        statement += QStringLiteral(" order by element_name");
    else
        statement += QStringLiteral(" where position_id = %1").arg(positionId);
    const sql::Result r = run(statement);
    // Both containers are emptied even after a refused query, so no elements of an earlier choice
    // remain; the loop below then adds nothing.
    if (elements)
        elements->clear();
    if (elementsByPosition)
        elementsByPosition->clear();
    for (int i = 0; r.tuplesOk() && i < r.rows(); ++i) {
        const int id = r.toInt(i, 0);
        if (elements)
            elements->append({r.text(i, 1), id});
        // The index operator creates the list on first use: elements 7 and 9, both of position 2,
        // end up as 2 with the list 7, 9.
        if (elementsByPosition)
            (*elementsByPosition)[r.toInt(i, 2)].append(id);
    }
    // Runs after the containers are filled and also after a refused query, when they are empty,
    // but not when the function returned early above.
    if (done)
        done();
    if (!r.tuplesOk())
        return RowsRead<ReadDone>::refusedBy(projectContext().connection(), r);
    return ReadDone();
}

RowsRead<ReadDone> loadDeviceLookups(LookupList* out)
{
    if (!connectionWorks())
        return noConnectionRefusal();
    return loadLookups(kDevicesStatement, {1, 2}, out);
}

RowsRead<ReadDone> loadPerformerLookups(LookupList* out)
{
    if (!connectionWorks())
        return noConnectionRefusal();
    return loadLookups(kPerformersStatement, {1, 2}, out);
}

RowsRead<ReadDone> loadCycleLookups(LookupList* out)
{
    // Makes no connection test of its own; a failure comes back as the refusal of the statement.
    return loadLookups(kCyclesStatement, {2, 3, 4}, out);
}
