// The iso-contour dialog driven as the map commands drive it.

#include "contours/ColorMapWidget.h"
#include "contours/IsoContoursCmdDialog.h"
#include "context/ContextFixture.h"
#include "support/HostTranscript.h"

#include "nrxdbgate/NrxDbGate.h"
#include "nrxhostgate/hostdialogdriver.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMetaMethod>
#include <QSlider>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// Drives the iso-contour dialog against a new document: tests set its widgets by object name, hand
// it points and a boundary, then call PreviewBTN_Clicked() to build the map. Results are read from
// the dialog's id lists, from a text dump of the drawing's entities, and from message boxes or the
// command-line transcript. Modal windows are answered by a callback that has to be queued before
// the call that opens them. Hatches stay in the drawing after their dialog is gone, so tests that
// build twice must allow for the first map.
template <class T>
T* child(QWidget* w, const char* name)
{
    T* found = w->findChild<T*>(QString::fromLatin1(name));
    // ASSERT_TRUE returns without a value and so cannot be used in a function that returns a
    // pointer. A wrong name is reported here and null is returned, while callers use the result at
    // once, so the name must match the widget's objectName.
    EXPECT_TRUE(found) << name;
    return found;
}

// Gives each test its own document holding layers BOUND, MAP and LINES besides "0", and one closed
// polyline on each of "0" and BOUND. MAP and LINES start empty, so whatever is found there was
// drawn by the test.
class IsoDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        guard.ctx.Connection = nullptr;
        guard.ctx.Connected = false;
        guard.ctx.SQLHost = QStringLiteral("127.0.0.1");
        guard.ctx.SQLPort = QStringLiteral("1");
        ncDocManagerPtr()->executeInApplicationContext(
            [](void*) { ncDocManagerPtr()->appContextNewDocument(L"no such template"); }, nullptr);
        doc = ncDocManagerPtr()->curDocument();
        ASSERT_NE(nullptr, doc);
        // The order of the names counts: tests expect BOUND at index 1 of the layer lists, right
        // after "0". The table is closed at the end of each pass because the next pass opens it
        // for writing again.
        for (const wchar_t* name : {L"BOUND", L"MAP", L"LINES"}) {
            NcDbLayerTable* layers = nullptr;
            doc->database()->getLayerTable(layers, NcDb::kForWrite);
            auto* layer = new NcDbLayerTableRecord;
            layer->setName(name);
            layers->add(layer);
            layer->close();
            layers->close();
        }
        // A polyline on the boundary layer and one on layer "0".
        addPolyline(L"0", {{-50, -50}, {50, -50}, {50, 50}});
        // Four vertices here against three on layer "0": the number of points read tells a test
        // which layer's polyline the dialog took.
        addPolyline(L"BOUND", {{0, 0}, {100, 0}, {100, 80}, {0, 80}});
    }
    void TearDown() override { ncDocManagerPtr()->closeDocument(doc); }

    // Once appended, the polyline belongs to the database, so it is closed and not deleted.
    // numVerts() as the index puts each vertex after the last one.
    void addPolyline(const wchar_t* layer, std::vector<std::pair<double, double>> pts)
    {
        NcDbObjectPointer<NcDbBlockTableRecord> ms(doc->database()->modelSpaceId(), NcDb::kForWrite);
        auto* pl = new NcDbPolyline;
        for (const auto& [x, y] : pts)
            pl->addVertexAt(pl->numVerts(), NcGePoint2d(x, y));
        pl->setClosed(true);
        pl->setLayer(layer);
        ms->appendNcDbEntity(pl);
        pl->close();
    }

    // An 11 by 9 grid, slightly skewed so that rows and columns are not parallel to the boundary.
    // It reaches x = 102.4 and y = 82 at i = 10, j = 8, a little past square(). Heights run from
    // about -31.9 (i + j = 5 on an edge where i * j = 0) to about 8.5 at the last point.
    static AcGePoint3dArray samples()
    {
        AcGePoint3dArray pts;
        for (int i = 0; i <= 10; ++i)
            for (int j = 0; j <= 8; ++j)
                pts.append(AcGePoint3d(i * 10 + 0.3 * j, j * 10 + 0.2 * i, -30 + 0.5 * i * j + 2 * std::sin(i + j)));
        return pts;
    }
    // The same corners as the polyline on BOUND, handed over directly without reading a layer.
    static AcGePoint3dArray square()
    {
        AcGePoint3dArray b;
        for (const auto& [x, y] : {std::pair<double, double>{0, 0}, {100, 0}, {100, 80}, {0, 80}})
            b.append(AcGePoint3d(x, y, 0));
        return b;
    }
    // The map commands' order: points, bounds, palette, run, build after OK.
    int run(IsoContoursCmdDialog& dialog, bool accept)
    {
        dialog.SetPoints(samples());
        dialog.DisablePointsControl();
        dialog.SetBounds(square(), false);
        dialog.DisableBoundsControl();
        dialog.SetMapType(IsoContoursCmdDialog::Deformation);
        // Queued first because exec() does not return until the dialog is closed; the callback
        // presses the button from inside that loop.
        HostDialogDriver::instance().answerNext([accept](QWidget* d) {
            d->findChild<QPushButton*>(accept ? QStringLiteral("okButton") : QStringLiteral("cancelButton"))->click();
        });
        const int result = dialog.exec();
        if (result == QDialog::Accepted)
            dialog.PreviewBTN_Clicked();
        return result;
    }
    // Counts hatches on layer MAP alone, so a test that expects some must first choose MAP in
    // HatchOutLayer. Maps built earlier in the same document are included.
    int hatchCount() const
    {
        return QString::fromStdWString(ncdbDumpEntities(doc->database())).count(QStringLiteral("HATCH layer=MAP"));
    }

    ModuleContextGuard guard;
    NcApDocument* doc = nullptr;
};

