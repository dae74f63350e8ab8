/*
 * Checks the import of measurements below the dialog: a list of records goes into run(), which
 * returns the report lines, and the tests compare those lines with rp_meas. Records builds the
 * input over one set of lookups, and Answers stands in for the user when a stored measurement is
 * in the way. The cases cover overwriting, repeated pairs, missing values, rows the server refuses
 * and several stored measurements for one pair.
 */
#include "RpDbFixture.h"

#include "kinds/rp/RPMeasure.h"
#include "kinds/rp/RPMeasureImport.h"
#include "measures/MeasureLookups.h"

#include <limits>
#include <memory>
#include <vector>

namespace {

// Records over one lookup set, as the import dialog builds them.
class Records
{
public:
    Records() { EXPECT_TRUE(lookups.load(QStringLiteral("rp_elements"), 1)); }

    // An invalid date becomes an empty QDateTime, which is how a row without a date reaches the
    // import.
    RPMeasure* add(int element, int cycle, const QDate& date, double meas, double precis = 0.002)
    {
        auto* r = new RPMeasure(lookups);
        r->setElementById(element);
        r->setCycleById(cycle);
        r->setDeviceById(1);
        r->setPerformerById(1);
        r->date = date.isValid() ? QDateTime(date, QTime(0, 0)) : QDateTime();
        r->meas = meas;
        r->precis = precis;
        owned.emplace_back(r);
        list << r;
        return r;
    }

    // Declared first and so destroyed last, after the records that were built over it.
    MeasureLookupSet lookups;
    // Plain pointers to hand to run(); the records themselves belong to the vector below.
    QList<RPMeasure*> list;
    std::vector<std::unique_ptr<RPMeasure>> owned;
};

// Answers the questions in turn, noting the names each one asks about (joined by ",").
struct Answers
{
    QList<RPMeasureImport::Answer> answers;
    QStringList asked;

    // The returned function refers to this object, which must therefore outlive the import that
    // uses it. Once the prepared answers run out it says No, so an unexpected question overwrites
    // nothing and still shows up in the noted names.
    RPMeasureImport::Question question()
    {
        return [this](const QStringList& names) {
            asked << names.join(QLatin1Char(','));
            return answers.isEmpty() ? RPMeasureImport::No : answers.takeFirst();
        };
    }
};

const QDate kMay17(2024, 5, 17);
const QString kDone = QStringLiteral("\nИмпорт измерений для репера %1 завершен");
const QString kError = QStringLiteral("\nОшибка импорта измерений для репера %1");
const QString kNothing = QStringLiteral("Импорт измерений завершен. Ничего не изменилось");
QString summary(int n)
{
    return QStringLiteral("Импорт измерений завершен. В базе данных создано (обновлено) измерений - %1 ").arg(n);
}
// The closing line when some of the rows given were not written.
QString summary(int n, int of)
{
    return QStringLiteral("Импорт измерений завершен. В базе данных создано (обновлено) измерений - %1 из %2; "
                          "не записано - %3 ")
        .arg(n)
        .arg(of)
        .arg(of - n);
}

} // namespace

TEST_F(RpDbTest, ImportInsertsThenAsksAndEachAnswerDecides)
{
    {
        Records first;
        first.add(21, 1, kMay17, 12.345);
        first.add(22, 1, kMay17, 13.1, 0.003);
        Answers none;
        RPMeasureImport run(projectContext().connection(), none.question());
        EXPECT_EQ(run.run(first.list), (QStringList{kDone.arg("RP1"), kDone.arg("RP2"), summary(2)}));
        // Nothing was stored yet, so both rows go in without a question.
        EXPECT_TRUE(none.asked.isEmpty());
    }
    struct Case
    {
        QList<RPMeasureImport::Answer> answers;
        QStringList asked;
        QStringList lines;
        QStringList stored;
    };
    // One question for both rows: every answer decides them both.
    const Case cases[] = {
        {{RPMeasureImport::No}, {"RP1,RP2"}, {kNothing}, {"21|12.345", "22|13.1"}},
        {{RPMeasureImport::Yes}, {"RP1,RP2"}, {kDone.arg("RP1"), kDone.arg("RP2"), summary(2)}, {"21|10", "22|20"}},
        {{RPMeasureImport::YesToAll}, {"RP1,RP2"}, {kDone.arg("RP1"), kDone.arg("RP2"), summary(2)}, {"21|10", "22|20"}},
        {{RPMeasureImport::NoToAll}, {"RP1,RP2"}, {kNothing}, {"21|12.345", "22|13.1"}},
    };
    for (const Case& c : cases) {
        // Puts the first values back, so that each case starts from the same table whatever the
        // case before it wrote.
        db().exec("update rp_meas set meas = case element_id when 21 then 12.345 else 13.1 end");
        Records again;
        again.add(21, 1, kMay17, 10);
        again.add(22, 1, kMay17, 20);
        Answers a;
        a.answers = c.answers;
        RPMeasureImport run(projectContext().connection(), a.question());
        EXPECT_EQ(run.run(again.list), c.lines);
        EXPECT_EQ(a.asked, c.asked);
        EXPECT_EQ(db().rows("select element_id, meas from rp_meas order by element_id"), c.stored);
    }
}

