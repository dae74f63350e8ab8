/*
 * Checks how a measure record finds its element, cycle, device and performer in lookup lists,
 * which status a setter returns and what the record keeps after a miss. The offline tests build
 * records from short constant lists; those on the MeasuresDbTest fixture load lists from the
 * database or let the server answer for dates and stored measures. The setters fill the ids first,
 * and validationMessage or isValid then judges the record as a whole. Further tests hold the
 * import's line resolver against setElementByName and check that records of one reading share a
 * single lookup set.
 */
#include "MeasuresFixture.h"
#include "measures/BaseMeasure.h"
#include "measures/MeasureLineResolver.h"
#include "support/HostTranscript.h"
#include "support/NoConnectionText.h"

#include <gtest/gtest.h>

namespace {

// The table names of dm_meas.
const MeasureTableNames kDmTable{"dm_meas", "meas_dm_id", "dm_elements"};

// The smallest kind: the base's lookups over dm_meas.
class PlainMeasure : public BaseMeasure
{
public:
    // The constructors stand for the sources of the lookups: the default one loads them from the
    // database, the next two take a set loaded before, and the last one takes four ready lists and
    // so works offline.
    PlainMeasure() : BaseMeasure(kDmTable) {}
    explicit PlainMeasure(const MeasureLookupSet& set) : BaseMeasure(kDmTable, set) {}
    explicit PlainMeasure(const SharedLookupSet& set) : BaseMeasure(kDmTable, set) {}
    PlainMeasure(const LookupList& e, const LookupList& d, const LookupList& p, const LookupList& c)
        : BaseMeasure(kDmTable, e, d, p, c)
    {
    }
    // The overrides only make the class concrete. No test here reads or writes a record through
    // them.
    RowsRead<bool> read(int) override { return false; }
    QString insertSql() override { return QString(); }
    QString updateSql(int) override { return QString(); }
};

// The position in this list is the expected elementIndex. ДМ-003 stands before ДМ.003 on purpose,
// so that a search taking the first lookalike would return 15 where the exact name asks for 16.
const LookupList kElements = {{"ДМ.001", 11}, {"ДМ.002", 12}, {"Х1", 14}, {"ДМ-003", 15}, {"ДМ.003", 16}};
// The part before " | " is the serial that setDeviceBySerial compares; the rest is a description
// and may be empty.
const LookupList kDevices = {{"1234 | нивелир", 1}, {"5678 | ", 2}};
const LookupList kPerformers = {{"Иванов И.И. | Иванов", 1}, {"Петров П.П. | Петров", 2}};
// The placeholder with id -1 takes index 0, so the cycles 1 and 2 stand at the indexes 1 and 2.
const LookupList kCycles = {{"Не выбран цикл", -1}, {"01.03.23 | 31.03.23 | весна", 1}, {"01.09.23 | 30.09.23 | осень", 2}};

// Gives a fresh record on each call, so that ids set by one case cannot reach the next.
PlainMeasure offline()
{
    return PlainMeasure(kElements, kDevices, kPerformers, kCycles);
}

} // namespace

// Qt by itself reads a two-digit year as 19yy, so without a shift of the century "15.03.24" would
// land in 1924.
TEST(BaseMeasure, CycleDatesMeanTheYears2000To2099)
{
    EXPECT_EQ(parseCycleDate("31.12.99"), QDate(2099, 12, 31));
    EXPECT_EQ(parseCycleDate("01.01.00"), QDate(2000, 1, 1));
    EXPECT_EQ(parseCycleDate("15.03.24"), QDate(2024, 3, 15));
}