TEST_F(IsoDialog, FormAsBuiltByTheConstructor)
{
    IsoContoursCmdDialog dialog;
    EXPECT_EQ(QStringLiteral("IsoContoursCmdDialogClass"), dialog.objectName());
    EXPECT_EQ(QStringLiteral("Построение изоконтуров"), dialog.windowTitle());
    EXPECT_EQ(QSize(962, 570), dialog.size());
    EXPECT_TRUE(child<QCheckBox>(&dialog, "HatchOutChek")->isChecked());
    // The dialog is not shown in this test, so isVisible() would be false for its children
    // whatever their state; isHidden() still tells which ones were hidden on purpose.
    EXPECT_TRUE(child<QPushButton>(&dialog, "PreviewBTN")->isHidden());
    EXPECT_EQ(2, child<QComboBox>(&dialog, "MethodCombo")->count());
    EXPECT_EQ(QStringLiteral("IDW (Долго)"), child<QComboBox>(&dialog, "MethodCombo")->itemText(1));
    EXPECT_TRUE(child<QLineEdit>(&dialog, "MethodParamOne")->isHidden());
    // Changing the index runs the dialog's slot at once, so the parameter fields can be checked on
    // the next lines: IDW shows the first one, labelled as the power, and leaves the third hidden.
    child<QComboBox>(&dialog, "MethodCombo")->setCurrentIndex(1);
    EXPECT_FALSE(child<QLineEdit>(&dialog, "MethodParamOne")->isHidden());
    EXPECT_EQ(QStringLiteral("Степень"), child<QLabel>(&dialog, "MethodParamOneLabel")->text());
    EXPECT_TRUE(child<QLineEdit>(&dialog, "MethodParamThree")->isHidden());
    EXPECT_EQ(4, child<QComboBox>(&dialog, "HatchOutLayer")->count());   // "0" and the three layers, in table order
    EXPECT_EQ(QStringLiteral("BOUND"), child<QComboBox>(&dialog, "BoundLayer")->itemText(1));
    child<QSlider>(&dialog, "TauSlider")->setValue(37);
    EXPECT_EQ(QStringLiteral("0.37"), child<QLabel>(&dialog, "TauValue")->text());
    // The slots keep the order the map commands find them in.
    const QMetaObject* meta = dialog.metaObject();
    // methodOffset() skips the inherited methods. Qt's moc numbers signals first, then slots in
    // the order declared, and gives a slot with a default argument an extra entry without it. A
    // signal or slot added ahead of these would therefore shift the positions checked below.
    const int first = meta->methodOffset();
    EXPECT_EQ(QByteArray("TauSliderChanged()"), meta->method(first).methodSignature());
    EXPECT_EQ(QByteArray("SetPoints(AcGePoint3dArray)"), meta->method(first + 4).methodSignature());
    EXPECT_EQ(QByteArray("SetBounds(AcGePoint3dArray,bool)"), meta->method(first + 5).methodSignature());
    EXPECT_EQ(QByteArray("SetBounds(AcGePoint3dArray)"), meta->method(first + 6).methodSignature());
    EXPECT_EQ(QByteArray("CalcBoundChange()"), meta->method(first + 20).methodSignature());
}

