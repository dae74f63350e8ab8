/*
 * Checks how a position, its attributes and its dependent records are read from and written to the
 * database, and how optional numbers turn into text and back. The records take no connection as an
 * argument, so a ProjectFixture must be alive to connect the shared context before they are used.
 * Cases either insert rows with plain SQL and read them through the classes, or write through the
 * classes and look at the row with SQL on the fixture's own session.
 */
#include "ProjectFixture.h"

#include "core/Sql.h"
#include "projects/ContourClass.h"
#include "projects/DeformationProfile.h"
#include "projects/Position.h"
#include "projects/PositionAttributes.h"
#include "projects/PositionFileRecord.h"
#include "projects/TermalProfile.h"
#include "support/PositionRead.h"
#include "support/ReadFound.h"

#include <cmath>
#include <functional>

namespace {
// Stands for "not set" in the numeric attributes. Unlike NaN it equals itself, so the EXPECT_EQ
// comparisons below work.
const double inf = std::numeric_limits<double>::infinity();
}

TEST(PositionAttributes, ParseOptionalNumber)
{
    // Empty or unparsable text gives the unset value instead of an error, and so does a decimal
    // comma: "12,5" is not read as 12.5. Negative infinity keeps its sign and is therefore
    // distinct from unset.
    const struct { const char* text; double expected; } cases[] = {
        {"12.5", 12.5}, {"-3", -3.0}, {"", inf}, {"abc", inf}, {"Infinity", inf}, {"inf", inf},
        {"-Infinity", -inf}, {"1e3", 1000.0}, {"12,5", inf},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseOptionalNumber(QString::fromUtf8(c.text)), c.expected) << c.text;
}

TEST(PositionAttributes, TextsAreEmptyWhenUnsetAndFixedOtherwise)
{
    PositionAttributes a;
    EXPECT_EQ(a.relativeDiffText(), QString());
    EXPECT_EQ(a.deepMinText(), QString());
    a.relativediff = 0.5;
    a.averagediff = 12.5;
    a.roll = 0.001;
    a.temperature_deep_min = 1;
    a.temperature_deep_max = 10.124;
    a.temperature_h = -0.5;
    a.constr_height = 30;
    // The relative difference and the roll are written with six decimals. The others have at least
    // two and keep further digits that were entered, so 12.5 gives "12.50" but 10.124 stays whole.
    EXPECT_EQ(a.relativeDiffText(), "0.500000");
    EXPECT_EQ(a.averageDiffText(), "12.50");
    EXPECT_EQ(a.rollText(), "0.001000");
    EXPECT_EQ(a.deepMinText(), "1.00");
    EXPECT_EQ(a.deepMaxText(), "10.124");  // as entered, never rounded to fewer places
    EXPECT_EQ(a.temperatureHText(), "-0.50");
    EXPECT_EQ(a.constrHeightText(), "30.00");
}

TEST(PositionAttributes, RoundTripKeepsUnsetValuesUnset)
{
    VELKA_REQUIRE_DB();
    ProjectFixture f;
    PositionAttributes a;
    a.position_id = 1000;
    a.relativediff = 0.5;
    a.averagediff = 12.5;
    a.temperature_bf = -0.15;
    a.base_depth = 3.25;
    ASSERT_TRUE(a.insert());
    EXPECT_GT(a.attr_id, 0);
    EXPECT_TRUE(a.loaded);
    // The roll was left unset above, and the column receives Infinity, not NULL, so reading it
    // back needs no special case.
    EXPECT_EQ(f.db.scalar(QStringLiteral("select roll from positions_attributes where attr_id=%1").arg(a.attr_id)),
              "Infinity");

    PositionAttributes b = valueRead(PositionAttributes::readOfPosition(1000));
    ASSERT_TRUE(b.loaded);
    EXPECT_EQ(b.attr_id, a.attr_id);
    EXPECT_EQ(b.relativediff, 0.5);
    EXPECT_EQ(b.averagediff, 12.5);
    EXPECT_EQ(b.temperature_bf, -0.15);
    EXPECT_EQ(b.base_depth, 3.25);
    // A norm that was not chosen is stored and read back as -1, which differs from the 0 a NULL
    // column gives.
    EXPECT_EQ(b.norm_id, -1);
    for (double v : {b.temperature_deep_min, b.temperature_deep_max, b.temperature_h, b.roll, b.constr_height})
        EXPECT_EQ(v, inf);
    EXPECT_EQ(b.rollText(), QString());

    // Update by attr id, then load by attr id.
    b.roll = 0.004;
    // Putting infinity back is how a stored value is cleared: update writes it over the earlier
    // 0.5.
    b.relativediff = inf;
    b.norm_id = 2;
    ASSERT_TRUE(b.update());
    PositionAttributes c;
    // A key of -1 is left out of the search, so this finds the row by its attribute id alone.
    ASSERT_TRUE(foundBy(c.read(a.attr_id, -1)));
    EXPECT_EQ(c.roll, 0.004);
    EXPECT_EQ(c.relativediff, inf);
    EXPECT_EQ(c.norm_id, 2);
    EXPECT_EQ(c.position_id, 1000);

    EXPECT_TRUE(foundBy(c.exists(c.attr_id, -1)));
    EXPECT_TRUE(foundBy(c.exists(-1, 1000)));
    // When both keys are given, one row must match both: the same attribute id with position 1001
    // is not found.
    EXPECT_TRUE(foundBy(c.exists(c.attr_id, 1000)));
    EXPECT_FALSE(foundBy(c.exists(c.attr_id, 1001)));
    EXPECT_FALSE(foundBy(c.exists(-1, 1001)));
}