TEST(BaseMeasure, ListConstructorBuildsRangesOfThreePartEntriesOnly)
{
    const PlainMeasure m = offline();
    EXPECT_EQ(m.cycles(), kCycles);
    ASSERT_EQ(m.cycleRanges().size(), 2);  // the placeholder gets none
    EXPECT_EQ(m.cycleRanges()[0].cycle_id, 1);
    // The text of a list entry carries no cycle number, so a range built from it holds 0. Ranges
    // loaded from the database do carry one, as StandardConstructorLoadsTheFourLists checks.
    EXPECT_EQ(m.cycleRanges()[0].number, 0);
    EXPECT_EQ(m.cycleRanges()[0].date_start, QDate(2023, 3, 1));
    EXPECT_EQ(m.cycleRanges()[0].date_end, QDate(2023, 3, 31));
    EXPECT_EQ(m.cycleRanges()[1].description, "осень");
    // An id of -1 means not set. A new record has neither been found in the database nor been
    // validated.
    EXPECT_EQ(m.elementId, -1);
    EXPECT_EQ(m.measId, -1);
    EXPECT_FALSE(m.exists);
    EXPECT_FALSE(m.valid);

    PlainMeasure split = offline();
    split.setCycles({{"01.01.24 | 02.01.24 | a | b", 7}, {"01.01.24 | 02.01.24 | ", 8}});
    ASSERT_EQ(split.cycleRanges().size(), 1);  // a description holding " | " gets no range; an empty one does
    EXPECT_EQ(split.cycleRanges()[0].cycle_id, 8);
}

// Letter case, Latin or Cyrillic lookalikes and the separator do not matter to the search:
// "dm-002" finds ДМ.002. The length does matter, and an element of exactly the given name goes
// before a lookalike.
TEST(BaseMeasure, SetElementByName)
{
    struct Row { const char* name; int status; int id; int index; };
    const Row rows[] = {
        {"ДМ.001", 0, 11, 0},
        {"ДM.002", 0, 12, 1},   // Latin M
        {"dm-002", 0, 12, 1},
        {"X1", 0, 14, 2},       // found only with the name as the pattern source (second pass)
        {"ДМ.01", 7, 99, 5},    // another length: not found, the element kept
        {"ДМ.7", 7, 99, 5},
        {"ДМ.003", 0, 16, 4},   // the element of that very name, not the lookalike listed before it
        {"ДМ-003", 0, 15, 3},
        {"ДМ 003", 0, 15, 3},   // no element of that name: the first lookalike
    };
    for (const Row& r : rows) {
        PlainMeasure m = offline();
        // Values no list entry has. The rows with status 7 expect them back, which shows that a
        // failed search leaves the id and the index alone.
        m.elementId = 99;
        m.elementIndex = 5;
        EXPECT_EQ(m.setElementByName(QString::fromUtf8(r.name)), r.status) << r.name;
        EXPECT_EQ(m.elementId, r.id) << r.name;
        EXPECT_EQ(m.elementIndex, r.index) << r.name;
        // The name is stored as given, also when nothing was found, and validationMessage quotes
        // it later.
        EXPECT_EQ(m.elementName, QString::fromUtf8(r.name));
    }
}

// The import's resolver finds the element setElementByName finds, for every
// row of the table above, whatever the order in which the names come.
TEST(BaseMeasure, ResolverFindsWhatSetElementByNameFinds)
{
    const char* names[] = {"ДМ-003", "ДМ.001", "ДM.002", "dm-002", "X1", "ДМ.01", "ДМ.003", "ДМ 003", "ДМ.001"};
    // One resolver serves the whole loop, so whatever it remembers from earlier names must not
    // change a later answer. ДМ.001 comes twice to cover a repeated name.
    MeasureLineResolver resolver;
    for (const char* name : names) {
        PlainMeasure direct = offline();
        const int status = direct.setElementByName(QString::fromUtf8(name));
        PlainMeasure resolved = offline();
        // A null date and a null string are passed because only the element is compared here.
        resolver.resolve(resolved, QString::fromUtf8(name), QDateTime(), QString());
        // After a miss the resolved record still has the -1 it was built with, as it gets no
        // marker value like the records of the test above.
        EXPECT_EQ(resolved.elementId, status == 0 ? direct.elementId : -1) << name;
        if (status == 0)
            EXPECT_EQ(resolved.elementIndex, direct.elementIndex) << name;
    }
}

