/*
 * Checks how an ElementRecord travels to and from the database: inserts, updates, loads and their
 * failures, then the SQL texts and number formats the statements are built on. The storage tests
 * share a fixture with a connection and two positions; mostly they write through the record and
 * read the tables with plain SQL, so a mistake made alike in saving and loading still shows. The
 * ElementStatements tests do without the fixture, and the last of them opens its own TestDatabase
 * to compare what the server makes of the numbers.
 */
#include "ElementDbFixture.h"

#include "core/ProjectContext.h"
#include "core/Sql.h"
#include "core/SqlBinaryArray.h"
#include "elements/ElementRecord.h"
#include "elements/ElementStatements.h"
#include "support/HostTranscript.h"
#include "support/StatementCounter.h"
#include "support/TestDatabase.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace {

const QString kDmProps = QStringLiteral("Видимость1:Выноска видна|Длина полки:12.0461|Отраженное состояние1:0|"
                                        "Положение1 X:1.39489|Положение1 Y:0.895453|Угол1:0");

// The id 1001 is a marker: a good insert replaces it with the new id, and a failed one must leave
// it, which shows that the record was not half changed.
ElementRecord dmAt(const QString& name, double x, double y, double z)
{
    ElementRecord r(0);
    r.setAttribute("name", name);
    r.setAttribute("element_id", "1001");
    r.x = x;
    r.y = y;
    r.z = z;
    return r;
}

} // namespace

using ElementStorage = ElementDbFixture;

TEST_F(ElementStorage, InsertWritesBothRowsWithoutShowingStatements)
{
    HostTranscript out;
    ElementRecord r = dmAt(QStringLiteral("ДМ.100"), 10.5, 20.25, 3);
    // The height stored is the argument of insertIntoDb, not this field: with h 3.0 and the
    // argument 1.5 the row holds 1.5. The position comes from the context, and the state is exist
    // though the record was given none.
    r.h = 3.0;
    QString error;
    const int id = r.insertIntoDb(1.5, &error);
    ASSERT_GT(id, 0) << error.toStdString();
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(r.attributes.value("element_id"), QString::number(id));
    EXPECT_EQ(db().rows(QStringLiteral("select type_id, element_name, state_id, position_id, x, y, z, h, scale from dm_elements")),
              QStringList{QStringLiteral("dm|ДМ.100|exist|%1|10.5|20.25|3|1.5|1").arg(position())});
    EXPECT_EQ(db().scalar(QStringLiteral("select props from dm_dynprops where element_id = %1").arg(id)), kDmProps);

    // The statements stay off the command line: the user places marks, not SQL.
    EXPECT_EQ(out.text(), "");
}

// The marker's rotation is the block's rotation plus Угол1, kept within one full turn. In the
// first case 6.0 + 1.0 = 7.0, less 2π (6.283185307), gives 0.716814693; in the second 6.0 is under
// 2π and stays. Kind 12 is given no angle here, and the block's 1.25 is stored as it is.
TEST_F(ElementStorage, MarkerRotationIsStored)
{
    struct Case { int kind; QString angle; double rotation; QString stored; };
    const Case cases[] = {
        {0, "1.0", 6.0, "0.716814693"},
        {0, "1.0", 5.0, "6.000000000"},
        {12, "", 1.25, "1.250000000"},
    };
    int n = 0;
    for (const Case& c : cases) {
        // One name per kind and position: each case its own mark.
        ElementRecord r = dmAt(QStringLiteral("m%1").arg(++n), 0, 0, 0);
        r.setKind(c.kind);
        r.blockRotation = c.rotation;
        if (!c.angle.isEmpty())
            r.setDynProperty(QStringLiteral("Угол1"), c.angle);
        const int id = r.insertIntoDbForPosition(1.0, position());
        ASSERT_GT(id, 0);
        EXPECT_EQ(db().scalar(QStringLiteral("select to_char(marker_rotation, 'FM0.000000000') from dm_elements where element_id = %1").arg(id)),
                  c.stored);
    }
}

