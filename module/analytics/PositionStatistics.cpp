/*
 * Builds an XML snapshot of one position for a range of cycles and keeps it in the positions_stat
 * table, one stored text being looked up by position, base cycle and current cycle. The position
 * is read whole, its thermal and deformation analytics are read and classified for the two end
 * cycles, and the verdicts go into a DOM tree that a serializer of its own turns into text.
 * Building and storing are separate calls: the text returned by the first is what a caller hands
 * to the second as content. A refused read travels up as a RowsRead refusal, so it is not mistaken
 * for an empty result. The database work runs on the project context's connection.
 */
#include "analytics/PositionStatistics.h"

#include "analytics/AnalyticsState.h"
#include "analytics/CycleRangeEnds.h"
#include "analytics/TSAnalytics.h"
#include "core/DecimalValue.h"
#include "core/ProjectContext.h"
#include "core/Sql.h"
#include "projects/DeformationProfile.h"
#include "projects/Position.h"
#include "projects/PositionAttributes.h"

#include <QDomDocument>
#include <QDomElement>

#include <algorithm>
#include <type_traits>
#include <cmath>

namespace {

// The connection is asked of the project context at each call and not kept here, so no pointer
// outlives a change of connection.
PGconn* conn()
{
    return projectContext().connection();
}

// QDomElement is a handle to a shared node: attributes set on the returned copy land in the
// document, which is why callers can chain setAttribute onto the call.
QDomElement appendElement(QDomDocument& document, QDomElement& parent, const QString& tag)
{
    QDomElement element = document.createElement(tag);
    parent.appendChild(element);
    return element;
}

// Serves integers and strings. A double argument prefers the non-template overload below, which
// formats the number first.
template <typename T>
void appendValue(QDomDocument& document, QDomElement& parent, const QString& tag, const T& value)
{
    appendElement(document, parent, tag).setAttribute(QStringLiteral("Value"), value);
}

// A norm as stored (-0.45, never -0.45000000000000001), with every digit the
// program reading the document needs to read it back; "inf" for one that is
// not set.
void appendValue(QDomDocument& document, QDomElement& parent, const QString& tag, double value)
{
    // The formatted text is a string, so this call resolves to the template above and does not
    // recurse.
    appendValue(document, parent, tag, decimal::exact(value, 0));
}

// The same with at least `minDecimals` places; empty for one that is not set.
void appendPlaces(QDomDocument& document, QDomElement& parent, const QString& tag, double value, int minDecimals)
{
    // An infinite norm of either sign counts as not set. The element is still written, with an
    // empty Value, unlike the overload above, which writes "inf" for it.
    appendValue(document, parent, tag, std::isinf(value) ? QString() : decimal::exact(value, minDecimals));
}

// A class element with its count and one child per id.
void appendClass(QDomDocument& document, QDomElement& parent, int state, const QList<int>& ids, const QString& idTag)
{
    // The tag name comes from the state. A class without ids is still written, with Count 0 and no
    // children.
    QDomElement element = appendElement(document, parent, stateElementName(state));
    element.setAttribute(QStringLiteral("Count"), ids.size());
    appendIdElements(document, element, ids, idTag);
}

void appendElementCounts(QDomDocument& document, QDomElement& root, const Position& position)
{
    // The lists are held by reference, so nothing is copied; the table must not outlive the
    // position.
    const struct {
        const char* tag;
        const QList<ElementPoint>& list;
    } kinds[] = {
        {"DMElements", position.dm_points},   {"GGSElements", position.ggs_points}, {"RPElements", position.rp_points},
        {"TSElements", position.ts_points},   {"TSGElements", position.tsg_points}, {"TSSElements", position.tss_points},
    };
    QDomElement elements = appendElement(document, root, QStringLiteral("Elements"));
    // The parent carries the sum and each kind its own count. With 3 marks in dm_points, 2 wells
    // in ts_points and the other lists empty, Elements gets Count 5, DMElements 3, TSElements 2
    // and the remaining kinds 0.
    int total = 0;
    for (const auto& kind : kinds)
        total += kind.list.size();
    elements.setAttribute(QStringLiteral("Count"), total);
    for (const auto& kind : kinds)
        appendElement(document, elements, QLatin1String(kind.tag)).setAttribute(QStringLiteral("Count"), kind.list.size());
}

// The ids of a class; the class of elements without a verdict (NoMeasures)
// lists those without a norm as well, so that none vanishes.
QList<int> classIds(const QMap<int, QList<ElementPoint>>& byState, int state)
{
    // A state that does not occur in the map yields an empty list, not an error.
    QList<int> ids = elementIdsOfPoints(byState.value(state));
    if (state == NoMeasures)
        ids += elementIdsOfPoints(byState.value(NoNorms));
    return ids;
}

// The rank of an attribute name in the written document: the same order in
// every process (a DOM element keeps its attributes in a hash).
int attributeRank(const QString& name)
{
    static const QStringList order{QStringLiteral("ID"), QStringLiteral("Exist"), QStringLiteral("Value"),
                                   QStringLiteral("PositionState"), QStringLiteral("Count")};
    // A name outside the list gets rank 5, the list's size, and so sorts after all the known ones;
    // such names are then ordered alphabetically by the caller's comparison.
    const int rank = order.indexOf(name);
    return rank < 0 ? order.size() : rank;
}

// The element as the document is stored: no declaration, no indentation,
// attributes in double quotes in the fixed order, an element without
// children in the short form.
void writeElement(const QDomElement& element, QString& out)
{
    // Works depth first, appending to one shared string. Only attributes and child elements are
    // written; a text node would be dropped, so a value added to the document must go into an
    // attribute.
    out += QLatin1Char('<') + element.tagName();
    const QDomNamedNodeMap attributes = element.attributes();
    QList<QDomAttr> sorted;
    for (int i = 0; i < attributes.count(); ++i)
        sorted << attributes.item(i).toAttr();
    // Without this sort the same data could give different texts from run to run. For a section
    // holding Count and PositionState, ranks 4 and 3, PositionState comes first.
    std::sort(sorted.begin(), sorted.end(), [](const QDomAttr& a, const QDomAttr& b) {
        const int ra = attributeRank(a.name());
        const int rb = attributeRank(b.name());
        return ra != rb ? ra < rb : a.name() < b.name();
    });
    // Escaping covers the angle brackets, the ampersand and the double quote, so a value cannot
    // end its own attribute.
    for (const QDomAttr& attribute : qAsConst(sorted))
        out += QLatin1Char(' ') + attribute.name() + QStringLiteral("=\"") + attribute.value().toHtmlEscaped() + QLatin1Char('"');
    QDomElement child = element.firstChildElement();
    if (child.isNull()) {
        out += QStringLiteral("/>");
        return;
    }
    out += QLatin1Char('>');
    for (; !child.isNull(); child = child.nextSiblingElement())
        writeElement(child, out);
    out += QStringLiteral("</") + element.tagName() + QLatin1Char('>');
}

} // namespace