TEST_F(IsoDialog, OkDrawsTheMapOnceAndCancelDrawsNothing)
{
    {
        IsoContoursCmdDialog dialog;
        child<QComboBox>(&dialog, "HatchOutLayer")->setCurrentText(QStringLiteral("MAP"));
        child<QCheckBox>(&dialog, "IsoLineOutCheck")->setChecked(true);
        child<QComboBox>(&dialog, "IsoLineOutLayer")->setCurrentText(QStringLiteral("LINES"));
        EXPECT_EQ(QDialog::Rejected, run(dialog, false));
        EXPECT_EQ(0, hatchCount());
    }
    IsoContoursCmdDialog dialog;
    child<QComboBox>(&dialog, "HatchOutLayer")->setCurrentText(QStringLiteral("MAP"));
    child<QCheckBox>(&dialog, "IsoLineOutCheck")->setChecked(true);
    child<QComboBox>(&dialog, "IsoLineOutLayer")->setCurrentText(QStringLiteral("LINES"));
    // Cleared after the cancelled run, so that the single _regen expected below can come only from
    // the accepted one.
    ncDocManagerPtr()->clearSentStrings();
    ASSERT_EQ(QDialog::Accepted, run(dialog, true));
    EXPECT_GT(dialog.hatchIds.length(), 2);
    EXPECT_EQ(dialog.hatchIds.length(), hatchCount());
    EXPECT_GT(dialog.isoLineIds.length(), 2);
    EXPECT_TRUE(dialog.closedContourIds.isEmpty());
    EXPECT_EQ((std::vector<std::wstring>{L"_regen\n"}), ncDocManagerPtr()->sentStrings());
    // -2 is the palette that run() gets through SetMapType(Deformation); Temperature leads to -3.
    EXPECT_EQ(-2, dialog.levelMap.id());
    // Every hatch lies inside the boundary.
    for (const NcDbObjectId& id : dialog.hatchIds) {
        NcDbObjectPointer<NcDbHatch> h(id, NcDb::kForRead);
        NcDbExtents e;
        ASSERT_EQ(Nc::eOk, h->getGeomExtents(e));
        // The samples reach x = 102.4, so this also shows that the map is cut at the boundary and
        // not at the outermost points. The 1e-6 allows for rounding.
        EXPECT_GE(e.minPoint().x, -1e-6);
        EXPECT_LE(e.maxPoint().x, 100 + 1e-6);
    }
}

TEST_F(IsoDialog, PaletteChoiceBoundLayerAndEmptyPalette)
{
    IsoContoursCmdDialog dialog;
    dialog.SetMapType(IsoContoursCmdDialog::Temperature);
    EXPECT_EQ(-3, child<ColorMapWidget>(&dialog, "ColorMap")->currentId);
    dialog.SetMapType(static_cast<IsoContoursCmdDialog::MapType>(3));
    EXPECT_EQ(-3, child<ColorMapWidget>(&dialog, "ColorMap")->currentId);
    dialog.SetLevelMapID(-2);
    EXPECT_EQ(-2, child<ColorMapWidget>(&dialog, "ColorMap")->currentId);

    // The first layer's name keeps index 0 and still reads its polyline when points are there.
    dialog.SetPoints(samples());
    // The list already stands at index 0, and Qt sends no change signal when the same index is set
    // again, so the polyline must be read without relying on that signal.
    dialog.SetBoundLayer(QStringLiteral("0"));
    EXPECT_EQ(0, child<QComboBox>(&dialog, "BoundLayer")->currentIndex());
    EXPECT_TRUE(dialog.boundsLoaded);
    EXPECT_EQ(3, dialog.bounds.length());
    dialog.SetBoundLayer(QStringLiteral("BOUND"));
    EXPECT_EQ(1, child<QComboBox>(&dialog, "BoundLayer")->currentIndex());
    EXPECT_EQ(4, dialog.bounds.length());
    // SetBounds replaces the boundary read from the layer and its samples.
    dialog.SetBounds(square(), false);
    // A reference surface that has had no other boundary. Points left over from the two boundaries
    // read from layers would make the dialog's count differ from it.
    TinSurface alone;
    alone.setPoints(samples());
    alone.setBoundary(square(), false);
    EXPECT_EQ(alone.points.length(), dialog.surface.points.length());

    HostTranscript transcript;
    dialog.SetBoundLayer(QStringLiteral("LINES"));
    EXPECT_TRUE(transcript.text().contains(QStringLiteral("Внимание. На слое  LINES  не найдено ни одной полилинии")));

    // An empty custom palette stops the build with a warning.
    dialog.SetBounds(square(), false);
    // Id -1 selects the custom palette, whose entries are emptied in place. Points and bounds are
    // set by now, so the lack of levels is what stops the build, not one of the missing-data
    // warnings.
    child<ColorMapWidget>(&dialog, "ColorMap")->selectLevelMap(-1);
    child<ColorMapWidget>(&dialog, "ColorMap")->currentMap->entries.clear();
    QString text;
    HostDialogDriver::instance().answerNext([&text](QWidget* d) {
        auto* box = qobject_cast<QMessageBox*>(d);
        ASSERT_TRUE(box);
        text = box->text();
        box->accept();
    });
    dialog.PreviewBTN_Clicked();
    EXPECT_EQ(QStringLiteral("В палитре нет ни одного уровня"), text);
    EXPECT_EQ(0, hatchCount());
}