// A file that names every element of the position once looks for none of
// them element by element, however many the position holds: its cost a line
// does not grow with the position.
TEST(BaseMeasure, ResolverLooksUpExactNamesWithoutScanning)
{
    // A thousandfold difference in size makes a scan per line show up in the counter, without any
    // timing.
    for (const int count : {10, 10000}) {
        LookupList elements;
        for (int i = 0; i < count; ++i)
            elements.append({QStringLiteral("ДМ.%1").arg(i), 1000 + i});
        elements.append({QStringLiteral("ДМ.0"), 5});  // a second of one name: the first counts
        const PlainMeasure shared(elements, kDevices, kPerformers, kCycles);
        MeasureLineResolver resolver;
        // The names come in the reverse of the list's order, so an exact lookup cannot succeed
        // just by stepping along with the list. At i = 0 the name stands twice, and id 1000 must
        // win over 5.
        for (int i = count - 1; i >= 0; --i) {
            // A record is copied from the shared one for each line, so nothing resolved for one
            // line stays in the next.
            PlainMeasure record = shared;
            resolver.resolve(record, QStringLiteral("ДМ.%1").arg(i), QDateTime(), QString());
            ASSERT_EQ(record.elementId, 1000 + i) << count;
            ASSERT_EQ(record.elementIndex, i) << count;
        }
        // No exact name cost a scan. The unknown name below costs a single one, because lookalikes
        // can be found only by going through the list.
        EXPECT_EQ(resolver.elementScans(), 0) << count;
        PlainMeasure unknown = shared;
        resolver.resolve(unknown, QStringLiteral("ДМ.x"), QDateTime(), QString());
        EXPECT_EQ(unknown.elementId, -1);
        EXPECT_EQ(resolver.elementScans(), 1) << count;
    }
}

// The setters return 0 for a listed id and 11 for an unlisted one. Only the element takes over an
// unlisted id, here 500, while its old name stays; cycle, device and performer keep the id they
// had.
TEST(BaseMeasure, SettersById)
{
    PlainMeasure m = offline();
    EXPECT_EQ(m.setElementById(12), 0);
    EXPECT_EQ(m.elementIndex, 1);
    EXPECT_EQ(m.elementName, "ДМ.002");
    EXPECT_EQ(m.setElementById(500), 11);  // outside the list, yet kept
    EXPECT_EQ(m.elementId, 500);
    EXPECT_EQ(m.elementName, "ДМ.002");

    EXPECT_EQ(m.setCycleById(2), 0);
    EXPECT_EQ(m.cycleIndex, 2);
    EXPECT_EQ(m.setCycleById(9), 11);
    EXPECT_EQ(m.cycleId, 2);
    // -1 unsets the cycle and returns 0. The index becomes 0 because the placeholder with that id
    // is the first entry of the list.
    EXPECT_EQ(m.setCycleById(-1), 0);
    EXPECT_EQ(m.cycleId, -1);
    EXPECT_EQ(m.cycleIndex, 0);

    EXPECT_EQ(m.setDeviceById(2), 0);
    EXPECT_EQ(m.deviceSerial, "5678");
    EXPECT_EQ(m.deviceIndex(), 1);
    EXPECT_EQ(m.setDeviceById(9), 11);
    EXPECT_EQ(m.deviceId, 2);
    // Unsetting the device clears the id but leaves the serial of the last one in place.
    EXPECT_EQ(m.setDeviceById(-1), 0);
    EXPECT_EQ(m.deviceId, -1);
    EXPECT_EQ(m.deviceSerial, "5678");

    EXPECT_EQ(m.setPerformerById(2), 0);
    EXPECT_EQ(m.performerIndex(), 1);
    EXPECT_EQ(m.setPerformerById(9), 11);
    EXPECT_EQ(m.performerId, 2);
    EXPECT_EQ(m.setPerformerById(-1), 0);
    EXPECT_EQ(m.performerId, -1);
}