// Both values hold characters with a meaning in SQL, the quote and the backslash. They are
// compared after a load, so a quote left doubled or a backslash lost on the way would show.
TEST_F(ElementStorage, NamesWithQuotesAreStoredAsTyped)
{
    ElementRecord r = dmAt(QStringLiteral("O'Brien'); DROP TABLE dm_elements; --"), 1, 2, 3);
    r.setDynProperty(QStringLiteral("Видимость1"), QStringLiteral("it's \\ here"));
    const int id = r.insertIntoDbForPosition(1.0, position());
    ASSERT_GT(id, 0);
    ElementRecord back(0);
    ASSERT_TRUE(back.loadFromDb(id));
    EXPECT_EQ(back.attributes.value("name"), r.attributes.value("name"));
    EXPECT_EQ(back.dynProperties.value(QStringLiteral("Видимость1")), QStringLiteral("it's \\ here"));
}

// An element is two rows that stand or fall together: after a refusal both are absent, the record
// keeps its old element_id, and the caller gets -1 with the reason in error. The test refuses
// first the element row by its position, then the props row by a constraint.
TEST_F(ElementStorage, FailedInsertWritesNothing)
{
    HostTranscript out;
    ElementRecord r = dmAt(QStringLiteral("ДМ.1"), 0, 0, 0);
    QString error;
    EXPECT_EQ(r.insertIntoDbForPosition(1.0, 987654, &error), -1);
    // The row it names is gone: said in words, never in the server's text.
    EXPECT_TRUE(error.contains(QStringLiteral("удален"))) << error.toStdString();
    EXPECT_FALSE(error.contains("ERROR")) << error.toStdString();
    EXPECT_EQ(r.attributes.value("element_id"), "1001");
    EXPECT_EQ(db().scalar("select count(*) from dm_elements"), "0");
    EXPECT_EQ(db().scalar("select count(*) from dm_dynprops"), "0");
    EXPECT_EQ(out.text(), "");

    // A refused insert says nothing on its own either: the caller reports the error.
    projectContext().PositionID = 987654;
    // insertIntoDb has no position argument and reads it from the context, which is therefore
    // changed for this one call and set back right after.
    EXPECT_EQ(r.insertIntoDb(1.0, &error), -1);
    projectContext().PositionID = position();
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(out.text(), "");

    // A props row that cannot be written takes the element row with it.
    db().exec("ALTER TABLE dm_dynprops ADD CONSTRAINT short_props CHECK (length(props) < 5)");
    ElementRecord r2 = dmAt(QStringLiteral("ДМ.2"), 0, 0, 0);
    EXPECT_EQ(r2.insertIntoDbForPosition(1.0, position(), &error), -1);
    EXPECT_TRUE(error.contains("short_props")) << error.toStdString();
    EXPECT_EQ(r2.attributes.value("element_id"), "1001");
    EXPECT_EQ(db().scalar("select count(*) from dm_elements"), "0");
}

// In PostgreSQL a failed statement spoils the whole transaction until it is rolled back, at least
// to a savepoint. An insert made inside the caller's BEGIN must undo its own failure and no more,
// or the row "a" would be lost with it.
TEST_F(ElementStorage, InsideACallersTransaction)
{
    PGconn* conn = projectContext().connection();
    PQclear(PQexec(conn, "BEGIN"));
    ElementRecord good = dmAt("a", 0, 0, 0);
    EXPECT_GT(good.insertIntoDbForPosition(1.0, position()), 0);
    ElementRecord bad = dmAt("b", 0, 0, 0);
    EXPECT_EQ(bad.insertIntoDbForPosition(1.0, 987654), -1);
    // The caller's transaction survives the failed element.
    PGresult* commit = PQexec(conn, "COMMIT");
    // COMMIT of a spoiled transaction raises no error: the server rolls back and answers with the
    // tag ROLLBACK. That is why the tag is compared. Its text belongs to the result, so PQclear
    // comes after.
    EXPECT_STREQ(PQcmdStatus(commit), "COMMIT");
    PQclear(commit);
    EXPECT_EQ(db().scalar("select string_agg(element_name, ',') from dm_elements"), "a");
}

