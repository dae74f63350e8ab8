// The analytics forms while another session keeps a table they list beyond
// the bound: each says at once, over the form, what it did not read and who
// keeps the table, and lists nothing as if there were no rows (nor saves
// such a list as CSV).

#include "PassportFixture.h"
#include "analytics/PositionPassport.h"
#include "analytics/PositionsAnalyticStatesForm.h"
#include "core/Sql.h"
#include "maps/deformation/DialogAnswers.h"
#include "nrxhostgate/hostfiledialogs.h"

#include <QComboBox>
#include <QFile>
#include <QTableView>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

struct HeldCase
{
    const char* table;   // kept by the other session
    const char* what;    // the words of what was not read
    // Opens the form; the count of rows it lists of the table.
    std::function<int()> open;
};

void expectRefusalsSaid(TestDatabase& db, const std::vector<HeldCase>& cases)
{
    const QString holder = QStringLiteral("пользователь %1").arg(TestDatabase::server().user);
    ASSERT_TRUE(sql::exec(projectContext().connection(), QStringLiteral("SET lock_timeout = 200")).commandOk());
    for (const HeldCase& c : cases) {
        SCOPED_TRACE(c.table);
        ASSERT_TRUE(sql::exec(db.conn(), QStringLiteral("BEGIN")).commandOk());
        ASSERT_TRUE(sql::exec(db.conn(), QStringLiteral("LOCK TABLE %1 IN ACCESS EXCLUSIVE MODE").arg(c.table)).commandOk());
        int listed = -1;
        QStringList boxes;
        {
            MessageBoxAnswer answer(QMessageBox::Ok);
            listed = c.open();
            boxes = answer.texts;
        }
        sql::exec(db.conn(), QStringLiteral("ROLLBACK"));
        const QString said = QStringLiteral("Внимание|%1 не прочитаны из базы данных: ").arg(c.what);
        const auto it = std::find_if(boxes.cbegin(), boxes.cend(), [&](const QString& box) { return box.startsWith(said); });
        ASSERT_NE(it, boxes.cend()) << boxes.join('\n').toStdString();
        EXPECT_TRUE(it->contains(QStringLiteral("таблицу %1 держит %2").arg(c.table, holder))) << it->toStdString();
        EXPECT_EQ(listed, 0);
    }
}

// The project of the passports, "Поз.1" current.
class PassportUnderHeldTable : public PassportDbTest
{
};

} // namespace

TEST_F(PassportUnderHeldTable, TheAnalyticStatesSayWhoKeepsThePositionsAndListNone)
{
    expectRefusalsSaid(db(), {{"positions", "Позиции проекта", [] {
                                   PositionsAnalyticStatesForm form;
                                   QTemporaryDir dir;
                                   HostFileAnswers::instance().push(dir.filePath(QStringLiteral("states.csv")));
                                   form.exportToCsv();
                                   HostFileAnswers::instance().clear();
                                   EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("states.csv"))));
                                   return form.findChild<QTableView*>(QStringLiteral("PositionList"))->model()->rowCount();
                               }}});
}

TEST_F(PassportUnderHeldTable, ThePassportSaysWhoKeepsATableItListsAndListsNoneOfIt)
{
    expectRefusalsSaid(db(), {{"norm_sp22_13330", "Нормативные значения", [] {
                                   PositionPassport p;
                                   return p.findChild<QComboBox*>(QStringLiteral("NormCombo"))->count();
                               }}});
}
