/*
 * Plays out a deletion in which other users change the rows between the question and the answer.
 * Elements with one measurement each are added and read with readAskedElements, which keeps their
 * state at the time of the question. Then a different change is made to each but the first, and
 * deleteAskedElements gets the earlier reading. It has to delete what still matches and give a
 * reason for the rest.
 */
#include "SyncFixture.h"

#include "core/ProjectContext.h"
#include "elements/ErasedRowsDeletion.h"

#include <gtest/gtest.h>

#include <functional>

// The deletion of rows erased from a drawing takes an element only while it
// still has what the question named; another user's change meanwhile keeps it.
namespace {

class ErasedRowsDeletionTest : public SyncFixture
{
protected:
    void SetUp() override
    {
        SyncFixture::SetUp();
        // A fatal failure or a skip in the base SetUp returns only from that function, so it is
        // asked about here; otherwise the insert below would run without a prepared database.
        if (HasFatalFailure() || IsSkipped())
            return;
        cycle = db().scalar("INSERT INTO cycles (number) VALUES (1) RETURNING cycle_id").toInt();
    }

    void addMeasurement(int element, double value)
    {
        db().exec(QStringLiteral("INSERT INTO dm_meas (element_id, cycle_id, meas) VALUES (%1, %2, %3)")
                      .arg(element).arg(cycle).arg(value));
    }

    int cycle = -1;
};

} // namespace

TEST_F(ErasedRowsDeletionTest, TakesOnlyTheElementsStillAsAsked)
{
    struct Case {
        const char* name;
        std::function<void(TestDatabase&, int, int, int)> change;   // (db, id, cycle, other position): another user's, while the question waits
        const char* left;                                          // "" when deleted
    };
    const Case cases[] = {
        {"ДМ.1", [](TestDatabase&, int, int, int) {}, ""},
        {"ДМ.2", [](TestDatabase& d, int id, int cycle, int) {
             d.exec(QStringLiteral("INSERT INTO dm_meas (element_id, cycle_id, meas) VALUES (%1, %2, 2)").arg(id).arg(cycle));
         },
         "ДМ.2: добавлены измерения (в вопросе 1, сейчас 2)"},
        {"ДМ.3", [](TestDatabase& d, int id, int cycle, int other) {
             // The count is 1 before and after, and only the value differs. Comparing counts would
             // miss this, so the reading has to reflect the contents of the measurements too.
             d.exec(QStringLiteral("UPDATE dm_meas SET meas = 99 WHERE element_id = %1").arg(id));
         }, "ДМ.3: изменены измерения (в вопросе 1, сейчас 1)"},
        {"ДМ.4", [](TestDatabase& d, int id, int cycle, int other) {
             d.exec(QStringLiteral("INSERT INTO dm_inspection (element_id, cycle_id) VALUES (%1, %2)").arg(id).arg(cycle));
         }, "ДМ.4: добавлены листы обследования (в вопросе 0, сейчас 1)"},
        {"ДМ.5", [](TestDatabase& d, int id, int cycle, int other) {
             d.exec(QStringLiteral("UPDATE dm_elements SET element_name = 'ДМ.X' WHERE element_id = %1").arg(id));
         }, "ДМ.5: переименован в ДМ.X"},
        {"ДМ.6", [](TestDatabase& d, int id, int cycle, int other) {
             d.exec(QStringLiteral("UPDATE dm_elements SET position_id = %1 WHERE element_id = %2").arg(other).arg(id));
         }, "ДМ.6: перенесен в другую позицию"},
        {"ДМ.7", [](TestDatabase& d, int id, int cycle, int other) {
             d.exec(QStringLiteral("DELETE FROM dm_elements WHERE element_id = %1").arg(id));
         }, "ДМ.7: уже удален другим пользователем"},
    };
    QVector<int> ids;
    for (const Case& c : cases) {
        // ids follows the order of cases, and the later loops rely on it: cases[i] changes the row
        // ids[i].
        ids << addRow("dm_elements", "dm", QString::fromUtf8(c.name), 0, 0, 0);
        addMeasurement(ids.back(), 1);
    }
    PGconn* conn = projectContext().connection();
    const QVector<AskedElement> asked = *readAskedElements(conn, "dm_elements", ids, position());
    ASSERT_EQ(asked.size(), int(std::size(cases)));
    for (const AskedElement& e : asked) {
        EXPECT_EQ(e.measurements, 1);
        EXPECT_EQ(e.inspections, 0);
    }
    // An element of another position is never among those asked about.
    const int elsewhere = addRow("dm_elements", "dm", QStringLiteral("ДМ.9"), 0, 0, 0, "exist", otherPosition());
    EXPECT_TRUE(readAskedElements(conn, "dm_elements", {elsewhere}, position())->isEmpty());

    for (int i = 0; i < ids.size(); ++i)
        cases[i].change(db(), ids[i], cycle, otherPosition());
    // A kept element is no error: ok stays true, and the reasons are in left. The totals cover
    // deleted elements alone, hence 1 measurement although the others had theirs.
    const ErasedRowsOutcome outcome = deleteAskedElements(conn, "dm_elements", asked);
    ASSERT_TRUE(outcome.ok) << outcome.error.toStdString();
    EXPECT_EQ(outcome.deletedIds, QVector<int>{ids[0]});
    EXPECT_EQ(outcome.deletedNames, QStringList{QStringLiteral("ДМ.1")});
    EXPECT_EQ(outcome.measurements, 1);
    EXPECT_EQ(outcome.inspections, 0);
    QStringList left;
    for (const Case& c : cases)
        if (*c.left)
            left << QString::fromUtf8(c.left);
    EXPECT_EQ(outcome.left, left);
    // What was left keeps everything another user gave it.
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from dm_meas where element_id = %1").arg(ids[1])), "2");
    // ids[6] is not in the list because the other user's change had already deleted that row; five
    // of the seven remain.
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from dm_elements where element_id = any('{%1,%2,%3,%4,%5}')")
                              .arg(ids[1]).arg(ids[2]).arg(ids[3]).arg(ids[4]).arg(ids[5])),
              "5");
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from dm_meas where element_id = %1").arg(ids[0])), "0");
    // An idle connection shows that the deletion left no transaction open, which would hold its
    // locks and take in the caller's next statements.
    EXPECT_EQ(PQtransactionStatus(conn), PQTRANS_IDLE);
}