TEST(PositionAttributes, NullColumnsAndDuplicateRows)
{
    VELKA_REQUIRE_DB();
    ProjectFixture f;
    f.db.exec("insert into positions_attributes (position_id, temperature_deep_max) values (1000, 7.5), (1001, null)");
    const PositionAttributes a = valueRead(PositionAttributes::readOfPosition(1000));
    ASSERT_TRUE(a.loaded);
    EXPECT_EQ(a.base_depth, 7.5);  // a NULL foundation depth takes the maximum depth
    EXPECT_EQ(a.norm_id, 0);       // a NULL norm reads as 0
    const PositionAttributes b = valueRead(PositionAttributes::readOfPosition(1001));
    ASSERT_TRUE(b.loaded);
    // With the maximum depth NULL as well there is nothing to fall back on, and the foundation
    // depth stays unset.
    EXPECT_EQ(b.base_depth, inf);

    f.db.exec("insert into positions_attributes (position_id) values (1001)");
    PositionAttributes c;
    // Two rows for one position are ambiguous. Both calls then answer "not found" and the record
    // stays unloaded, instead of one of the rows being picked.
    EXPECT_FALSE(foundBy(c.exists(-1, 1001)));
    EXPECT_FALSE(foundBy(c.read(-1, 1001)));
    EXPECT_FALSE(c.loaded);
}

TEST(PositionAttributes, NameLikeValuesCannotChangeTheStatement)
{
    VELKA_REQUIRE_DB();
    ProjectFixture f;
    const std::unique_ptr<Position> held = positionRead(1000);
    Position& p = *held;
    ASSERT_TRUE(p.loaded);
    // The quote would end a string literal if the name were pasted into the statement. The four
    // fixture rows still being there and the name coming back unchanged show that it travelled as
    // a value.
    p.name = QStringLiteral("O'Brien'); delete from positions; --");
    ASSERT_TRUE(p.update());
    EXPECT_EQ(f.db.scalar("select count(*) from positions"), "4");
    EXPECT_EQ(f.db.scalar("select position from positions where position_id=1000"), p.name);
}

