/*
 * Places stabilisers in the drawing and the database, either many in a row or one at a time. The
 * mode fills a TsgRun with the catalogue entry, height and depth, then each picked point goes
 * through insertTsgElement. The entry is chosen first, and giving up at a prompt before the point
 * ends the run with nothing placed.
 */
#include "kinds/tsg/TSGInsertion.h"

#include "core/HostOutput.h"
#include "core/ProjectContext.h"
#include "elements/AttributeNumber.h"
#include "elements/ElementEnumerator.h"
#include "elements/ElementInsertion.h"
#include "elements/ElementRecord.h"
#include "kinds/tsg/TSGCatalogSelector.h"
#include "nrxdbgate/NrxDbGate.h"

namespace {

// The answers shared by the elements of one run. The height of 1.0 and depth of 5.0 are the
// starting values for the prompts; a new run begins with them again.
struct TsgRun
{
    int kind;
    int catalogId = -1;
    double h = 1.0;
    double e = 5.0;
};

void insertTsgElement(const TsgRun& run, const NcGePoint3d& point, const InsertionName& name, QSet<QString>& shown)
{
    ElementRecord record = newInsertedRecord(run.kind, point, QString(), true);
    // The drawing attributes get texts made with 2 decimals, while the database write below gets
    // the unrounded height and depth. The depth is "de" in the drawing, and the catalogue id is
    // passed only to the database write.
    record.setAttribute(QStringLiteral("h"), attributeNumberText(run.h, 2));
    record.setAttribute(QStringLiteral("de"), attributeNumberText(run.e, 2));
    record.setAttribute(QStringLiteral("z"), attributeNumberText(point.z, 2));
    writeInsertedElement(record, name, [&run](ElementRecord& r, QString* error) {
        return r.insertTsgIntoDb(run.h, run.e, run.catalogId, error);
    }, shown);
}

void cyclicTsgMode(TsgRun& run)
{
    run.catalogId = chooseTsgCatalogId();
    // -1 means a cancel or a catalogue that is empty or unread, so no element is placed without an
    // entry.
    if (run.catalogId == -1)
        return;
    if (!askInsertionHeight(QStringLiteral("Высота ТСГ по умолчанию <"), run.h)
        || !askInsertionHeight(QStringLiteral("Заглубление ТСГ по умолчанию <"), run.e))
        return;
    hostPrint(QStringLiteral("\n Выполняем циклическую вставку"));
    // The drawing's names are read once for the whole run: between the clicks only the run adds blocks.
    QSet<QString> shown = insertionDrawingNames(run.kind);
    NcGePoint3d point;
    // Names come from the enumerator here, one per click, and the loop ends when no point is
    // given.
    while (askInsertionPoint(point))
        insertTsgElement(run, point, InsertionName{&projectContext().tsgEnumerator(), QString()}, shown);
}

void singleTsgMode(TsgRun& run)
{
    hostPrint(QStringLiteral("\n Работаем поштучно"));
    run.catalogId = chooseTsgCatalogId();
    if (run.catalogId == -1)
        return;
    EnumeratorSettings& enumerator = projectContext().tsgEnumerator();
    QString name;
    if (!askInsertionName(QStringLiteral("Имя ТСГ <") + formatElementName(enumerator) + QLatin1Char('>'), &name))
        return;
    // An empty answer takes the enumerator's name; a typed one is used as it is. Either way the
    // name is fixed from here on, so the insertion below gets no enumerator.
    if (name.isEmpty())
        name = takeElementName(enumerator);
    if (!askInsertionHeight(QStringLiteral("Высота ТСГ <"), run.h)
        || !askInsertionHeight(QStringLiteral("Заглубление ТСГ  <"), run.e))
        return;
    NcGePoint3d point;
    if (!askInsertionPoint(point))
        return;
    QSet<QString> shown = insertionDrawingNames(run.kind);
    insertTsgElement(run, point, InsertionName{nullptr, name}, shown);
}

} // namespace

void insertTsgElements(int kind)
{
    if (!insertionTargetReady(kind))
        return;
    TsgRun run{kind};
    // An answer other than "Yes" or "No" places nothing.
    const QString answer = askInsertionMode();
    if (answer == QLatin1String("Yes"))
        cyclicTsgMode(run);
    else if (answer == QLatin1String("No"))
        singleTsgMode(run);
}
