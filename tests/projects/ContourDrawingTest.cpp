/*
 * Checks how a contour becomes a closed polyline in a drawing, and how the contour list shows,
 * renames, draws and deletes its rows. WorkingDrawing supplies the drawing that the tested code
 * finds as the current one, and square() supplies the contour. The list test also needs a database
 * and works over two connections: one holds a table lock so that the server refuses what the
 * widget sends over the other. Answers to modal boxes are queued before the call that opens the
 * box.
 */
#include "ProjectFixture.h"

#include "NcApDocManager.h"
#include "NrxDbGate.h"
#include "core/Sql.h"
#include "nrxhostgate/hostdialogdriver.h"
#include "projects/ContourClass.h"
#include "projects/ContourDrawing.h"
#include "projects/ContoursListWidget.h"

#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>

namespace {

// A fresh drawing that is the working one while the object lives.
struct WorkingDrawing
{
    NcDbDatabase* db = nullptr;
    NcApDocument* doc = nullptr;
    // A drawing of its own, or (asDocument) an open document that is current.
    explicit WorkingDrawing(bool asDocument = false)
    {
        if (asDocument) {
            // The raw pointer is taken before the move, because owned is null once it has been
            // handed to addDocument().
            auto owned = std::make_unique<NcDbDatabase>();
            db = owned.get();
            doc = ncDocManagerPtr()->addDocument(std::move(owned), L"Контуры.dwg");
        } else {
            db = new NcDbDatabase(true, true);
            ncdbHostApplicationServices()->setWorkingDatabase(db);
        }
    }
    ~WorkingDrawing()
    {
        // A set doc means that ownership of db went away with the unique_ptr, so closing the
        // document replaces the delete below; doing both would free the database twice.
        if (doc) {
            ncDocManagerPtr()->closeDocument(doc);
            return;
        }
        // Cleared before the delete, so that the host services are not left with a pointer to a
        // freed database.
        ncdbHostApplicationServices()->setWorkingDatabase(nullptr);
        delete db;
    }
    // Returns void because the ASSERT macros need it; a failed one ends this helper but not the
    // test that called it.
    void addLayer(const wchar_t* name, bool locked)
    {
        NcDbLayerTable* layers = nullptr;
        ASSERT_EQ(Nc::eOk, db->getLayerTable(layers, NcDb::kForWrite));
        auto* layer = new NcDbLayerTableRecord;
        layer->setName(name);
        layer->setIsLocked(locked);
        ASSERT_EQ(Nc::eOk, layers->add(layer));
        // Both objects are closed so that later code can open them again, as the drawing call does
        // to unlock the layer.
        layer->close();
        layers->close();
    }
    // The layer must exist, since its record is used directly. The flag is copied out before
    // close(), after which the record is no longer read.
    bool layerLocked(const wchar_t* name)
    {
        NcDbLayerTable* layers = nullptr;
        db->getLayerTable(layers, NcDb::kForRead);
        NcDbLayerTableRecord* layer = nullptr;
        layers->getAt(name, layer, NcDb::kForRead);
        layers->close();
        const bool locked = layer->isLocked();
        layer->close();
        return locked;
    }
    // Goes through the whole database and skips erased objects, so polylines outside model space
    // would count too; that is why the drawing test checks the owner separately.
    std::vector<NcDbPolyline*> polylines()  // read-only peek; not opened
    {
        std::vector<NcDbPolyline*> out;
        for (std::size_t i = 0; i < db->objectCount(); ++i)
            if (auto* p = NcDbPolyline::cast(db->objectAt(i)); p && !p->isErased())
                out.push_back(p);
        return out;
    }
};

// Leaves loaded and hasGeometry untouched, which the first test relies on. The ring is not closed
// by a repeated point: vertex 2 is (10, 10) and vertex 3, the last, is (0, 10).
ContourClass square()
{
    ContourClass c;
    c.position_id = 1000;
    c.name = QStringLiteral("Квадрат");
    const double xy[][2] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    c.points.resize(4);
    for (int i = 0; i < 4; ++i) {
        c.points[i].x = xy[i][0];
        c.points[i].y = xy[i][1];
        c.points[i].param = i;
    }
    return c;
}

} // namespace