TEST(Position, LoadsItsRowAndChildren)
{
    VELKA_REQUIRE_DB();
    ProjectFixture f;
    // ДМ.2 goes in ahead of ДМ.1 so that the order of the result can't come from the order of
    // insertion. The ts element belongs to position 1002, and only the first contour gets points.
    f.db.exec(
        "insert into dm_elements (element_name, type_id, state_id, position_id, x, y, z) values "
        " ('ДМ.2', 'dm', 'exist', 1001, 1, 2, 3), ('ДМ.1', 'dm', null, 1001, null, null, null);"
        "insert into ts_elements (element_name, type_id, position_id, x, y, z) values ('ТС.1', 'ts', 1002, 5, 6, 7);"
        "insert into positions_files (position_id, content) values (1001, 'x');"
        "insert into contours (contour_id, position_id, contour_name) overriding system value values"
        " (50, 1001, 'с точками'), (51, 1001, 'пустой');"
        "insert into contours_points (contour_id, x, y, param, dist) values (50, 1, 2, 0, 0), (50, 3, 4, 1, 2.8);"
        "insert into termal_profiles (profile_id, position_id, profile_name) overriding system value values (70, 1001, 'т');"
        "insert into deformation_profiles (profile_id, position_id, profile_name) overriding system value values (80, 1001, 'д');");

    const std::unique_ptr<Position> held = positionRead(1001);

    Position& p = *held;
    ASSERT_TRUE(p.loaded);
    EXPECT_EQ(p.project_id, 1);
    EXPECT_EQ(p.object_id, 10);
    EXPECT_EQ(p.subobject_id, 100);
    EXPECT_EQ(p.name, "П-2");
    EXPECT_TRUE(p.position_type);
    ASSERT_NE(p.fileRecord, nullptr);
    EXPECT_TRUE(p.fileRecord->loaded);
    EXPECT_EQ(p.file_id, p.fileRecord->file_id);

    // No attributes row yet: a record for this position that insert can create.
    ASSERT_NE(p.attributes, nullptr);
    // The record exists although no row does, so code that needs to know whether attributes are
    // stored must look at loaded, not at the pointer.
    EXPECT_FALSE(p.attributes->loaded);
    EXPECT_EQ(p.attributes->position_id, 1001);
    EXPECT_EQ(p.attr_id, -1);
    EXPECT_EQ(p.attributes->relativediff, inf);
    ASSERT_TRUE(p.attributes->insert());
    EXPECT_EQ(f.db.scalar("select count(*) from positions_attributes where position_id=1001"), "1");

    // The points come sorted by name. For ДМ.1 the NULL coordinates read as 0 and the NULL state
    // as an empty group, so a missing coordinate can't be told from a real zero here.
    ASSERT_EQ(p.dm_points.size(), 2);
    EXPECT_EQ(p.dm_points[0].name, "ДМ.1");
    EXPECT_EQ(p.dm_points[0].x, 0.0);
    EXPECT_EQ(p.dm_points[0].group, QString());
    EXPECT_EQ(p.dm_points[1].name, "ДМ.2");
    EXPECT_EQ(p.dm_points[1].z, 3.0);
    EXPECT_EQ(p.dm_points[1].group, "exist");
    EXPECT_TRUE(p.ts_points.isEmpty());

    // A contour or deformation profile without points is not listed; a temperature profile is.
    ASSERT_EQ(p.contours.size(), 1);
    EXPECT_EQ(p.contours[0]->name, "с точками");
    EXPECT_EQ(p.contours[0]->points.size(), 2);
    EXPECT_TRUE(p.deformationProfiles.isEmpty());
    ASSERT_EQ(p.termalProfiles.size(), 1);
    EXPECT_EQ(p.termalProfiles[0]->name, "т");
}

TEST(Position, UnknownPositionLoadsNothing)
{
    VELKA_REQUIRE_DB();
    ProjectFixture f;
    const std::unique_ptr<Position> held = positionRead(4242);
    Position& p = *held;
    // The read still hands back an object for an unknown id. Its attributes and fileRecord are
    // null, so loaded has to be checked before either is dereferenced.
    EXPECT_FALSE(p.loaded);
    EXPECT_EQ(p.attributes, nullptr);
    EXPECT_EQ(p.fileRecord, nullptr);
    EXPECT_TRUE(p.dm_points.isEmpty());
    EXPECT_TRUE(p.contours.isEmpty());
}

TEST(Position, UpdateWritesTheRow)
{
    VELKA_REQUIRE_DB();
    ProjectFixture f;
    const std::unique_ptr<Position> held = positionRead(1000);
    Position& p = *held;
    p.subobject_id = 110;
    p.position_type = true;
    p.name = "Новое имя";
    ASSERT_TRUE(p.update());
    // The flag set to true above is stored as the number 1.
    EXPECT_EQ(f.db.scalar("select subobject_id||'|'||position||'|'||position_type from positions where position_id=1000"),
              "110|Новое имя|1");
}