TEST(BaseMeasure, SetDeviceBySerial)
{
    struct Row { const char* serial; int status; int id; };
    // Blanks around a serial are ignored when it is compared, so " 1234 " finds device 1, while
    // deviceSerial keeps the text with its blanks. A longer serial such as "1234a" is no match and
    // returns 9.
    const Row rows[] = {{" 1234 ", 0, 1}, {"1234", 0, 1}, {"5678", 0, 2}, {"1234a", 9, 7}, {"", 9, 7}};
    for (const Row& r : rows) {
        PlainMeasure m = offline();
        // The marker 7 is no listed id; the cases with status 9 expect it unchanged.
        m.deviceId = 7;
        EXPECT_EQ(m.setDeviceBySerial(r.serial), r.status) << r.serial;
        EXPECT_EQ(m.deviceId, r.id) << r.serial;
        EXPECT_EQ(m.deviceSerial, r.serial);
    }
    PlainMeasure lower(kElements, {{"ab12 | x", 3}}, kPerformers, kCycles);
    EXPECT_EQ(lower.setDeviceBySerial("AB12"), 9);  // case counts
}

TEST(BaseMeasure, ValidationMessages)
{
    PlainMeasure m = offline();
    m.setElementByName("ДМ.7");
    m.setDeviceById(1);
    m.setPerformerById(1);
    // The message names the parts that are absent and puts the separator between them. The call
    // also sets the valid flag, which the next line reads.
    EXPECT_EQ(m.validationMessage(" "), "Имя ДМ.7 не найдено. Не определен цикл. ");
    EXPECT_FALSE(m.valid);
    EXPECT_FALSE(m.isValid());

    PlainMeasure none = offline();
    // The serial holds a place marker of QString::arg. It has to come out as typed and must not be
    // filled by another argument of the message.
    none.setDeviceBySerial("%1 x");
    EXPECT_EQ(none.validationMessage("\n"),
              "Имя  не найдено.\nУстройство SN %1 x не найдено.\nНе определен цикл. \nНе определен исполнитель. ");

    m.setElementByName("ДМ.001");
    m.setCycleById(1);
    EXPECT_EQ(m.validationMessage(" "), "OK");
    EXPECT_TRUE(m.valid);
    // The flag is falsified by hand to show that isValid works the answer out again and stores it,
    // so a stale flag does no harm.
    m.valid = false;
    EXPECT_TRUE(m.isValid());
    EXPECT_TRUE(m.valid);
}

TEST(BaseMeasure, CycleMidDate)
{
    PlainMeasure m = offline();
    EXPECT_FALSE(m.cycleMidDate().isValid());  // no cycle
    // From 1 to 3 March the middle is 2 March at noon. From 1 to 2 March, a difference of one day,
    // it falls on the later day, again 2 March at noon.
    m.setCycles({{"01.03.23 | 03.03.23 | ", 1}, {"01.03.23 | 02.03.23 | ", 2}, {"x", 3}});
    // The id is written directly, without the setter, so cycleMidDate must find the range by
    // cycleId and not by cycleIndex.
    m.cycleId = 1;
    EXPECT_EQ(m.cycleMidDate(), QDateTime(QDate(2023, 3, 2), QTime(12, 0)));
    m.cycleId = 2;
    EXPECT_EQ(m.cycleMidDate(), QDateTime(QDate(2023, 3, 2), QTime(12, 0)));
    m.cycleId = 3;  // listed, but without a range
    EXPECT_FALSE(m.cycleMidDate().isValid());
}

