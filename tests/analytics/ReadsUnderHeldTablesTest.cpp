// The reads behind a position's norms, its thermal profiles and contours, its
// thermal and deformation analytics, the summary of its states and the
// passport's state tables, while a colleague's session keeps their table
// locked whole (ACCESS EXCLUSIVE, as VACUUM FULL or ALTER do) beyond a short
// bound: each read says it was refused, naming who holds the table, and none
// passes for "no norms", "no wells" or "no measurements": no state or verdict
// is taken from it and nothing is written. With nobody holding anything the
// same reads find their rows in silence.

#include "PassportFixture.h"

#include "analytics/DMAnalytics.h"
#include "analytics/PositionPassport.h"
#include "analytics/PositionSummary.h"
#include "analytics/TSAnalytics.h"
#include "core/Sql.h"
#include "nrxhostgate/hostdialogdriver.h"
#include "projects/ContourClass.h"
#include "projects/Position.h"
#include "projects/PositionAttributes.h"
#include "projects/TermalProfile.h"
#include "support/HostTranscript.h"

#include <QAbstractItemModel>
#include <QMessageBox>
#include <QPointF>
#include <QTableView>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

// What a read gave: found as the database holds it, or refused with its words.
struct Met
{
    bool found = false;
    bool refused = false;
    QString why;
};

template <class T>
Met metOf(const RowsRead<T>& read, bool found)
{
    return {read.ok() && found, !read.ok(), read.why()};
}

// The position "Поз.1" read whole before the table is held: its wells and
// marks are then known to the analytics.
std::unique_ptr<Position> firstPosition()
{
    RowsRead<std::unique_ptr<Position>> read = Position::readWhole(1);
    return read ? std::move(*read) : std::make_unique<Position>();
}

const QVector<int> kCycles{1, 2, 3};

// The passport of "Поз.1", opened while nobody holds anything.
PositionPassport* openPassport = nullptr;

int stateRows(const char* view)
{
    return openPassport->findChild<QTableView*>(QLatin1String(view))->model()->rowCount();
}

struct Case
{
    const char* read;
    const char* table;
    // The start of the box said over the form; empty when the refusal is
    // handed to the caller.
    const char* said;
    std::function<Met()> run;
};

const Case kCases[] = {
    {"norms of the position", "positions_attributes", "",
     [] {
         const RowsRead<PositionAttributes> read = PositionAttributes::readOfPosition(1);
         return metOf(read, read && read->loaded && read->averagediff == 2.0);
     }},
    {"norms before their save", "positions_attributes", "",
     [] {
         const PositionAttributes attributes;
         const RowsRead<bool> stored = attributes.exists(-1, 1);
         return metOf(stored, stored && *stored);
     }},
    {"position read whole, its norms", "positions_attributes", "",
     [] {
         const RowsRead<std::unique_ptr<Position>> read = Position::readWhole(1);
         return metOf(read, read && (*read)->attributes && (*read)->attributes->loaded);
     }},
    {"thermal profile", "termal_profiles_points", "",
     [] {
         TermalProfileClass profile;
         profile.profile_id = 8;
         const RowsRead<bool> read = profile.read();
         return metOf(read, read && *read && profile.points.size() == 2 && profile.name == QStringLiteral("Т-1"));
     }},
    {"contour", "contours_points", "",
     [] {
         ContourClass contour;
         contour.contour_id = 5;
         const RowsRead<bool> read = contour.read();
         return metOf(read, read && *read && contour.points.size() == 3 && contour.name == QStringLiteral("К-1"));
     }},
    {"contour's row before its save", "contours", "",
     [] {
         ContourClass contour;
         contour.contour_id = 5;
         contour.position_id = 1;
         const RowsRead<bool> stored = contour.readExistsForPosition();
         return metOf(stored, stored && *stored);
     }},
    {"the same outline stored", "contours", "",
     [] {
         ContourClass contour;
         contour.position_id = 1;
         for (const QPointF at : {QPointF(0, 0), QPointF(10, 0), QPointF(10, 10)}) {
             ContourPoint point;
             point.x = at.x();
             point.y = at.y();
             contour.points << point;
         }
         const RowsRead<QString> same = contour.readSameStoredContour();
         return metOf(same, same && same->isEmpty());
     }},
    {"thermal analytics", "ts_meas", "",
     [] {
         const std::unique_ptr<Position> position = firstPosition();
         TSPositionAnalytics analytics(position.get());
         analytics.setCycleIds(kCycles);
         const RowsRead<ReadDone> read = analytics.read();
         return metOf(read, analytics.seriesByCycle.value(3).size() == 2);
     }},
    {"deformation analytics", "dm_meas", "",
     [] {
         const std::unique_ptr<Position> position = firstPosition();
         DMPositionAnalytics analytics(position.get());
         analytics.addCycleIds(kCycles);
         const RowsRead<ReadDone> read = analytics.read();
         return metOf(read, analytics.elevationsByCycle.value(3).size() == 4);
     }},
    {"summary of the states, its wells", "ts_meas", "",
     [] {
         const RowsRead<PositionSummaryStates> read = assessPositionStates(1, kCycles, {});
         return metOf(read, read && read->loaded && read->ground != 5);
     }},
    {"summary of the states, its marks", "dm_meas", "",
     [] {
         const RowsRead<PositionSummaryStates> read = assessPositionStates(1, kCycles, {});
         return metOf(read, read && read->loaded && read->settlement != 5);
     }},
    {"thermal states of the passport", "ts_meas", "Замеры термоскважин позиции не прочитаны из базы данных: ",
     [] {
         openPassport->loadThermalStates();
         const int rows = stateRows("PositionStates");
         return Met{rows > 0, rows == 0, QString()};
     }},
    {"deformation states of the passport", "dm_meas", "Замеры деформационных марок позиции не прочитаны из базы данных: ",
     [] {
         openPassport->loadDeformationStates();
         const int rows = stateRows("SettlementsStates");
         return Met{rows > 0, rows == 0, QString()};
     }},
};