TEST(ContourDrawing, PolylineOnlyForALoadedContour)
{
    WorkingDrawing drawing;
    ContourClass c = square();
    EXPECT_EQ(c.createPolyline(), nullptr);  // has points, but was never loaded
    c.loaded = c.hasGeometry = true;
    NcDbPolyline* p = c.createPolyline();
    ASSERT_NE(p, nullptr);
    // Four vertices and the closed flag: the last side comes from the flag, not from a fifth
    // vertex equal to the first.
    EXPECT_EQ(p->numVerts(), 4u);
    EXPECT_TRUE(p->isClosed());
    EXPECT_EQ(p->layer(), L"0");
    NcGePoint2d third;
    p->getPointAt(2, third);
    EXPECT_EQ(third.x, 10.0);
    EXPECT_EQ(third.y, 10.0);
    // The polyline was never added to a database, so the test still owns it.
    delete p;
}

TEST(ContourDrawing, DrawsOnAnExistingLayerAndUnlocksIt)
{
    WorkingDrawing drawing;
    drawing.addLayer(L"КОНТУРЫ", true);
    // Not marked as loaded, yet it is drawn below: unlike createPolyline() called directly, this
    // path accepts a contour that only has points.
    const ContourClass c = square();
    appendContourToModelSpace(c, QStringLiteral("нет такого"));
    EXPECT_TRUE(drawing.polylines().empty());
    appendContourToModelSpace(c, QStringLiteral("КОНТУРЫ"));
    ASSERT_EQ(drawing.polylines().size(), 1u);
    NcDbPolyline* p = drawing.polylines().front();
    EXPECT_EQ(p->layer(), L"КОНТУРЫ");
    EXPECT_EQ(p->colorIndex(), 3);
    EXPECT_EQ(p->numVerts(), 4u);
    EXPECT_EQ(p->ownerId(), drawing.db->modelSpaceId());
    EXPECT_FALSE(drawing.layerLocked(L"КОНТУРЫ"));
}