bool statisticsTableExists()
{
    // A failed query gives false, just as a missing table does.
    const sql::Result r = sql::exec(conn(), QStringLiteral("select * from pg_tables where tablename='positions_stat'"));
    return r.tuplesOk() && r.rows() == 1;
}

void appendAttributeElements(QDomDocument& document, QDomElement& attribute, const Position& position)
{
    // Without attributes nothing is appended, not even PositionID.
    if (!position.attributes)
        return;
    const PositionAttributes& a = *position.attributes;
    appendValue(document, attribute, QStringLiteral("PositionID"), position.position_id);
    appendValue(document, attribute, QStringLiteral("AttributeID"), a.attr_id);
    appendValue(document, attribute, QStringLiteral("TemperatureDeepMin"), a.temperature_deep_min);
    appendValue(document, attribute, QStringLiteral("TemperatureDeepMax"), a.temperature_deep_max);
    appendValue(document, attribute, QStringLiteral("Temperature"), a.temperature_h);
    // At the places the passport shows them with.
    appendPlaces(document, attribute, QStringLiteral("AverageDiff"), a.averagediff, 2);
    // One tag per quantity: the relative settlement norm has its own.
    appendPlaces(document, attribute, QStringLiteral("RelativeDiff"), a.relativediff, 6);
    appendPlaces(document, attribute, QStringLiteral("Roll"), a.roll, 6);
    appendPlaces(document, attribute, QStringLiteral("ConstructionHeigth"), a.constr_height, 2);
    appendValue(document, attribute, QStringLiteral("NormativeID"), a.norm_id);
    appendValue(document, attribute, QStringLiteral("TemperatureH"), a.temperature_h);
    appendValue(document, attribute, QStringLiteral("TemperatureBF"), a.temperature_bf);
    appendValue(document, attribute, QStringLiteral("BaseDepth"), a.base_depth);
}