// insertIntoDb takes the catalog from the context and stores e as 0, though the record holds 9;
// insertTsgIntoDb takes h, e and the catalog as arguments. concat_ws leaves out nulls, so a null
// column would shorten the text and fail the comparison.
TEST_F(ElementStorage, TsgInserts)
{
    projectContext().CurrentTsgCatalogID = 7;
    ElementRecord tsg(18);
    tsg.setAttribute("name", QStringLiteral("ТСГ1"));
    tsg.e = 9;
    const int id = tsg.insertIntoDb(2.0);
    ASSERT_GT(id, 0);
    EXPECT_EQ(db().scalar(QStringLiteral("select concat_ws('|', type_id, state_id, h, e, catalog_id) from tsg_elements where element_id = %1").arg(id)),
              "tsg_g|exist|2|0|7");
    tsg.setAttribute("name", QStringLiteral("ТСГ2"));
    const int id2 = tsg.insertTsgIntoDb(3.0, 0.25, 4);
    EXPECT_EQ(db().scalar(QStringLiteral("select concat_ws('|', h, e, catalog_id) from tsg_elements where element_id = %1").arg(id2)),
              "3|0.25|4");
    // The context now names catalog 1, so the 4 expected after the load has to come from the row.
    projectContext().CurrentTsgCatalogID = 1;

    ElementRecord loaded(18);
    ASSERT_TRUE(loaded.loadFromDb(id2));
    EXPECT_EQ(loaded.attributes.value("de"), "0.25");
    EXPECT_EQ(loaded.attributes.value("h"), "3");
    EXPECT_EQ(loaded.attributes.value("z"), "0");
    EXPECT_DOUBLE_EQ(loaded.e, 0.25);
    EXPECT_EQ(loaded.catalogId, 4);
    EXPECT_EQ(loaded.layer, "KVZ_TSG");
}

TEST_F(ElementStorage, LoadRoundTrip)
{
    db().exec("INSERT INTO states (state_id, note, colorindex) VALUES ('lost', 'Утрачен', 1)");
    ElementRecord r(10);
    r.setAttribute("name", "RP.9");
    r.x = 1.25;
    r.y = -2.5;
    r.z = 12.5;
    r.blockRotation = 0.5;
    r.scale = 2;
    r.setDynProperty(QStringLiteral("Угол1"), "0.3");
    r.setDynProperty(QStringLiteral("Видимость1"), QStringLiteral("Выноскаа скрыта"));
    const int id = r.insertIntoDbForPosition(4.0, otherPosition());
    ASSERT_GT(id, 0);
    // The state is changed by SQL after the insert, and its colour is 1 where exist has 5, so a
    // load that kept the earlier state or its colour would fail. The colour is no column of the
    // element: it comes from the joined states row.
    db().exec(QStringLiteral("UPDATE rp_elements SET state_id = 'lost' WHERE element_id = %1").arg(id));

    ElementRecord back(10);
    ASSERT_TRUE(back.loadFromDb(id));
    EXPECT_EQ(back.attributes.value("element_id"), QString::number(id));
    EXPECT_EQ(back.attributes.value("name"), "RP.9");
    EXPECT_EQ(back.attributes.value("rp_z"), "12.5");
    EXPECT_EQ(back.stateId, "lost");
    EXPECT_EQ(back.colorIndex, 1);
    EXPECT_DOUBLE_EQ(back.x, 1.25);
    EXPECT_DOUBLE_EQ(back.y, -2.5);
    EXPECT_DOUBLE_EQ(back.z, 12.5);
    EXPECT_DOUBLE_EQ(back.h, 4.0);
    EXPECT_DOUBLE_EQ(back.blockRotation, 0.5);
    EXPECT_DOUBLE_EQ(back.scale, 2);
    EXPECT_EQ(back.positionId, otherPosition());
    EXPECT_EQ(back.dynProperties, r.dynProperties);
    EXPECT_EQ(back.layer, "KVZ_RP");
}

// A load that finds no row returns false but is not without effect: the layer is set again from
// the kind, while the attributes stay.
TEST_F(ElementStorage, LoadFailures)
{
    ElementRecord dm(0);
    dm.layer = "elsewhere";
    dm.setAttribute("name", "kept");
    EXPECT_FALSE(dm.loadFromDb(424242));
    EXPECT_EQ(dm.layer, "KVZ_DM");
    EXPECT_EQ(dm.attributes.value("name"), "kept");

    // Records of these kinds are not stored, so load, insert and update refuse. The id 5 is a
    // proper integer, so updateInDb refuses because of the kind and not the id.
    for (int kind : {6, 7, 16, NoElementKind}) {
        ElementRecord r(kind);
        r.setAttribute("element_id", "5");
        EXPECT_FALSE(r.loadFromDb(1)) << kind;
        EXPECT_EQ(r.insertIntoDbForPosition(1.0, position()), -1) << kind;
        EXPECT_FALSE(r.updateInDb()) << kind;
    }

    // Without a props row the other columns load and the properties keep their defaults.
    const QString id = db().scalar(QStringLiteral("INSERT INTO dm_elements (type_id, element_name, position_id, x, y, z, h) "
                                                  "VALUES ('dm', 'bare', %1, 1, 2, 3, 4) RETURNING element_id").arg(position()));
    ElementRecord bare(0);
    ASSERT_TRUE(bare.loadFromDb(id.toInt()));
    EXPECT_EQ(bare.attributes.value("name"), "bare");
    // The row was written without a state: the null reads as an empty stateId, and with no states
    // row to join the colour is 0, not the 5 of exist.
    EXPECT_EQ(bare.stateId, "");
    EXPECT_EQ(bare.colorIndex, 0);
    EXPECT_EQ(bare.dynPropsText(), kDmProps);
}

