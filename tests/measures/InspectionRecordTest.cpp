/*
 * Exercises InspectionRecord against the fixture's database and context. One test checks that a
 * record takes its own copy of the context's cycles and states, which changes only through
 * refreshCycles. The other writes a generated picture to dm_inspection through one record, reads
 * it back through a second, then goes through the cases where saving or loading is refused.
 */
#include "MeasuresFixture.h"
#include "measures/InspectionRecord.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

QPixmap samplePicture()
{
    QImage image(23, 17, QImage::Format_ARGB32);
    // QImage leaves new pixels uninitialised; without the fill the background would differ from
    // run to run.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.fillRect(2, 3, 10, 5, QColor(200, 10, 30));
    p.drawLine(0, 16, 22, 0);
    // Painting must end before fromImage reads the image.
    p.end();
    return QPixmap::fromImage(image);
}

} // namespace

TEST_F(MeasuresDbTest, InspectionRecordCopiesTheContextCaches)
{
    ctx().Cycles = {{1, {"1", "01.03.23", "31.03.23", "весна"}}};
    ctx().StateNotes = {{"exist", "Существует"}};
    InspectionRecord record;
    EXPECT_EQ(record.cycles.keys(), QList<int>{1});
    EXPECT_EQ(record.states.value("exist"), "Существует");
    EXPECT_EQ(record.inspectId, -1);
    EXPECT_EQ(record.cycleId, -1);
    EXPECT_TRUE(record.photo.isNull());
    EXPECT_FALSE(record.loaded);

    ctx().Cycles.insert(2, {"7", "01.09.23", "30.09.23", ""});
    record.cycleId = 2;
    EXPECT_EQ(record.cycleCaption(), "Цикл ");  // not in the copy yet; the copy stays as it was
    EXPECT_EQ(record.cycles.size(), 1);
    EXPECT_TRUE(record.refreshCycles());
    // The caption shows the entry's first text, "7", not its map key, 2.
    EXPECT_EQ(record.cycleCaption(), "Цикл 7");
}

TEST_F(MeasuresDbTest, InspectionPhotoRoundTrip)
{
    const int id = db().scalar("insert into dm_inspection (element_id, cycle_id) values (11, 1) returning inspect_id").toInt();
    InspectionRecord record;
    record.photo = samplePicture();
    QString refusal;
    EXPECT_FALSE(record.savePhoto("dm_inspection", &refusal));  // a new sheet: nothing written
    EXPECT_EQ(db().scalar("select count(*) from dm_inspection where photos is not null"), "0");

    record.inspectId = id;
    ASSERT_TRUE(record.savePhoto("dm_inspection", &refusal));
    InspectionRecord again;
    again.inspectId = id;
    ASSERT_TRUE(again.loadPhoto("dm_inspection"));
    // QImage equality also compares formats, and a decoded picture may come back in another one,
    // so both sides are converted first.
    EXPECT_EQ(again.photo.toImage().convertToFormat(QImage::Format_ARGB32),
              record.photo.toImage().convertToFormat(QImage::Format_ARGB32));

    // A null column, bytes that are no PNG and a missing row clear the photo.
    for (const char* change : {"update dm_inspection set photos = null", "update dm_inspection set photos = 'abc'::bytea"}) {
        db().exec(change);
        // Set anew for each case, so that a null photo afterwards proves the failed load cleared
        // it.
        again.photo = samplePicture();
        EXPECT_FALSE(again.loadPhoto("dm_inspection")) << change;
        EXPECT_TRUE(again.photo.isNull()) << change;
    }
    again.photo = samplePicture();
    again.inspectId = -1;  // no id: false, the photo kept
    EXPECT_FALSE(again.loadPhoto("dm_inspection"));
    EXPECT_FALSE(again.photo.isNull());
    // The record still has a valid id and photo, so only the table name can cause this refusal.
    EXPECT_FALSE(record.savePhoto("no_such_table", &refusal));
    EXPECT_FALSE(refusal.isEmpty());
    EXPECT_FALSE(refusal.contains(QLatin1String("ERROR"))) << refusal.toStdString();
}