void appendIdElements(QDomDocument& document, QDomElement& parent, const QList<int>& ids, const QString& tag)
{
    // Order and duplicates of the ids are kept, so the number of children equals the Count that
    // appendClass writes.
    for (int id : ids)
        appendElement(document, parent, tag).setAttribute(QStringLiteral("ID"), id);
}

namespace {

// The analytics read over its cycles and classified: its verdicts for the
// given cycle, or why its measurements were refused.
template <class Analytics>
auto classifiedCycle(Analytics& analytics, const CycleMap& cycleMap, int cycle)
    -> RowsRead<std::decay_t<decltype(analytics.cycles().value(cycle))>>
{
    // The order matters: the cycle map is set before the read, and classification works on what
    // was read. The caller must have given the analytics its cycle ids beforehand.
    analytics.cycleMap = cycleMap;
    if (const RowsRead<ReadDone> read = analytics.read(); !read)
        return read.refusal();
    analytics.classifyCycles();
    return analytics.cycles().value(cycle);
}

// One kind's states: the position's state, then each class with its elements.
void appendStates(QDomDocument& document, QDomElement& root, const QString& tag, int positionState,
                  const QMap<int, QList<ElementPoint>>& byState, std::initializer_list<int> states, const QString& idTag)
{
    // The classes appear in the order of the given list, empty ones included. A state present in
    // the map but absent from the list is not written, except NoNorms, which classIds folds into
    // NoMeasures.
    QDomElement section = appendElement(document, root, tag);
    section.setAttribute(QStringLiteral("PositionState"), stateName(positionState));
    for (int s : states)
        appendClass(document, section, s, classIds(byState, s), idTag);
}

} // namespace

// The first id of the range is the base cycle and the last the current one. A position that was
// not loaded gives a root with its ID alone; one without loaded attributes gives just an Attribute
// child with Exist 0. A refused read at any stage returns the refusal and no partial text.
RowsRead<QString> positionStatisticsXml(int positionId, const QVector<int>& cycleRange, const CycleMap& cycleMap)
{
    QDomDocument document;
    QDomElement root = document.createElement(QStringLiteral("Position"));
    root.setAttribute(QStringLiteral("ID"), positionId);
    document.appendChild(root);

    const RowsRead<std::unique_ptr<Position>> read = Position::readWhole(positionId);
    if (!read)
        return read.refusal();
    // The record stays owned by the read result, which lives to the end of the function; both
    // analytics below keep pointers to it.
    Position& position = **read;
    if (position.loaded) {
        const bool hasAttributes = position.attributes && position.attributes->loaded;
        QDomElement attribute = appendElement(document, root, QStringLiteral("Attribute"));
        attribute.setAttribute(QStringLiteral("Exist"), hasAttributes ? 1 : 0);
        if (hasAttributes) {
            // A range of 7, 8, 9 gives base 7 and current 9, a single cycle is both, and an empty
            // range writes -1 for both.
            const int base = cycleRange.isEmpty() ? -1 : cycleRange.first();
            const int current = cycleRange.isEmpty() ? -1 : cycleRange.last();
            appendAttributeElements(document, attribute, position);
            appendElementCounts(document, root, position);
            QDomElement cycles = appendElement(document, root, QStringLiteral("Cycles"));
            appendElement(document, cycles, QStringLiteral("BaseCycle")).setAttribute(QStringLiteral("ID"), base);
            appendElement(document, cycles, QStringLiteral("CurrentCycle")).setAttribute(QStringLiteral("ID"), current);

            // The states compare the current cycle with the base: the cycles
            // between are not read.
            const QVector<int> ends = cycleRangeEnds(cycleRange);
            TSPositionAnalytics thermal(&position);
            thermal.setCycleIds(ends);
            // The verdicts are those of the current cycle only; the base is read for the
            // comparison.
            const RowsRead<TSCycleAnalytics> thermalRead = classifiedCycle(thermal, cycleMap, current);
            if (!thermalRead)
                return thermalRead.refusal();
            const TSCycleAnalytics& wells = *thermalRead;
            appendStates(document, root, QStringLiteral("ThermalStates"), wells.positionState(), wells.wellsByState,
                         {NoMeasures, Normal, Limited, LimitedII, Fail}, QStringLiteral("TSElement"));

            DMPositionAnalytics deformation(&position);
            deformation.addCycleIds(ends);
            const RowsRead<DMCycleAnalytics> deformationRead = classifiedCycle(deformation, cycleMap, current);
            if (!deformationRead)
                return deformationRead.refusal();
            const DMCycleAnalytics& marks = *deformationRead;
            // LimitedII is not among the classes listed for marks, whereas the wells above and the
            // profiles below have it.
            appendStates(document, root, QStringLiteral("DeformationStates"), marks.positionState(), marks.marksByState,
                         {NoMeasures, Normal, Limited, Fail}, QStringLiteral("DMElement"));

            // Asked of the same deformation object, after classifiedCycle has read and classified
            // it.
            const RowsRead<DMProfileAnalytics> judged = deformation.makeProfileAnalytics(base, current, cycleMap);
            if (!judged)
                return judged.refusal();
            const DMProfileAnalytics& profiles = *judged;
            QDomElement relative = appendElement(document, root, QStringLiteral("RelativeDeformationStates"));
            relative.setAttribute(QStringLiteral("PositionState"), stateName(profiles.state));
            // Counts all profiles of the position, whatever their verdict.
            relative.setAttribute(QStringLiteral("Count"), position.deformationProfiles.size());
            // Without the norm no profile has a verdict: every one is listed as such.
            QList<int> unjudged = profiles.noMeasuresProfileIds();
            if (profiles.state == NoNorms)
                for (const DeformationProfileClass* profile : position.deformationProfiles)
                    unjudged << profile->profile_id;
            appendClass(document, relative, NoMeasures, unjudged, QStringLiteral("DeformationProfile"));
            appendClass(document, relative, Normal, profiles.normalProfileIds(), QStringLiteral("DeformationProfile"));
            appendClass(document, relative, Limited, profiles.limitedProfileIds(), QStringLiteral("DeformationProfile"));
            appendClass(document, relative, LimitedII, profiles.limitedIIProfileIds(), QStringLiteral("DeformationProfile"));
            appendClass(document, relative, Fail, profiles.failProfileIds(), QStringLiteral("DeformationProfile"));
        }
    }
    // Reached only when no read was refused, so a returned text is always a finished document.
    QString text;
    writeElement(root, text);
    return text;
}