TEST_F(MeasuresDbTest, StandardConstructorLoadsTheFourLists)
{
    const PlainMeasure m;
    EXPECT_EQ(m.positionId, 1);
    EXPECT_EQ(m.elements(), (LookupList{{"ДМ.001", 11}, {"ДМ.002", 12}}));
    EXPECT_EQ(m.cycles(), (LookupList{{"01.03.23 | 31.03.23 | весна", 1}, {"01.09.23 | 30.09.23 | осень", 2}}));
    EXPECT_EQ(m.devices(), (LookupList{{"1234 | нивелир", 1}, {"5678 | тахеометр", 2}}));
    EXPECT_EQ(m.performers(), (LookupList{{"Иванов И.И. | Иванов", 1}, {"Петров П.П. | Петров", 2}}));
    ASSERT_EQ(m.cycleRanges().size(), 2);
    // The number comes from the database here, unlike the 0 of a range built from list texts.
    EXPECT_EQ(m.cycleRanges()[1].number, 2);
    EXPECT_EQ(m.cycleRanges()[1].date_end, QDate(2023, 9, 30));

    PlainMeasure whole;
    // With true the loader brings three elements, where the constructor of the record above took
    // two.
    EXPECT_TRUE(whole.loadElements(true));
    EXPECT_EQ(whole.elements().size(), 3);
}

TEST_F(MeasuresDbTest, LoadersWithoutConnectionKeepTheirLists)
{
    // The record is built while the connection still stands, so there are filled lists that the
    // failing loaders could destroy.
    PlainMeasure m;
    dropConnection();
    HostTranscript out;
    EXPECT_FALSE(m.loadElements(false));
    EXPECT_FALSE(m.loadCycles());
    EXPECT_FALSE(m.loadDevices());
    EXPECT_FALSE(m.loadPerformers());
    // Each of the four loaders reports the lack of a connection once.
    EXPECT_EQ(withoutNoConnectionAdvice(out.text()).count("\nНе установлено соединение с базой данных\n"), 4);
    EXPECT_EQ(m.elements().size(), 2);
    EXPECT_EQ(m.cycleRanges().size(), 2);
    EXPECT_EQ(m.devices().size(), 2);

    const PlainMeasure empty;  // a constructor without connection leaves the lists empty
    EXPECT_TRUE(empty.elements().isEmpty());
    EXPECT_TRUE(empty.cycles().isEmpty());
}

TEST_F(MeasuresDbTest, SetCycleByDate)
{
    // The clause "overriding system value" allows an explicit id in an identity column, so the
    // test can rely on id 3.
    db().exec("insert into cycles (cycle_id, number, date_start, date_end) overriding system value values "
              "(3, 3, '2023-06-01', '2023-06-30')");
    PlainMeasure m(kElements, kDevices, kPerformers, kCycles);  // cycle 3 is not cached
    struct Row { QDate day; int status; int cycle; };
    const Row rows[] = {
        {QDate(2023, 3, 1), 0, 1},    // first day
        {QDate(2023, 3, 31), 0, 1},   // last day
        {QDate(2023, 9, 15), 0, 2},
        {QDate(2023, 5, 10), 8, -1},  // between the cycles and outside every row
        {QDate(2023, 6, 10), 8, -1},  // the server knows cycle 3, the list does not
    };
    for (const Row& r : rows) {
        // Unlike setCycleById, a failed search by date does not keep the old cycle: the marker 5
        // must turn into -1. The date itself is stored in either case.
        m.cycleId = 5;
        const QDateTime when(r.day, QTime(9, 30));
        EXPECT_EQ(m.setCycleByDate(when), r.status) << r.day.toString().toStdString();
        EXPECT_EQ(m.cycleId, r.cycle) << r.day.toString().toStdString();
        EXPECT_EQ(m.date, when);
    }
    // Without a range the entry cannot match any date by itself, but it makes id 3 known to the
    // record. Its index is 3, after the placeholder and the two cycles.
    m.setCycles(kCycles + LookupList{{"x", 3}});  // listed without a range: the server's answer is taken
    EXPECT_EQ(m.setCycleByDate(QDateTime(QDate(2023, 6, 10), QTime())), 0);
    EXPECT_EQ(m.cycleId, 3);
    EXPECT_EQ(m.cycleIndex, 3);
}