// Another session keeps one of the tables a position is read from locked whole
// beyond the bound (a maintenance): the position is never read short of what
// it holds, nor taken for one that is not stored; the refusal names the table
// and who keeps it. A stored profile is not taken for a new one either, so
// its save writes no second row. With nothing held the same reads succeed.
TEST(Position, AReadOfAHeldTableIsRefusedNamingTheHolder)
{
    VELKA_REQUIRE_DB();
    ProjectFixture f;
    f.db.exec("insert into dm_elements (element_name, type_id, state_id, position_id) values ('ДМ.1', 'dm', 'exist', 1001);"
              "insert into positions_files (position_id, content) values (1001, 'x');"
              "insert into deformation_profiles (profile_id, position_id, profile_name) overriding system value values"
              " (80, 1001, 'д');");
    // The reads below run on this session while the same thread holds the lock on the other one,
    // so without a limit on waiting they could block the test for good.
    ASSERT_TRUE(sql::exec(f.ctx.Connection, QStringLiteral("SET lock_timeout = 200")).commandOk());
    // Whether the whole position was read (and found), or why not.
    const auto whole = []() -> RowsRead<bool> {
        const RowsRead<std::unique_ptr<Position>> read = Position::readWhole(1001);
        // The refusal is passed on as it is. Turning it into false would make a busy table look
        // like a position that does not exist.
        if (!read)
            return read.refusal();
        return (*read)->loaded;
    };
    // Two tables appear twice: once as part of reading the whole position, once through the
    // record's own read, so that each path is seen to refuse.
    const struct
    {
        const char* table;
        std::function<RowsRead<bool>()> read;
    } cases[] = {
        {"positions", whole},
        {"positions_files", whole},
        {"dm_elements", whole},
        {"deformation_profiles", whole},
        {"termal_profiles", whole},
        {"contours", whole},
        {"positions_files", [] { return PositionFileRecord().read(1001); }},
        {"deformation_profiles",
         [] {
             DeformationProfileClass profile;
             profile.profile_id = 80;
             profile.position_id = 1001;
             return profile.storedInPosition();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        // Nothing held: read in silence.
        {
            // Shows that the lock of the previous round is gone and that the refusal further down
            // comes from the lock alone.
            const RowsRead<std::unique_ptr<Position>> free = Position::readWhole(1001);
            ASSERT_TRUE(free.ok()) << free.why().toStdString();
            EXPECT_TRUE((*free)->loaded);
            EXPECT_EQ((*free)->dm_points.size(), 1);
        }
        // LOCK TABLE is allowed only inside a transaction, and the lock lasts until that
        // transaction ends.
        ASSERT_TRUE(sql::exec(f.db.conn(), QStringLiteral("BEGIN")).commandOk());
        ASSERT_TRUE(sql::exec(f.db.conn(), QStringLiteral("LOCK TABLE %1 IN ACCESS EXCLUSIVE MODE").arg(c.table))
                        .commandOk());
        const RowsRead<bool> held = c.read();
        // Released before the assertions, since a failing ASSERT leaves the function at once.
        sql::exec(f.db.conn(), QStringLiteral("ROLLBACK"));
        ASSERT_FALSE(held.ok());
        EXPECT_TRUE(held.why().contains(
            QStringLiteral("таблицу %1 держит пользователь %2").arg(QLatin1String(c.table), f.db.srv().user)))
            << held.why().toStdString();
    }
    // The profile's save under the held table writes nothing and says why.
    DeformationProfileClass profile;
    profile.profile_id = 80;
    profile.position_id = 1001;
    profile.name = QStringLiteral("новое");
    ASSERT_TRUE(sql::exec(f.db.conn(), QStringLiteral("BEGIN")).commandOk());
    ASSERT_TRUE(sql::exec(f.db.conn(), QStringLiteral("LOCK TABLE deformation_profiles IN ACCESS EXCLUSIVE MODE")).commandOk());
    // save has to learn whether profile 80 is already stored. A refused answer must stop it,
    // because taking it for "not stored" would lead to an insert.
    EXPECT_FALSE(profile.save());
    sql::exec(f.db.conn(), QStringLiteral("ROLLBACK"));
    EXPECT_TRUE(profile.lastError().contains(QStringLiteral("таблицу deformation_profiles держит пользователь")))
        << profile.lastError().toStdString();
    // All names are joined into one text: a second row would add a name, an overwritten one would
    // read "новое". A lone "д" rules out both.
    EXPECT_EQ(f.db.scalar("select string_agg(profile_name, ',') from deformation_profiles"), "д");
}
