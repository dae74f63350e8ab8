/*
 * Follows drawing entities on their way into the geometries table: an entity is sampled into a
 * list of points, the list becomes an INSERT of a LINESTRING, and the lists are written after the
 * table is emptied or with its rows kept. Sampling and the statement text are checked without a
 * database, the writer against a real table, and the command with both dialogs scripted. The
 * command asks first for a layer and then whether to empty the table, so the answers are queued in
 * that order.
 */
#include "ExchangeDbFixture.h"

#include "elements/SyncErrorMarks.h"
#include "exchange/DrawingGeometry.h"
#include "exchange/DrawingToPostgis.h"
#include "nrxhostgate/hostdialogdriver.h"
#include "support/ElementDrawing.h"

#include <QAbstractButton>
#include <QInputDialog>
#include <QMessageBox>
#include <cmath>

namespace {

// A vertex without a bulge gets 0, a straight segment; a bulge of 1 makes a half circle. The
// caller owns the polyline until it is appended to a drawing.
NcDbPolyline* lightPolyline(const QVector<QPointF>& vertices, bool closed, const QVector<double>& bulges = {})
{
    auto* polyline = new NcDbPolyline;
    for (int i = 0; i < vertices.size(); ++i)
        polyline->addVertexAt(unsigned(i), NcGePoint2d(vertices[i].x(), vertices[i].y()), bulges.value(i, 0.0));
    polyline->setClosed(closed);
    return polyline;
}

NcDbObjectId append(NcDbEntity* entity, const wchar_t* layer = nullptr)
{
    if (layer)
        entity->setLayer(layer);
    NcDbObjectId id;
    EXPECT_EQ(appendToModelSpace(entity, id), Nc::eOk);
    return id;
}

void addLayer(NcDbDatabase* db, const wchar_t* name)
{
    NcDbLayerTable* table = nullptr;
    ASSERT_EQ(db->getLayerTable(table, NcDb::kForWrite), Nc::eOk);
    auto* record = new NcDbLayerTableRecord;
    record->setName(name);
    table->add(record);
    record->close();
    table->close();
}

// The button name is captured by value because the handler runs later, inside the command.
void answerBox(const QString& button)
{
    HostDialogDriver::instance().answerNext([button](QWidget* w) {
        QString error;
        EXPECT_TRUE(HostDialogActions::click(w, button, &error)) << error.toStdString();
    });
}

// Through items the caller gets the offered layers. The list is filled only when the dialog opens,
// so it must outlive the command.
void chooseLayer(const QString& layer, QStringList* items = nullptr)
{
    HostDialogDriver::instance().answerNext([layer, items](QWidget* w) {
        auto* dialog = qobject_cast<QInputDialog*>(w);
        ASSERT_TRUE(dialog);
        if (items)
            *items = dialog->comboBoxItems();
        dialog->setTextValue(layer);
        dialog->accept();
    });
}

} // namespace