TEST_F(RpDbTest, ImportOfADuplicatePairAsksAboutTheRowWrittenEarlier)
{
    Records r;
    r.add(21, 1, kMay17, 1);
    r.add(22, 1, kMay17, 2);
    // Repeats the element and cycle of the first row with another date and value. It clashes with
    // a row of this same import, so only RP1 is asked about.
    r.add(21, 1, QDate(2024, 5, 20), 3);
    Answers a;
    a.answers = {RPMeasureImport::Yes};
    RPMeasureImport run(projectContext().connection(), a.question());
    // Three writes are reported although the table ends with two rows: the third write replaced
    // the first, leaving 20 May and value 3.
    EXPECT_EQ(run.run(r.list), (QStringList{kDone.arg("RP1"), kDone.arg("RP2"), kDone.arg("RP1"), summary(3)}));
    EXPECT_EQ(a.asked, QStringList{"RP1"});
    EXPECT_EQ(db().rows("select element_id, date, meas from rp_meas order by element_id"),
              (QStringList{"21|2024-05-20|3", "22|2024-05-17|2"}));
}

TEST_F(RpDbTest, ImportRefusesAMissingValueAndKeepsTheOtherRows)
{
    Records r;
    // Infinity stands for a value that is missing. As the elevation it makes the row unusable,
    // while as the precision, two lines below, it does not.
    r.add(21, 2, QDate(2024, 6, 20), std::numeric_limits<double>::infinity());
    r.add(22, 1, QDate(), 13.1);  // no date: noon of the cycle's middle day
    r.add(21, 1, kMay17, 12.345, std::numeric_limits<double>::infinity());
    Answers a;
    RPMeasureImport run(projectContext().connection(), a.question());
    // A missing elevation is never sent; a missing precision is stored as no value.
    EXPECT_EQ(run.run(r.list), (QStringList{kError.arg("RP1") + QStringLiteral(": в строке нет значений, которые можно записать"),
                                            kDone.arg("RP2"), kDone.arg("RP1"), summary(2, 3)}));
    // The date is filled in on the caller's record as well. Cycle 1 runs from 1 to 31 May, so its
    // middle day is the 16th.
    EXPECT_EQ(r.list[1]->date, QDateTime(QDate(2024, 5, 16), QTime(12, 0)));
    // The coalesce makes a stored NULL visible as text, apart from the ordinary 0.002.
    EXPECT_EQ(db().rows("select element_id, cycle_id, date, coalesce(precis::text, 'NULL') from rp_meas order by element_id"),
              (QStringList{"21|1|2024-05-17|NULL", "22|1|2024-05-16|0.002"}));
}

TEST_F(RpDbTest, ImportOfARowTheServerRefusesWritesTheOthers)
{
    // The same four rows with two batch settings. The report and the table must come out the same,
    // so a refused row costs only itself, however the rows are grouped.
    for (int batch : {1000, 2}) {
        SCOPED_TRACE(batch);
        db().exec("delete from rp_meas");
        Records r;
        r.add(21, 1, kMay17, 1);
        r.add(22, 1, kMay17, 2);
        r.add(23, 1, kMay17, 3);
        r.add(21, 2, QDate(2024, 6, 3), 4);
        // The records already refer to element 22, so the loss only comes to light when the row is
        // written.
        db().exec("delete from rp_elements where element_id = 22");  // after the file was read
        Answers a;
        RPMeasureImport run(projectContext().connection(), a.question(), batch);
        // Lines follow the order of the rows. The line for element 23 has an empty name, yet its
        // row is stored, as 23|1 below shows.
        EXPECT_EQ(run.run(r.list),
                  (QStringList{kDone.arg("RP1"),
                               kError.arg("RP2") + QStringLiteral(": элемент удален другим пользователем во время записи"),
                               kDone.arg(""), kDone.arg("RP1"), summary(3, 4)}));
        EXPECT_EQ(db().rows("select element_id, cycle_id from rp_meas order by element_id, cycle_id"),
                  (QStringList{"21|1", "21|2", "23|1"}));
        // Restores RP2 for the next round, which builds its records from the same elements.
        db().exec("insert into rp_elements (element_id, type_id, element_name, state_id, position_id) overriding system value"
                  " values (22, 'rp_gl', 'RP2', 'exist', 1)");
    }
}

TEST_F(RpDbTest, ImportTakesTheLowestOfTwoStoredMeasurements)
{
    // Number 9 is inserted first and has the earlier date, so only the lower id can explain why 8
    // is the one overwritten.
    db().exec("insert into rp_meas (meas_rp_id, element_id, cycle_id, device_id, date, meas, precis, performer_id)"
              " overriding system value values (9, 21, 1, 1, '2024-05-02', 1, 0.1, 1), (8, 21, 1, 1, '2024-05-03', 2, 0.1, 1)");
    Records r;
    r.add(21, 1, kMay17, 5);
    Answers a;
    a.answers = {RPMeasureImport::Yes};
    RPMeasureImport run(projectContext().connection(), a.question());
    EXPECT_EQ(run.run(r.list), (QStringList{kDone.arg("RP1"), summary(1)}));
    // 8 takes the new value 5, and 9 keeps its 1.
    EXPECT_EQ(db().rows("select meas_rp_id, meas from rp_meas order by meas_rp_id"), (QStringList{"8|5", "9|1"}));
    // An empty list is valid input and ends with the "nothing changed" line.
    EXPECT_TRUE(run.run({}).endsWith(kNothing));
}