TEST(ContoursList, ShowsRenamesDrawsAndDeletes)
{
    VELKA_REQUIRE_DB();
    ProjectFixture f;
    WorkingDrawing drawing(true);
    ContourClass a = square();
    ASSERT_TRUE(a.insert());
    ContourClass b = square();
    b.name = "второй";
    ASSERT_TRUE(b.insert());
    // This row has a name but no points. The list is expected to leave it out, hence two rows and
    // not three for position 1000.
    f.db.exec("insert into contours (position_id, contour_name) values (1000, 'без точек')");

    f.ctx.PositionID = 1001;  // without contours: no rows and no header
    ContoursListWidget w;
    EXPECT_EQ(w.model()->rowCount(), 0);
    EXPECT_EQ(w.model()->columnCount(), 0);

    w.setPosition(1000);
    QStandardItemModel* m = w.model();
    ASSERT_EQ(m->rowCount(), 2);
    EXPECT_EQ(m->horizontalHeaderItem(0)->text(), QStringLiteral("Имя"));
    EXPECT_EQ(m->item(0)->text(), QStringLiteral("Квадрат"));
    EXPECT_EQ(m->item(0)->data(Qt::UserRole).toInt(), a.contour_id);

    // Rename in place: stored, and reported.
    QSignalSpy renamed(&w, &ContoursListWidget::NameChanged);
    m->item(1)->setText(QStringLiteral("O'Brien"));
    ASSERT_EQ(renamed.count(), 1);
    EXPECT_EQ(renamed.at(0).at(0).toInt(), 1);
    EXPECT_EQ(f.db.scalar(QStringLiteral("select contour_name from contours where contour_id=%1").arg(b.contour_id)),
              "O'Brien");

    // A rename the server refuses (the table held by a colleague) stores
    // nothing, says why, and the list shows the stored name again.
    PGconn* own = projectContext().connection();
    // The unit is milliseconds. Without the limit the rename would wait for a lock that this same
    // thread releases only afterwards, and the test would hang.
    ASSERT_TRUE(sql::exec(own, QStringLiteral("SET lock_timeout = 200")).commandOk());
    ASSERT_TRUE(sql::exec(f.db.conn(), QStringLiteral("BEGIN; LOCK TABLE public.contours IN ACCESS EXCLUSIVE MODE")).ok());
    QString warning;
    HostDialogDriver::instance().answerNext([&](QWidget* box) {
        warning = box->property("text").toString();
        HostDialogActions::reject(box);
    });
    // Setting the text runs the save at once, so the refusal has been dealt with before the lock
    // is released on the next line.
    m->item(1)->setText(QStringLiteral("третий"));
    ASSERT_TRUE(sql::exec(f.db.conn(), QStringLiteral("ROLLBACK")).ok());
    ASSERT_TRUE(sql::exec(own, QStringLiteral("RESET lock_timeout")).commandOk());
    EXPECT_TRUE(warning.startsWith(QStringLiteral("Контур не переименован: "))) << warning.toStdString();
    // Still the one signal from the first rename: neither the refusal nor putting the old text
    // back reports a change.
    EXPECT_EQ(renamed.count(), 1);
    EXPECT_EQ(m->item(1)->text(), QStringLiteral("O'Brien"));
    EXPECT_EQ(f.db.scalar(QStringLiteral("select contour_name from contours where contour_id=%1").arg(b.contour_id)),
              "O'Brien");

    auto* view = w.findChild<QTableView*>("profTable");
    // drawCurrent() and deleteCurrent() act on the current row, so this choice of row 0 also
    // decides what the deletions below ask about.
    view->setCurrentIndex(m->index(0, 0));
    w.drawCurrent();
    EXPECT_EQ(drawing.polylines().size(), 1u);

    // Delete asks first; No keeps it, Yes removes it and reloads.
    QSignalSpy deleted(&w, &ContoursListWidget::DeleteRequested);
    QString question;
    HostDialogDriver::instance().answerNext([&](QWidget* box) {
        question = box->property("text").toString();
        HostDialogActions::click(box, "No");
    });
    w.deleteCurrent();
    EXPECT_EQ(question, QStringLiteral("Удалить контур 'Квадрат' ?"));
    EXPECT_EQ(deleted.count(), 0);
    // Refused by the server (the table held), nothing is deleted and it says why.
    ASSERT_TRUE(sql::exec(own, QStringLiteral("SET lock_timeout = 200")).commandOk());
    ASSERT_TRUE(sql::exec(f.db.conn(), QStringLiteral("BEGIN; LOCK TABLE public.contours IN ACCESS EXCLUSIVE MODE")).ok());
    // Two boxes follow one another here, the question and then the warning, so two answers are
    // queued in that order.
    HostDialogDriver::instance().answerNext([&](QWidget* box) { HostDialogActions::click(box, "Yes"); });
    HostDialogDriver::instance().answerNext([&](QWidget* box) {
        warning = box->property("text").toString();
        HostDialogActions::reject(box);
    });
    w.deleteCurrent();
    ASSERT_TRUE(sql::exec(f.db.conn(), QStringLiteral("ROLLBACK")).ok());
    ASSERT_TRUE(sql::exec(own, QStringLiteral("RESET lock_timeout")).commandOk());
    EXPECT_TRUE(warning.startsWith(QStringLiteral("Контур не удален: "))) << warning.toStdString();
    EXPECT_EQ(deleted.count(), 0);
    EXPECT_EQ(w.model()->rowCount(), 2);

    HostDialogDriver::instance().answerNext([&](QWidget* box) { HostDialogActions::click(box, "Yes"); });
    w.deleteCurrent();
    EXPECT_EQ(deleted.count(), 1);
    // The list was reloaded, so the contour that stood in row 1 is now in row 0.
    ASSERT_EQ(w.model()->rowCount(), 1);
    EXPECT_EQ(w.model()->item(0)->text(), "O'Brien");
    EXPECT_EQ(f.db.scalar("select count(*) from contours_points where contour_id=" + QString::number(a.contour_id)), "0");
}
