/*
 * Checks the inspection record over the test database: the statements it builds, a row's way
 * through insert, read, update and remove, and the search for a well's sheet in a cycle. A read or
 * search without a match leaves the record as it was, so the tests fill fields beforehand and look
 * at them afterwards. Inserting gives the record its id, which update and remove then use.
 */
#include "GgsDbFixture.h"

#include "kinds/ggs/GGSInspectionRecord.h"
#include "support/ReadFound.h"

#include <limits>

TEST_F(GgsDbTest, InspectionStatementsAsTheTableWantsThem)
{
    GGSInspectionRecord r;
    EXPECT_EQ(r.state_id, QStringLiteral("exist"));
    EXPECT_EQ(r.inspectId, -1);
    r.elementId = 21;
    r.cycleId = 2;
    r.inspectresult = 1;
    r.namemarked = 1;
    r.waterinpipe = 1;
    r.h = 1.5;
    r.meas = 2;
    r.note = QStringLiteral("ok");
    // Numbers are written as quoted text with four decimals here, so 1.5 becomes '1.5000'; flags
    // nobody set go in as 0. The id is not among the columns, as the server returns it.
    EXPECT_EQ(r.insertSql(),
              QStringLiteral("insert into ggs_inspection (element_id,cycle_id,inspectresult,note,state_id,namemarked,"
                             "protectcase,casecover,ttcover,insulation,iceinpipe,waterinpipe,h,meas) VALUES (21,2,1,"
                             "'ok','exist',1,0,0,0,0,0,1,'1.5000','2.0000')  returning inspect_id"));
    r.inspectId = 9;
    EXPECT_EQ(r.updateSql(),
              QStringLiteral("update ggs_inspection set (element_id,cycle_id,inspectresult,note,state_id,namemarked,"
                             "protectcase,casecover,ttcover,insulation,iceinpipe,waterinpipe,h,meas) = (21,2,1,"
                             "'ok','exist',1,0,0,0,0,0,1,'1.5000','2.0000')  where inspect_id=9"));
}

TEST_F(GgsDbTest, InspectionRowsRoundTripWithHostileTexts)
{
    GGSInspectionRecord r;
    r.elementId = 22;
    r.cycleId = 1;
    r.casecover = 1;
    r.h = 0.25;
    r.meas = -3.125;
    // Quote, backslash, placeholders and the end of a statement in one note: they must be stored
    // as plain text.
    r.note = QStringLiteral("O'Brien %1 %s \\ ');drop table ggs_meas;--");
    r.state_id = QStringLiteral("exist");
    QString refusal;
    ASSERT_TRUE(r.insert(&refusal)) << refusal.toStdString();
    ASSERT_GT(r.inspectId, 0);

    GGSInspectionRecord back;
    ASSERT_TRUE(foundBy(back.read(r.inspectId)));
    EXPECT_TRUE(back.loaded);
    EXPECT_EQ(back.note, r.note);
    EXPECT_EQ(back.elementName, QStringLiteral("ГГС.2"));
    EXPECT_EQ(back.cycleId, 1);
    EXPECT_EQ(back.casecover, 1);
    EXPECT_EQ(back.namemarked, 0);
    EXPECT_DOUBLE_EQ(back.h, 0.25);
    EXPECT_DOUBLE_EQ(back.meas, -3.125);

    back.note = QStringLiteral("it's fine");
    back.iceinpipe = 1;
    ASSERT_TRUE(back.update(&refusal)) << refusal.toStdString();
    EXPECT_EQ(db().rows("select note, iceinpipe from ggs_inspection"), QStringList{"it's fine|1"});
    // The note names this table in a drop statement; its one row still being there shows that the
    // text was not run.
    EXPECT_EQ(db().scalar("select count(*) from ggs_meas"), QStringLiteral("1"));

    ASSERT_TRUE(back.remove(&refusal)) << refusal.toStdString();
    // Removing deletes the row only; the record keeps its id and its values.
    EXPECT_EQ(back.inspectId, r.inspectId);
    EXPECT_EQ(back.note, QStringLiteral("it's fine"));
    EXPECT_EQ(db().scalar("select count(*) from ggs_inspection"), QStringLiteral("0"));
}

TEST_F(GgsDbTest, InspectionLoadOfAMissingRowAndNulls)
{
    GGSInspectionRecord r;
    // Marks both texts, so that a read which cleared them before finding no row would be noticed.
    r.note = QStringLiteral("kept");
    r.elementName = QStringLiteral("kept");
    EXPECT_FALSE(foundBy(r.read(999)));
    EXPECT_EQ(r.note, QStringLiteral("kept"));
    EXPECT_EQ(r.elementName, QStringLiteral("kept"));
    EXPECT_FALSE(r.loaded);

    db().exec("insert into ggs_inspection (inspect_id, element_id, cycle_id, note, state_id)"
              " overriding system value values (40, 21, 1, null, 'exist')");
    ASSERT_TRUE(foundBy(r.read(40)));
    // A missing number is missing (infinity), never 0.
    EXPECT_EQ(r.h, std::numeric_limits<double>::infinity());
    EXPECT_EQ(r.meas, std::numeric_limits<double>::infinity());
    EXPECT_EQ(r.note, QString());
    EXPECT_EQ(r.elementName, QStringLiteral("G1"));

    // Unlike read(), loading the name of an unknown well succeeds and empties the old name.
    EXPECT_TRUE(r.loadElementName(999).ok());
    EXPECT_EQ(r.elementName, QString());
}

TEST_F(GgsDbTest, InspectionFindForCycle)
{
    GGSInspectionRecord r;
    r.elementId = 21;
    r.inspectId = 77;
    // No sheet is found in the cycle, so the id set before, 77, stays.
    EXPECT_FALSE(foundBy(r.findInCycle(1)));
    EXPECT_EQ(r.inspectId, 77);

    db().exec("insert into ggs_inspection (inspect_id, element_id, cycle_id, state_id)"
              " overriding system value values (45, 21, 1, 'exist')");
    EXPECT_TRUE(foundBy(r.findInCycle(1)));
    EXPECT_EQ(r.inspectId, 45);

    // Two sheets of one well in one cycle: the lowest id is the one found.
    db().exec("insert into ggs_inspection (inspect_id, element_id, cycle_id, state_id)"
              " overriding system value values (44, 21, 1, 'exist')");
    // Set back to 77 so that the id from the search before cannot pass for a new result. Sheet 44
    // was inserted after 45, so the order of insertion does not decide.
    r.inspectId = 77;
    EXPECT_TRUE(foundBy(r.findInCycle(1)));
    EXPECT_EQ(r.inspectId, 44);
}