// updateInDb writes the name, x, y, the rotations and the properties, and leaves z, h and position
// as stored even where the record differs. updateInDbWithPosition adds those three. Neither writes
// the state: exist stays though stateId is "other".
TEST_F(ElementStorage, Updates)
{
    ElementRecord r = dmAt(QStringLiteral("ДМ.5"), 1, 2, 3);
    const int id = r.insertIntoDb(1.5);
    ASSERT_GT(id, 0);
    r.setAttribute("name", QStringLiteral("ДМ.6"));
    r.x = 10;
    r.y = 20;
    r.z = 30;
    r.h = 40;
    r.blockRotation = 0.5;
    r.setDynProperty(QStringLiteral("Угол1"), "0.25");
    r.stateId = "other";
    r.positionId = otherPosition();
    HostTranscript out;
    QString error;
    ASSERT_TRUE(r.updateInDb(&error)) << error.toStdString();
    EXPECT_EQ(out.text(), "");
    const QString select = QStringLiteral("select concat_ws('|', element_name, x, y, z, h, block_rotation, marker_rotation, state_id, position_id) "
                                          "from dm_elements where element_id = %1").arg(id);
    // z 3 and h 1.5 are still those of the insert. The marker's rotation is worked out anew: 0.5 +
    // 0.25 = 0.75.
    EXPECT_EQ(db().scalar(select), QStringLiteral("ДМ.6|10|20|3|1.5|0.5|0.75|exist|%1").arg(position()));
    EXPECT_EQ(db().scalar(QStringLiteral("select props from dm_dynprops where element_id = %1").arg(id)),
              r.dynPropsText());

    // With the position: z and h too; -1 keeps the stored position.
    r.positionId = -1;
    ASSERT_TRUE(r.updateInDbWithPosition());
    EXPECT_EQ(db().scalar(select), QStringLiteral("ДМ.6|10|20|30|40|0.5|0.75|exist|%1").arg(position()));
    r.positionId = otherPosition();
    ASSERT_TRUE(r.updateInDbWithPosition());
    EXPECT_EQ(db().scalar(select), QStringLiteral("ДМ.6|10|20|30|40|0.5|0.75|exist|%1").arg(otherPosition()));
}

TEST_F(ElementStorage, UpdatesReportTheRealOutcome)
{
    ElementRecord a = dmAt("a", 1, 1, 1);
    ElementRecord b = dmAt("b", 2, 2, 2);
    ASSERT_GT(a.insertIntoDbForPosition(1, position()), 0);
    ASSERT_GT(b.insertIntoDbForPosition(1, position()), 0);

    // An id that is no integer never reaches a statement.
    ElementRecord evil = dmAt("evil", 9, 9, 9);
    QString error;
    for (const QString& id : {QStringLiteral("0 OR true"), QStringLiteral(" "), QStringLiteral("1;DROP TABLE dm_elements")}) {
        evil.setAttribute("element_id", id);
        EXPECT_FALSE(evil.updateInDb(&error)) << id.toStdString();
        EXPECT_FALSE(evil.updateInDbWithPosition(&error));
        EXPECT_FALSE(error.isEmpty());
    }
    EXPECT_EQ(db().rows("select element_name, x from dm_elements order by element_id"), (QStringList{"a|1", "b|2"}));

    // A row that does not exist is a failure, not a success.
    evil.setAttribute("element_id", "999999");
    // An UPDATE that matches no row is no error to the server, so success cannot be judged by the
    // statement's status alone.
    EXPECT_FALSE(evil.updateInDb(&error));
    EXPECT_TRUE(error.contains("999999"));

    // A props row that cannot be written undoes the element row's change.
    db().exec("ALTER TABLE dm_dynprops ADD CONSTRAINT short_props CHECK (length(props) < 5) NOT VALID");
    // NOT VALID leaves the rows already there unchecked; without it the constraint could not be
    // added, since a and b have long properties. Updated rows are checked all the same, so this
    // update fails.
    a.x = 100;
    EXPECT_FALSE(a.updateInDb(&error));
    EXPECT_TRUE(error.contains("short_props"));
    EXPECT_EQ(db().scalar("select x from dm_elements where element_name = 'a'"), "1");
}