TEST_F(MeasuresDbTest, FindExistingMeasureId)
{
    // One stored measure of element 11 in cycle 1. The search goes by element and cycle, so
    // changing either of them below makes it return -1.
    db().exec("insert into dm_meas (meas_dm_id, element_id, cycle_id, device_id, date, meas, performer_id) "
              "overriding system value values (41, 11, 1, 1, '2023-03-05', 100, 1)");
    PlainMeasure m(kElements, kDevices, kPerformers, kCycles);
    m.setElementById(12);
    m.setCycleById(1);
    EXPECT_EQ(m.findExistingMeasureId(), -1);
    EXPECT_FALSE(m.exists);
    m.setElementById(11);
    EXPECT_EQ(m.findExistingMeasureId(), 41);
    EXPECT_TRUE(m.exists);
    m.setCycleById(2);
    EXPECT_EQ(m.findExistingMeasureId(), -1);
    EXPECT_TRUE(m.exists);  // never cleared
}

TEST_F(MeasuresDbTest, SharedLookupSetIsReadOnceAndSharedByRecords)
{
    MeasureLookupSet set;
    // Reads the lists once, for the elements table and the position given. The records built from
    // the set need no query of their own for them.
    ASSERT_TRUE(set.load("dm_elements", 1));
    EXPECT_EQ(set.elements.size(), 2);
    EXPECT_EQ(set.cycleRanges.size(), 2);
    const PlainMeasure a(set);
    const PlainMeasure b(set);
    // No copy of the entries: both records point at the set's data.
    EXPECT_EQ(a.elements().constData(), set.elements.constData());
    EXPECT_EQ(b.cycleRanges().constData(), set.cycleRanges.constData());
    PlainMeasure c(set);
    EXPECT_EQ(c.setElementByName("DM.002"), 0);
    // 2 September lies in the loaded range of cycle 2, so the shared set is enough to answer.
    EXPECT_EQ(c.setCycleByDate(QDateTime(QDate(2023, 9, 2), QTime())), 0);
    EXPECT_EQ(c.cycleId, 2);
    // The records of one reading hold the one set itself, and resolving
    // their lines leaves it shared.
    const SharedLookupSet shared(set);
    PlainMeasure d(shared);
    const PlainMeasure e(shared);
    EXPECT_EQ(d.setElementByName("DM.002"), 0);
    EXPECT_EQ(d.setCycleByDate(QDateTime(QDate(2023, 9, 2), QTime())), 0);
    // Equal addresses prove sharing, where equal contents would not. The setters called on d wrote
    // ids into the record and left the set alone.
    EXPECT_EQ(&d.lookups(), &e.lookups());
    EXPECT_EQ(&d.lookups(), &*shared);
}

TEST(BaseMeasure, LineFaultsAreTheRecordsOwn)
{
    PlainMeasure a(kElements, kDevices, kPerformers, kCycles);
    EXPECT_EQ(a.dateFault(), QString());
    EXPECT_EQ(a.lineFault(), QString());
    EXPECT_EQ(a.valueFault(), QString());
    a.setValueFault(QStringLiteral("Неверное число «1.2.3»"));
    // Taken while the value fault is set, so the copy starts with it. Clearing it in b must leave
    // a as it was.
    PlainMeasure b = a;
    b.setValueFault(QString());
    b.setDateFault(QStringLiteral("Неверная дата «32.01.2023»"));
    // A copy's faults change apart from the record it was copied from.
    EXPECT_EQ(a.valueFault(), QStringLiteral("Неверное число «1.2.3»"));
    EXPECT_EQ(a.dateFault(), QString());
    EXPECT_EQ(b.valueFault(), QString());
    EXPECT_EQ(b.dateFault(), QStringLiteral("Неверная дата «32.01.2023»"));
    // With all four ids set the record has no other reason to be refused, so the fault alone
    // decides the next check.
    a.setElementById(12);
    a.setDeviceById(2);
    a.setCycleById(1);
    a.setPerformerById(1);
    EXPECT_FALSE(a.isValid()) << "a value fault keeps the record from being written";
    a.setValueFault(QString());
    EXPECT_TRUE(a.isValid());
}