TEST(DrawingGeometry, SamplingOfEachKind)
{
    PointList closed;
    std::unique_ptr<NcDbPolyline> square(lightPolyline({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true));
    ASSERT_TRUE(sampleEntity(square.get(), closed));
    // Four vertices give six points: the third side ends at (0,10), and the closing side then adds
    // its own start and end, so (0,10) stands twice and the line returns to (0,0).
    EXPECT_EQ(closed, (PointList{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 10}, {0, 0}}));

    PointList open;
    std::unique_ptr<NcDbPolyline> bent(lightPolyline({{0, 0}, {10, 0}, {20, 0}}, false, {1.0, 0.0, 0.0}));
    ASSERT_TRUE(sampleEntity(bent.get(), open));
    // The half circle from (0,0) to (10,0) in steps of a tenth of its span while below its end
    // (ten or eleven points as the sums round), then the straight segment's start and end.
    ASSERT_GE(open.size(), 10 + 2);
    ASSERT_LE(open.size(), 11 + 2);
    EXPECT_NEAR(open[0].x(), 0, 1e-9);
    EXPECT_NEAR(open[0].y(), 0, 1e-9);
    // The half circle has its centre at (5,0) and radius 5, so a point on it is 5 away from there,
    // whatever its exact index.
    EXPECT_NEAR(std::hypot(open[3].x() - 5, open[3].y()), 5, 1e-9);
    // Counted from the end, since the number of points on the arc may differ by one.
    EXPECT_EQ(open[open.size() - 2], QPointF(10, 0));
    EXPECT_EQ(open.last(), QPointF(20, 0));

    // There is one point more than steps, because the start is repeated to close the circle: 10
    // steps give 11 points, 785 give 786. Radii 1 and 10 share the same count, so small circles do
    // not fall below 10 steps.
    for (const auto& c : {std::make_pair(10.0, 11), std::make_pair(100.0, 786), std::make_pair(1.0, 11)}) {
        NcDbCircle circle(NcGePoint3d(5, 5, 0), NcGeVector3d(0, 0, 1), c.first);
        PointList points;
        ASSERT_TRUE(sampleEntity(&circle, points));
        EXPECT_EQ(points.size(), c.second) << c.first;
        EXPECT_NEAR(points.first().x(), points.last().x(), 1e-9);
        EXPECT_NEAR(points.first().x(), 5 + c.first, 1e-9);
    }
    // A circle of a drawing in millimetres (50 m, 1 km): the count stays bounded instead of
    // overflowing or asking for billions of points.
    for (const double radius : {50000.0, 1000000.0}) {
        NcDbCircle circle(NcGePoint3d(0, 0, 0), NcGeVector3d(0, 0, 1), radius);
        PointList points;
        ASSERT_TRUE(sampleEntity(&circle, points));
        ASSERT_EQ(points.size(), kMaxStepsPerCurve + 1) << radius;
        EXPECT_NEAR(points.first().x(), radius, 1e-6);
        EXPECT_NEAR(points.last().x(), radius, 1e-6);
        // Half of the steps must lead to the opposite side of the circle, which shows that the
        // bounded steps are spread over the whole turn and not cut off part of the way.
        EXPECT_NEAR(points[kMaxStepsPerCurve / 2].x(), -radius, 1e-6);
    }

    NcDbArc arc(NcGePoint3d(0, 0, 0), 2, 0, 1);
    PointList arcPoints;
    ASSERT_TRUE(sampleEntity(&arc, arcPoints));
    // Start, 0.1 .. 1.0 (ten additions of 0.1 stay just below 1), end.
    ASSERT_EQ(arcPoints.size(), 1 + 10 + 1);
    // The first step is at 0.1 radian on radius 2, so x is about 1.990. The last point is the
    // exact end at 1 radian, with y about 1.683.
    EXPECT_NEAR(arcPoints[1].x(), 2 * std::cos(0.1), 1e-9);
    EXPECT_NEAR(arcPoints.last().y(), 2 * std::sin(1.0), 1e-9);

    NcGePoint3dArray vertices;
    vertices.append(NcGePoint3d(0, 0, 0));
    vertices.append(NcGePoint3d(1, 0, 0));
    NcDb2dPolyline polyline2d(vertices);
    PointList points2d;
    ASSERT_TRUE(sampleEntity(&polyline2d, points2d));
    // This kind of polyline is stepped even along a straight segment: start, ten steps and end
    // make 12 points, where a light polyline gives just the two ends.
    EXPECT_EQ(points2d.size(), 1 + 10 + 1);

    NcDbText text;
    PointList none;
    EXPECT_FALSE(sampleEntity(&text, none));
    EXPECT_TRUE(none.isEmpty());

    // Coordinates are written with three decimals, so 2.00049 becomes 2.000, and 1e6 is written
    // out in digits without an exponent.
    EXPECT_EQ(geometryInsertStatement({{1, 2.00049}, {-3.5, 1e6}}),
              QStringLiteral("INSERT INTO geometries (geom) VALUES (ST_GeomFromText('LINESTRING(1.000 2.000, -3.500 1000000.000)', 9999));"));
}