class ReadsUnderHeldTables : public PassportDbTest
{
protected:
    void SetUp() override
    {
        PassportDbTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        db().exec("insert into termal_profiles (profile_id, position_id, profile_name, origx, origy, hscale, vscale,"
                  " pkstep, byelevation, tofooter) overriding system value values (8, 1, 'Т-1', 0, 0, 1, 10, 100, 0, 0);"
                  "insert into termal_profiles_points (profile_id, element_id, param, dist) values"
                  " (8, 21, 0, 0), (8, 22, 1, 10);"
                  "insert into contours (contour_id, position_id, contour_name) overriding system value values"
                  " (5, 1, 'К-1');"
                  "insert into contours_points (contour_id, x, y, param, dist) values"
                  " (5, 0, 0, 0, 0), (5, 10, 0, 1, 10), (5, 10, 10, 2, 20);");
        ASSERT_TRUE(sql::exec(projectContext().connection(), QStringLiteral("SET lock_timeout = 200")).commandOk());
        HostDialogDriver::instance().watch();
        // Every message box is read and closed; any other dialog left open is closed too.
        HostDialogDriver::instance().setHandler([this](QWidget* modal) {
            if (auto* box = qobject_cast<QMessageBox*>(modal))
                boxes << box->text();
            HostDialogActions::reject(modal);
            return true;
        });
        m_passport = std::make_unique<PositionPassport>();
        openPassport = m_passport.get();
    }

    void TearDown() override
    {
        openPassport = nullptr;
        m_passport.reset();
        HostDialogDriver::instance().setHandler(nullptr);
        PassportDbTest::TearDown();
    }

    bool hold(const QString& statement) { return sql::exec(db().conn(), statement).ok(); }
    QStringList rowsOf(const QString& table)
    {
        return db().rows(QStringLiteral("select * from %1 order by 1, 2").arg(table));
    }

    QStringList boxes;

private:
    std::unique_ptr<PositionPassport> m_passport;
};

} // namespace

TEST_F(ReadsUnderHeldTables, EachReadSaysItWasRefusedNamingTheHolderAndGivesNoVerdict)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(QStringLiteral("%1, %2 held").arg(QLatin1String(c.read), QLatin1String(c.table)).toStdString());
        const QString table = QLatin1String(c.table);
        const QString holder = QStringLiteral("таблицу %1 держит пользователь %2").arg(table, TestDatabase::server().user);

        // Nobody holds anything: the rows are found, nothing is said.
        boxes.clear();
        {
            HostTranscript out;
            const Met free = c.run();
            EXPECT_TRUE(free.found) << free.why.toStdString();
            EXPECT_FALSE(free.refused);
            EXPECT_EQ(boxes, QStringList());
            EXPECT_FALSE(out.text().contains(QStringLiteral("не прочитан"))) << out.text().toStdString();
        }

        const QStringList before = rowsOf(table);
        ASSERT_TRUE(hold(QStringLiteral("BEGIN; LOCK TABLE public.%1 IN ACCESS EXCLUSIVE MODE").arg(table)));
        boxes.clear();
        const Met held = c.run();
        ASSERT_TRUE(hold(QStringLiteral("ROLLBACK")));

        EXPECT_FALSE(held.found);
        EXPECT_TRUE(held.refused);
        EXPECT_EQ(rowsOf(table), before);
        if (QLatin1String(c.said).size() == 0) {
            // Handed to the caller in the system's words, naming the holder.
            EXPECT_TRUE(held.why.contains(holder)) << held.why.toStdString();
            EXPECT_EQ(boxes, QStringList());
            continue;
        }
        // Said once over the form, naming the holder.
        ASSERT_EQ(boxes.size(), 1) << boxes.join('\n').toStdString();
        EXPECT_TRUE(boxes.first().startsWith(QString::fromUtf8(c.said))) << boxes.first().toStdString();
        EXPECT_TRUE(boxes.first().contains(holder)) << boxes.first().toStdString();
    }
}

// A passport opened while the norms were held has none to write back: after
// the holder goes, "Применить" writes over neither the norms nor the position.
TEST_F(ReadsUnderHeldTables, APassportWhoseNormsWereRefusedWritesNothingOnApply)
{
    const QStringList norms = rowsOf(QStringLiteral("positions_attributes"));
    const QStringList positions = rowsOf(QStringLiteral("positions"));
    ASSERT_TRUE(hold(QStringLiteral("BEGIN; LOCK TABLE public.positions_attributes IN ACCESS EXCLUSIVE MODE")));
    PositionPassport passport;
    ASSERT_TRUE(hold(QStringLiteral("ROLLBACK")));
    EXPECT_TRUE(std::any_of(boxes.cbegin(), boxes.cend(), [](const QString& box) {
        return box.startsWith(QStringLiteral("Данные позиции не прочитаны из базы данных: "));
    })) << boxes.join('\n').toStdString();
    EXPECT_FALSE(passport.positionFound());

    HostTranscript out;
    passport.applyChanges();
    EXPECT_EQ(rowsOf(QStringLiteral("positions_attributes")), norms);
    EXPECT_EQ(rowsOf(QStringLiteral("positions")), positions);
    EXPECT_FALSE(out.text().contains(QStringLiteral("записаны в базу данных"))) << out.text().toStdString();
}