// Three outcomes are kept apart: a refusal when the query failed, -1 when no row matches,
// otherwise the stat_id of the first row.
RowsRead<int> findStatisticsId(int positionId, int baseCycleId, int currentCycleId)
{
    const sql::Result r = sql::exec(conn(),
        QStringLiteral("select stat_id from positions_stat where position_id=%1 and base_cycle_id=%2 and current_cycle_id=%3 ")
            .arg(positionId)
            .arg(baseCycleId)
            .arg(currentCycleId));
    if (!r.tuplesOk())
        return RowsRead<int>::refusedBy(conn(), r);
    return r.rows() == 0 ? -1 : r.toInt(0, 0);
}

// Updates the row of this triple if there is one and inserts it otherwise. The error pointer may
// be null; it is written only when false is returned.
bool storePositionStatistics(int positionId, int baseCycleId, int currentCycleId, const QString& content, QString* error)
{
    // A row not looked for is not taken for none: a second row of the triple would be inserted.
    const RowsRead<int> found = findStatisticsId(positionId, baseCycleId, currentCycleId);
    if (!found) {
        if (error)
            *error = found.why();
        return false;
    }
    const int statId = *found;
    // The order matches $1 to $4 in both statements; the update appends the row id as $5.
    const QVector<QVariant> params{positionId, baseCycleId, currentCycleId, content};
    // The update sets created_at to the current time, so it tells when the content was last
    // replaced; the insert does not name that column and leaves it to the table's default.
    const sql::Result r = statId != -1
        ? sql::execParams(conn(),
                          QStringLiteral("update positions_stat set (position_id,base_cycle_id,current_cycle_id, "
                                         "created_at,content) = ($1,$2,$3,NOW(),$4) where stat_id=$5"),
                          params + QVector<QVariant>{statId})
        : sql::execParams(conn(),
                          QStringLiteral("insert into positions_stat (position_id,base_cycle_id,current_cycle_id,content) "
                                         "values ($1,$2,$3,$4)"),
                          params);
    if (!r.commandOk()) {
        if (error)
            *error = r.error();
        return false;
    }
    return true;
}