// The colours come from the table "states", read apart from any record: making
// a record, or giving it a kind, sends no statement (a read that may be refused
// is never hidden in a constructor).
TEST_F(ElementStorage, StateColoursComeFromTheTableReadApart)
{
    db().exec("INSERT INTO states (state_id, note, colorindex) VALUES ('broken', 'Повреждён', 1), ('odd', 'x', NULL)");
    {
        StatementCounter sent(projectContext().connection());
        ElementRecord blank;
        ElementRecord mark(0);
        mark.setKind(10);
        EXPECT_TRUE(blank.stateColors.isEmpty());
        EXPECT_TRUE(mark.stateColors.isEmpty());
        EXPECT_TRUE(sent.statements().empty());
    }
    const RowsRead<QMap<QString, int>> colours = ElementRecord::readStateColors();
    ASSERT_TRUE(colours);
    ElementRecord r(0, *colours);
    EXPECT_EQ(r.stateColors.value("exist"), 5);
    EXPECT_EQ(r.stateColors.value("broken"), 1);
    // A null colour reads as 0. The default -1 tells a key that holds 0 from a key that is
    // missing.
    EXPECT_EQ(r.stateColors.value("odd", -1), 0);
    r.setState("broken");
    EXPECT_EQ(r.colorIndex, 1);
    r.setState("unknown");
    EXPECT_EQ(r.colorIndex, 5);
    db().exec("UPDATE states SET colorindex = 3 WHERE state_id = 'broken'");
    // The record keeps the colours it was made with: a later change of the table shows only in a
    // new read.
    EXPECT_EQ(r.stateColors.value("broken"), 1);
    EXPECT_EQ(ElementRecord::readStateColors()->value("broken"), 3);
}

// Whole texts are compared, so even a changed space fails here. The flag of elementUpdate adds
// position_id, z and h; the TSG form has no position_id even with the flag, and carries e and
// catalog_id as well.
TEST(ElementStatements, Texts)
{
    ElementRecord r(21);
    r.setAttribute("name", "RP.1");
    r.setAttribute("element_id", "12");
    r.x = 1;
    r.y = 2;
    r.z = 3;
    r.h = 4;
    r.scale = 0.5;
    r.positionId = 8;
    EXPECT_EQ(elementsql::propsTable(21), "rp_dynprops");
    EXPECT_EQ(elementsql::propsTable(6), "");
    EXPECT_EQ(elementsql::load(21, 12),
              "select element_id, element_name, rp_elements.state_id, state_colors.colorindex as ci,"
              "x, y, z, h, block_rotation, marker_rotation, scale, props, position_id, row_version  from rp_elements left join rp_dynprops "
              "using (element_id) left join states state_colors on state_colors.state_id = rp_elements.state_id where element_id = 12");
    EXPECT_EQ(elementsql::elementUpdate(nullptr, r, 12, false),
              "UPDATE rp_elements SET (type_id, element_name, x, y, block_rotation, marker_rotation,scale) = "
              "('rp_vr','RP.1',1.000000000,2.000000000,0.000000000,0.000000000,0.500000000) WHERE element_id = 12");
    EXPECT_EQ(elementsql::elementUpdate(nullptr, r, 12, true),
              "UPDATE rp_elements SET (type_id, element_name,position_id, x, y, z , h ,block_rotation, marker_rotation,scale) = "
              "('rp_vr','RP.1',8,1.000000000,2.000000000,3.000000000,4.000000000,0.000000000,0.000000000,0.500000000) WHERE element_id = 12");
    EXPECT_EQ(elementsql::propsUpdate(nullptr, r, 12),
              "UPDATE rp_dynprops SET props = '" + r.dynPropsText() + "' WHERE element_id = 12");
    ElementRecord t(5);
    t.setAttribute("name", "T");
    t.catalogId = 3;
    t.e = 1.5;
    EXPECT_EQ(elementsql::elementUpdate(nullptr, t, 4, true),
              "UPDATE tsg_elements SET (type_id, element_name, x,  y,  z , h , e, catalog_id ,block_rotation, marker_rotation,scale) ="
              "('tsg','T', 0.000000000, 0.000000000, 0.000000000, 0.000000000, 1.500000000,3, 0.000000000, 0.000000000, 1.000000000) WHERE element_id = 4");
    // Placeholders are replaced in one pass: %10 is the tenth value, not the first followed by 0,
    // and the %2 inside the first value is left alone. Replacing one after another would turn a%2
    // into ab.
    EXPECT_EQ(elementsql::substitute("%1 %10 %2 %1", {"a%2", "b", "c", "d", "e", "f", "g", "h", "i", "j"}), "a%2 j b a%2");
}