// A palette listed from its highest level down (as a legend may list it)
// draws the map it draws when listed upwards: every band hatched, in its
// level's colour. Listed downwards it once left the lowest band unhatched.
TEST_F(IsoDialog, APaletteListedDownwardsDrawsTheSameBands)
{
    // The samples span about -31.9 to 8.5, so they fall in the lower three bands and none lies in
    // 10 to 30. That is why at least three hatches are asked for below, not four.
    const QList<LevelEntry> upwards = {{-40, -20, LevelMap::rgb(0, 0, 128)},
                                       {-20, -5, LevelMap::rgb(0, 0, 255)},
                                       {-5, 10, LevelMap::rgb(0, 255, 0)},
                                       {10, 30, LevelMap::rgb(255, 0, 0)}};
    QList<LevelEntry> downwards = upwards;
    std::reverse(downwards.begin(), downwards.end());
    // Both maps go into the same document, so each is read through its own dialog's hatchIds
    // rather than from the whole drawing. A hatch is described by its colour and its extents to
    // three decimals.
    auto bands = [this](const QList<LevelEntry>& levels) {
        IsoContoursCmdDialog dialog;
        child<QComboBox>(&dialog, "HatchOutLayer")->setCurrentText(QStringLiteral("MAP"));
        dialog.SetPoints(samples());
        dialog.SetBounds(square(), false);
        auto* palette = child<ColorMapWidget>(&dialog, "ColorMap");
        // The custom palette has to be selected before its entries are set, since currentMap is
        // the palette in use.
        palette->selectLevelMap(-1);
        palette->currentMap->setEntries(levels);
        dialog.PreviewBTN_Clicked();
        QStringList found;
        for (const NcDbObjectId& id : dialog.hatchIds) {
            NcDbObjectPointer<NcDbHatch> h(id, NcDb::kForRead);
            NcDbExtents e;
            EXPECT_EQ(Nc::eOk, h->getGeomExtents(e));
            const NcCmColor c = h->color();
            found << QStringLiteral("%1,%2,%3 %4 %5 %6 %7")
                         .arg(c.red())
                         .arg(c.green())
                         .arg(c.blue())
                         .arg(e.minPoint().x, 0, 'f', 3)
                         .arg(e.minPoint().y, 0, 'f', 3)
                         .arg(e.maxPoint().x, 0, 'f', 3)
                         .arg(e.maxPoint().y, 0, 'f', 3);
        }
        // Sorted so that the comparison does not depend on the order in which the bands were
        // drawn.
        found.sort();
        return found;
    };
    const QStringList expected = bands(upwards);
    ASSERT_GE(expected.size(), 3);
    // Comparing the two lists alone would also pass if both lacked the lowest band, so its colour
    // is looked for here first.
    EXPECT_TRUE(expected.filter(QStringLiteral("0,0,128 ")).size() > 0) << expected.join('\n').toStdString();
    EXPECT_EQ(expected.join('\n').toStdString(), bands(downwards).join('\n').toStdString());
}