TEST_F(ExchangeDbTest, CommandWritesOneLineStringPerEntityAndNoKeepsEarlierRows)
{
    WorkingDrawing drawing;
    addLayer(drawing.db(), L"План");
    append(new NcDbLine(NcGePoint3d(500000, 6000000, 0), NcGePoint3d(500010, 6000000, 5)), L"План");
    append(lightPolyline({{500000, 6000000}, {500010, 6000000}, {500010, 6000010}, {500000, 6000010}}, true));
    append(new NcDbCircle(NcGePoint3d(500000, 6000000, 0), NcGeVector3d(0, 0, 1), 10));
    append(new NcDbArc(NcGePoint3d(500000, 6000000, 0), 5, 0, 1), L"План");
    // Text cannot be sampled, so five entities are drawn but four are counted and written.
    append(new NcDbText(NcGePoint3d(0, 0, 0), L"текст"));
    // This row, with id 1, shows whether answering No really keeps what was there.
    db().exec("insert into geometries (geom) values (ST_GeomFromText('LINESTRING(0 0, 1 1)', 9999))");

    QStringList items;
    chooseLayer(QStringLiteral("Все слои"), &items);
    answerBox(QStringLiteral("No"));
    HostTranscript out;
    cmdDrawingToPostgis();
    EXPECT_EQ(items.first(), QStringLiteral("Все слои"));
    EXPECT_TRUE(items.contains(QStringLiteral("План")));
    EXPECT_TRUE(out.text().contains(QStringLiteral("Выбранный слой: Все слои")));
    EXPECT_TRUE(out.text().endsWith(QStringLiteral("\nЭлементов чертежа обработано: 4\n"
                                                 "\nЗаписано в таблицу geometries: 4 из 4\n")))
        << out.text().toStdString();
    // After the earlier row come the line with 2 points, the closed square with 6, the circle of
    // radius 10 with 11 and the arc with 12.
    EXPECT_EQ(db().rows("select id, ST_SRID(geom), ST_NPoints(geom) from geometries order by id"),
              (QStringList{"1|9999|2", "2|9999|2", "3|9999|6", "4|9999|11", "5|9999|12"}));
    // The line ends at height 5 in the drawing, but the stored geometry has only x and y.
    EXPECT_EQ(db().scalar("select ST_AsText(geom) from geometries where id = 2"),
              QStringLiteral("LINESTRING(500000 6000000,500010 6000000)"));

    chooseLayer(QStringLiteral("План"));
    answerBox(QStringLiteral("Yes"));
    cmdDrawingToPostgis();
    // Yes empties the table first, so the five earlier rows are gone and just the line and the arc
    // on the chosen layer remain.
    EXPECT_EQ(db().rows("select ST_NPoints(geom) from geometries order by id"), (QStringList{"2", "12"}));
}

TEST_F(ExchangeDbTest, RefusedListsAreReportedOneByOneAndAFailedEmptyingWritesNothing)
{
    HostTranscript out;
    // A line of one point and an empty list are refused, while the valid list between them is
    // written. A refusal therefore does not undo or stop the rest, and the result is still true.
    EXPECT_TRUE(writeGeometries(conn(), {{{0, 0}}, {{0, 0}, {1, 1}}, {}}, false));
    EXPECT_EQ(out.text().count(QStringLiteral("\nОшибка при вставке данных: ")), 2);
    EXPECT_TRUE(out.text().endsWith(QStringLiteral("\nЗаписано в таблицу geometries: 1 из 3\n"))) << out.text().toStdString();
    EXPECT_EQ(db().scalar("select count(*) from geometries"), QStringLiteral("1"));

    // The trigger fires for deleted rows, so it needs the row written above: with an empty table
    // there would be nothing to refuse.
    db().exec("create function refuse_truncate() returns trigger language plpgsql as $$ begin raise exception 'нельзя'; end $$;"
              "create trigger no_delete before delete on geometries for each row execute function refuse_truncate();");
    out.clear();
    EXPECT_FALSE(writeGeometries(conn(), {{{0, 0}, {2, 2}}}, true));
    EXPECT_TRUE(out.text().startsWith(QStringLiteral("\nОшибка при очистке таблицы: ")));
    EXPECT_TRUE(out.text().contains(QStringLiteral("нельзя")));
    // The one row is the old one: the failed emptying neither removed it nor let the new line in.
    EXPECT_EQ(db().scalar("select count(*) from geometries"), QStringLiteral("1"));
}

TEST_F(ExchangeDbTest, DrawingExportNeedsAPositionAndStopsWhenTheLayerIsNotChosen)
{
    WorkingDrawing drawing;
    append(new NcDbLine(NcGePoint3d(0, 0, 0), NcGePoint3d(1, 1, 0)));
    HostTranscript out;
    // Only the layer dialog is answered; rejecting it ends the command before the question about
    // emptying the table.
    HostDialogDriver::instance().answerNext([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
    cmdDrawingToPostgis();
    EXPECT_EQ(db().scalar("select count(*) from geometries"), QStringLiteral("0"));
    EXPECT_FALSE(out.text().contains(QStringLiteral("Выбранный слой")));

    // With no position chosen the command stops before its first dialog, so no answer is queued.
    projectContext().PositionID = -1;
    out.clear();
    cmdDrawingToPostgis();
    EXPECT_TRUE(out.text().endsWith(QStringLiteral("Не выбрана текущая позиция с базой данных")));
}