// Reals go into statements as QString::number(v, 'f', 9) writes them, the
// stored number depending on that text: the same digits for exact halves at
// the tenth decimal (which Qt rounds up), zero of either sign, the very large
// and the not finite, and a sweep of coordinates, rounded ones and any bits.
TEST(ElementStatements, RealsAreWrittenAsQtWritesThem)
{
    // 0.0009765625 is 1/1024, which a double holds exactly, so its tenth decimal is a true half.
    // 5e-10 only looks like one: the nearest double lies slightly off it.
    const double cases[] = {0.0, -0.0, 1e-12, -1e-12, 5e-10, -5e-10, 0.0009765625, -0.0009765625, 1.0009765625,
                            5087706.0830078125, -3919896.7119140625, 0.5, 6000000.5, 500000.25, 123456.123456789,
                            1e15, -1e15, 1e20, -1e20, 1e300, std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(),
                            std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::max()};
    for (double v : cases)
        EXPECT_EQ(elementsql::real(v), QString::number(v, 'f', 9)) << v;
    std::mt19937_64 random(93);
    std::uniform_real_distribution<double> coordinate(-1e7, 1e7);
    int differ = 0;
    for (int i = 0; i < 20000; ++i) {
        const double v = coordinate(random);
        // Random bits give doubles of very different sizes, with infinities and NaNs possible.
        // memcpy reads them as a double without breaking the aliasing rules, as a pointer cast
        // would.
        quint64 bits = random();
        double any;
        std::memcpy(&any, &bits, sizeof any);
        // An odd number of 1024ths has exactly ten decimals, the last a 5, so this rounding yields
        // many ties. Differences are counted and checked once, since the loop makes 120000
        // comparisons.
        for (double w : {v, std::round(v * 1000) / 1000, std::round(v * 1024) / 1024, std::round(v * 4096) / 4096, v * 1e-9, any}) {
            QString appended = QStringLiteral("x");
            elementsql::appendReal(appended, w);
            differ += appended != QStringLiteral("x") + QString::number(w, 'f', 9) ? 1 : 0;
        }
    }
    EXPECT_EQ(differ, 0);
}

// A real sent in binary is stored as the text of real() would store it: the
// server's reading of that text, to the bit and the sign, for the same cases.
TEST(ElementStatements, RealsSentInBinaryAreStoredAsTheirTexts)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    std::mt19937_64 random(94);
    std::uniform_real_distribution<double> coordinate(-1e7, 1e7);
    QVector<double> values = {0.0, -0.0, 1e-12, -1e-12, 5e-10, -5e-10, 0.0009765625, -0.0009765625, 1.0009765625,
                              5087706.0830078125, 0.5, 6000000.5, 123456.123456789, 1e15, -1e20, 1e300,
                              std::numeric_limits<double>::infinity(), std::numeric_limits<double>::denorm_min()};
    for (int i = 0; i < 2000; ++i) {
        const double v = coordinate(random);
        values << v << std::round(v * 1024) / 1024 << v * 1e-9;
    }
    sql::BinaryArray binary(sql::BinaryArray::Real);
    QStringList texts;
    for (double v : values) {
        binary.add(elementsql::storedReal(v));
        texts << elementsql::real(v);
    }
    // unnest pairs the arrays by place, so both are filled in one loop. Texts are compared because
    // the server counts -0 and 0 as equal doubles; IS DISTINCT FROM also counts a null on one
    // side, as arrays of unequal length would give.
    const sql::Result r = sql::execParams(
        db.conn(), "SELECT count(*) FROM unnest($1::double precision[], $2::text[]) AS u(b, t) "
                   "WHERE b::text IS DISTINCT FROM t::double precision::text",
        {binary.bytes(), sql::textArray(texts)});
    ASSERT_TRUE(r.tuplesOk()) << r.error().toStdString();
    EXPECT_EQ(r.text(0, 0), "0");
}