TEST_F(IsoDialog, IdwReadsItsNeighbourCountAsAWholeNumber)
{
    auto build = [&](const QString& neighbours) {
        IsoContoursCmdDialog dialog;
        child<QComboBox>(&dialog, "MethodCombo")->setCurrentIndex(1);
        child<QLineEdit>(&dialog, "MethodParamTwo")->setText(neighbours);
        child<QComboBox>(&dialog, "HatchOutLayer")->setCurrentText(QStringLiteral("MAP"));
        dialog.SetPoints(samples());
        dialog.SetBounds(square(), false);
        dialog.PreviewBTN_Clicked();
        return dialog.hatchIds.length();
    };
    const int fifteen = build(QStringLiteral("15"));
    // Taken between the two builds, while the drawing holds only the first map.
    const QString first = QString::fromStdWString(ncdbDumpEntities(doc->database()));
    const int fraction = build(QStringLiteral("15.9"));
    EXPECT_GT(fifteen, 2);
    EXPECT_EQ(fifteen, fraction);
    const QString both = QString::fromStdWString(ncdbDumpEntities(doc->database()));
    // The second map repeats the first one's hatches exactly.
    int hatches = 0;
    for (const QString& l : first.split(QLatin1Char('\n')))
        if (l.startsWith(QStringLiteral("HATCH"))) {
            ++hatches;
            // Had 15.9 been rounded to 16 neighbours, the surface could change and a line of the
            // first map would then be found once, not twice.
            EXPECT_EQ(2, both.count(l)) << l.toStdString();
        }
    // Ties the lines compared to the hatches built; without it the loop would pass even if it had
    // found no HATCH line.
    EXPECT_EQ(fifteen, hatches);
}

TEST_F(IsoDialog, MissingPointsOrBoundsAreReported)
{
    IsoContoursCmdDialog dialog;
    QStringList texts;
    auto answer = [&texts] {
        HostDialogDriver::instance().answerNext([&texts](QWidget* d) {
            auto* box = qobject_cast<QMessageBox*>(d);
            ASSERT_TRUE(box);
            texts << box->text();
            box->accept();
        });
    };
    // One queued answer serves one message box, so each build that should warn gets its own. The
    // order of the collected texts shows that points are checked before bounds.
    answer();
    dialog.PreviewBTN_Clicked();
    dialog.SetPoints(samples());
    answer();
    dialog.PreviewBTN_Clicked();
    EXPECT_EQ((QStringList{QStringLiteral("Не загружены точки!"), QStringLiteral("Не загружены границы!")}), texts);
    // With "Вычислять" the outline of the triangulation bounds the map.
    child<QCheckBox>(&dialog, "CalculateBoundCheck")->setChecked(true);
    child<QComboBox>(&dialog, "HatchOutLayer")->setCurrentText(QStringLiteral("MAP"));
    // No answer is queued for this build: the calculated outline takes the place of the missing
    // bounds, and no box should open.
    dialog.PreviewBTN_Clicked();
    EXPECT_GT(dialog.surface.boundary.length(), 3);
    EXPECT_GT(hatchCount(), 0);
}

// A boundary the contours cannot be closed against is named on the command line, and nothing is drawn.
TEST_F(IsoDialog, AFailedClosingNamesItsReason)
{
    IsoContoursCmdDialog dialog;
    dialog.SetPoints(samples());
    AcGePoint3dArray segment;
    segment.append(AcGePoint3d(0, 0, 0));
    segment.append(AcGePoint3d(100, 80, 0));
    // Two points count as a loaded boundary, so the build gets past the missing-bounds box and
    // stops later, at closing the contours, where three vertices are needed.
    dialog.SetBounds(segment, true);
    child<QComboBox>(&dialog, "HatchOutLayer")->setCurrentText(QStringLiteral("MAP"));
    HostTranscript transcript;
    dialog.PreviewBTN_Clicked();
    EXPECT_TRUE(transcript.text().contains(
        QStringLiteral("Карта не построена: контуры не замкнуты — у границы меньше трёх вершин.")))
        << transcript.text().toStdString();
    // The specific reason must replace the general failure message, not be printed next to it.
    EXPECT_FALSE(transcript.text().contains(QStringLiteral("пошло не так")));
    EXPECT_EQ(0, hatchCount());
}

} // namespace
