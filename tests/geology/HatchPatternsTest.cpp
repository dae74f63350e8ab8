/*
 * Tests reading hatch patterns from PAT files and drawing them as small previews. Text is decoded
 * and parsed into patterns made of line families, which are kept by name in a library shared by
 * the whole process; tests that load it therefore clear it again. Drawing is checked in two ways:
 * a paint device that records line geometry gives exact coordinates and counts, and rendered
 * images give pixels. The last tests hold the work of a preview within its budget for extreme
 * patterns and show that the shipped patterns never reach it.
 */
#include "kinds/geology/HatchPatterns.h"
#include "kinds/geology/HatchPreview.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextCodec>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// The macro is a string literal joined to the path at compile time, so the tests find their data
// whatever directory they are started from.
const QString kFixtures = QStringLiteral(VELKA_SOURCE_DIR "/tests/geology/pats");
const QString kShipped = QStringLiteral(VELKA_SOURCE_DIR "/resources/pats");

// A paint device that records the lines drawn on it.
class LineRecorder : public QPaintDevice
{
public:
    // Keeps the geometry only. begin() and end() report success because the painter will not draw
    // otherwise, and changes of pen or other state are ignored, so colour and width cannot be
    // checked here.
    class Engine : public QPaintEngine
    {
    public:
        QVector<QLineF> lines;
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        // The array belongs to the caller, so the lines are copied one by one.
        void drawLines(const QLineF* l, int count) override
        {
            for (int i = 0; i < count; ++i)
                lines.append(l[i]);
        }
        Type type() const override { return User; }
    };
    QPaintEngine* paintEngine() const override { return &m_engine; }
    const QVector<QLineF>& lines() const { return m_engine.lines; }

protected:
    // The device reports the same 100 by 50 pixels that recordFamily uses as its drawing area.
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth: return 100;
        case PdmHeight: return 50;
        case PdmDpiX: case PdmDpiY: case PdmPhysicalDpiX: case PdmPhysicalDpiY: return 96;
        case PdmDepth: return 32;
        default: return 1;
        }
    }

private:
    // Mutable because paintEngine() is const and yet has to hand out an engine that can be written
    // to.
    mutable Engine m_engine;
};

// Builds a family with its origin left at the default. The step along the line comes last, as most
// tests leave it at zero.
HatchLineFamily family(double angle, double dy, QVector<double> dashes = {}, double dx = 0)
{
    HatchLineFamily f;
    f.angle = angle;
    f.deltaX = dx;
    f.deltaY = dy;
    f.dashes = dashes;
    return f;
}

// Draws one family on the recorder, without a budget, and returns its lines. The painter is ended
// before the device goes out of scope, as it must not outlive the device.
QVector<QLineF> recordFamily(const HatchLineFamily& f, double scale = 1.0)
{
    LineRecorder device;
    QPainter painter(&device);
    drawHatchLineFamily(painter, f, QRect(0, 0, 100, 50), scale, Qt::black);
    painter.end();
    return device.lines();
}

// Empties the shared library when a test ends. As a destructor it also runs when an ASSERT leaves
// the test early, so no loaded pattern leaks into the next test.
struct LibraryReset
{
    ~LibraryReset() { clearHatchPatterns(); }
};

} // namespace

TEST(HatchPatterns, LineFamilyGrammar)
{
    struct Case { const char* line; bool accepted; double angle; double dy; QVector<double> dashes; };
    // The first five numbers are required, and a bad or missing one refuses the line. Dashes are
    // optional, and an unreadable one such as "z" is dropped while the rest stay. The comma always
    // separates, so a decimal comma in "0,5" is read as a spacing of 0 followed by a dash of 5.
    const Case cases[] = {
        {"45, 0, 0, 0, 0.125", true, 45, 0.125, {}},
        {"45,0,0,0,0.125,", true, 45, 0.125, {}},
        {"0,,0,0,0,0.5", true, 0, 0.5, {}},
        {"0, 0, 0, 0", false, 0, 0, {}},
        {"0, 0, 0, x, 0.1", false, 0, 0, {}},
        {"-45, 0, 0, 0, 0.125", false, 0, 0, {}},
        {"nan, 0, 0, 0, 0.125", false, 0, 0, {}},
        {"0, 0, 0, 0, 0.5, 0.25, -0.25, z", true, 0, 0.5, {0.25, -0.25}},
        {"0, 0, 0, 0, 1e-1, 2E-2", true, 0, 0.1, {0.02}},
        {"0, 0, 0,  , 0.1", false, 0, 0, {}},
        {"0, 0, 0, 0, 0,5", true, 0, 0, {5}},
    };
    for (const Case& c : cases) {
        HatchLineFamily f;
        EXPECT_EQ(parsePatLineFamily(QString::fromUtf8(c.line), &f), c.accepted) << c.line;
        // A refused line has no values worth comparing, so its zeros in the table are only
        // fillers.
        if (c.accepted) {
            EXPECT_DOUBLE_EQ(f.angle, c.angle) << c.line;
            EXPECT_DOUBLE_EQ(f.deltaY, c.dy) << c.line;
            EXPECT_EQ(f.dashes, c.dashes) << c.line;
        }
    }
}

TEST(HatchPatterns, FileRulesAndRegistry)
{
    LibraryReset reset;
    const QVector<HatchPattern> a = parsePatFile(kFixtures + "/a.pat");
    QStringList names;
    for (const HatchPattern& p : a) {
        names << p.name + "|" + p.description;
        EXPECT_TRUE(p.valid);
    }
    // The "*" alone drops the family after it; a header without families is dropped.
    EXPECT_EQ(names, QStringList({"DUP|first", "DUP|second", ",LEADING|", "TRAIL|"}));
    EXPECT_TRUE(parsePatFile(kFixtures + "/missing.pat").isEmpty());

    // The extension is in capitals here, and the directory load below must find this file as well.
    const QVector<HatchPattern> b = parsePatFile(kFixtures + "/b.PAT");
    ASSERT_EQ(b.size(), 1);  // the family before the first header is ignored
    EXPECT_EQ(b[0].name, "BPAT");
    ASSERT_EQ(b[0].families.size(), 2);  // negative angle, 4 fields and a letter are skipped
    EXPECT_EQ(b[0].families[1].dashes, QVector<double>({0.25, -0.25}));

    // Loading a directory merges its files into one map sorted by name. Of two patterns with the
    // same name the later one wins, so DUP is the second, with a spacing of 0.2.
    loadHatchPatterns(kFixtures);
    const HatchPatternMap& lib = hatchPatternLibrary();
    EXPECT_EQ(lib.keys(), QStringList({",LEADING", "BPAT", "CP", "DUP", "TRAIL"}));  // c.txt is not a pattern file
    EXPECT_EQ(lib.value("DUP").description, "second");
    EXPECT_DOUBLE_EQ(lib.value("DUP").families[0].deltaY, 0.2);

    // A directory that is not there empties the library; the patterns loaded before must not
    // linger.
    loadHatchPatterns(kFixtures + "/nowhere");
    EXPECT_TRUE(hatchPatternLibrary().isEmpty());
    loadHatchPatterns(QString());
    EXPECT_TRUE(hatchPatternLibrary().isEmpty());
}

TEST(HatchPatterns, Decoding)
{
    // These bytes do not form valid UTF-8, which is what makes the decoder fall back to
    // Windows-1251.
    const QByteArray cp1251 = QTextCodec::codecForName("Windows-1251")->fromUnicode(QStringLiteral("Песок"));
    EXPECT_EQ(decodePatBytes(cp1251), QStringLiteral("Песок"));
    EXPECT_EQ(decodePatBytes(QStringLiteral("Лёд").toUtf8()), QStringLiteral("Лёд"));
    EXPECT_EQ(decodePatBytes("\xEF\xBB\xBF" + QStringLiteral("Глина").toUtf8()), QStringLiteral("Глина"));
    // The length is given for the two bytes of the byte order mark, which says little-endian.
    // utf16() yields the units in the machine's own order, so this sample is right on a
    // little-endian machine; four letters add 8 bytes.
    QByteArray utf16("\xFF\xFE", 2);
    const QString torf = QStringLiteral("Торф");
    utf16.append(reinterpret_cast<const char*>(torf.utf16()), torf.size() * 2);
    EXPECT_EQ(decodePatBytes(utf16), torf);

    const QVector<HatchPattern> p = parsePatFile(kFixtures + "/cp1251.pat");
    ASSERT_EQ(p.size(), 1);
    EXPECT_EQ(p[0].description, QStringLiteral("Песок"));
}

TEST(HatchPatterns, ShippedPatterns)
{
    LibraryReset reset;
    // Cleared first, so that the list cannot contain patterns left by an earlier test.
    clearHatchPatterns();
    const QVector<HatchPreviewEntry> entries = listHatchPatternPreviews(kShipped);
    QStringList got;
    for (const HatchPreviewEntry& e : entries) {
        got << e.name + "|" + e.description;
        EXPECT_EQ(e.preview.size(), QSize(100, 50));
    }
    EXPECT_EQ(got, QStringList({QStringLiteral("CLAY|Глина"), QStringLiteral("FILL|Насыпной грунт"),
                                QStringLiteral("GRAVEL|Гравийный грунт"), QStringLiteral("ICE|Лёд"),
                                QStringLiteral("LOAM|Суглинок"), QStringLiteral("PEAT|Торф"),
                                QStringLiteral("ROCK|Скальный грунт"), QStringLiteral("SAND|Песок"),
                                QStringLiteral("SANDY_LOAM|Супесь")}));
    EXPECT_TRUE(listHatchPatternPreviews(QString()).isEmpty());
}

TEST(HatchDrawing, HorizontalFamilyLines)
{
    // At scale 1 a pattern unit is 100 pixels, so a spacing of 0.1 is 10 pixels. The origin is the
    // bottom left corner: the first line lies at y = 50 and the sixth at y = 0.
    const QVector<QLineF> lines = recordFamily(family(0, 0.1));
    ASSERT_EQ(lines.size(), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_NEAR(lines[i].y1(), 50 - 10 * i, 1e-9);
        EXPECT_NEAR(lines[i].y2(), 50 - 10 * i, 1e-9);
        // The smaller and larger ends are compared because the direction in which a line is drawn
        // does not matter.
        EXPECT_NEAR(std::min(lines[i].x1(), lines[i].x2()), 0, 1e-9);
        EXPECT_NEAR(std::max(lines[i].x1(), lines[i].x2()), 100, 1e-9);
    }
    // Spacing 0: one line through the origin; negative or zero dashes draw nothing.
    EXPECT_EQ(recordFamily(family(0, 0)).size(), 1);
    EXPECT_TRUE(recordFamily(family(0, 0.1, {-0.1, 0})).isEmpty());
    EXPECT_EQ(recordFamily(family(0, 0.1, {0.2, 0.3})).size(), 6);  // all positive: solid

    // A dash of 0.2 and a gap of 0.2 at scale 1: 20 px on, 20 px off over 100 px.
    const QVector<QLineF> dashed = recordFamily(family(0, 0.5, {0.2, -0.2}));
    // Collects the dashes of the line on the bottom edge, y = 50, as start and end pairs. The
    // expected pairs are 0-20, 40-60 and 80-100.
    QVector<double> firstLine;
    for (const QLineF& l : dashed)
        if (qFuzzyCompare(l.y1() + 1, 51.0))
            firstLine << std::min(l.x1(), l.x2()) << std::max(l.x1(), l.x2());
    EXPECT_EQ(firstLine, QVector<double>({0, 20, 40, 60, 80, 100}));

    // Vertical lines every 25 pixels, shifted by an origin of 5 pixels: 5, 30, 55 and 80. The next
    // one, at 105, is outside the area.
    HatchLineFamily upright = family(90, 0.25);
    upright.originX = 0.05;
    QVector<double> xs;
    for (const QLineF& l : recordFamily(upright)) {
        EXPECT_NEAR(l.x1(), l.x2(), 1e-9);
        xs << std::round(l.x1());
    }
    // Sorted because the order in which the lines are drawn is not part of what is tested.
    std::sort(xs.begin(), xs.end());
    EXPECT_EQ(xs, QVector<double>({5, 30, 55, 80}));
}

TEST(HatchDrawing, PixelsAndPlaceholder)
{
    HatchPattern p;
    p.name = "H";
    p.valid = true;
    p.families << family(0, 0.1);
    // The same family as in the geometry test, so lines are due at every tenth row. The limit of
    // 200 leaves room for antialiasing, which may spread a line over two rows, while the rows
    // halfway between must be pure white.
    const QImage image = renderPatternPixmap(p, 100, 50, 1.0, Qt::white, Qt::black).toImage();
    ASSERT_EQ(image.size(), QSize(100, 50));
    for (int y : {10, 20, 30, 40})
        EXPECT_LT(qGray(image.pixel(50, y)), 200) << y;
    for (int y : {5, 15, 25, 35, 45})
        EXPECT_EQ(image.pixel(50, y), QColor(Qt::white).rgb()) << y;

    const QImage none = noPatternPixmap(120, 50).toImage();
    EXPECT_EQ(none.size(), QSize(120, 50));
    // The outline runs along the edges (antialiased, so blended with the white).
    EXPECT_LT(qGray(none.pixel(0, 25)), 255);
    EXPECT_LT(qGray(none.pixel(60, 0)), 255);
    EXPECT_EQ(none.pixel(3, 3), QColor(Qt::white).rgb());
    // Looks for any pixel that is not white well inside the outline. This proves that there is a
    // text without depending on the font.
    bool text = false;
    for (int x = 10; x < 110 && !text; ++x)
        for (int y = 10; y < 40 && !text; ++y)
            text = none.pixel(x, y) != QColor(Qt::white).rgb();
    EXPECT_TRUE(text);

    LibraryReset reset;
    clearHatchPatterns();
    const QImage unknown = renderHatchPreview("clay", kShipped, 120, 50, 1, Qt::red, Qt::black).toImage();
    EXPECT_EQ(unknown, none);  // lookups are case-sensitive
    EXPECT_FALSE(hatchPatternLibrary().isEmpty());  // loaded on first use
    EXPECT_EQ(renderHatchPreview(QString(), kShipped, 120, 50, 1, Qt::red, Qt::black).toImage(), none);
    const QImage clay = renderHatchPreview("CLAY", kShipped, 120, 50, 1, Qt::red, Qt::black).toImage();
    // No line of this pattern passes here, so the pixel shows the background colour, which is the
    // first of the two colours given.
    EXPECT_EQ(clay.pixel(60, 3), QColor(Qt::red).rgb());
}

// The caps bound the work by what a preview draws, counted here; how long it
// takes is hatch_bench's (BM_HostileFamily).
TEST(HatchDrawing, CapsKeepPreviewsPrompt)
{
    // Lines closer than a pixel are drawn a pixel apart: one a pixel row of the 50 px preview.
    const QVector<QLineF> dense = recordFamily(family(0, 1e-8));
    EXPECT_GE(dense.size(), 50);
    EXPECT_LE(dense.size(), 52);
    // Dashes this short would need millions of steps along a single line, so the number of steps
    // is capped for the whole family.
    EXPECT_LE(recordFamily(family(30, 0.5, {1e-7, -1e-7})).size(), kHatchMaxDashStepsPerFamily);
    EXPECT_TRUE(recordFamily(family(0, 1e300, {}, 1e300)).size() <= 1);
    EXPECT_TRUE(recordFamily(family(0, 0.1, {1e308, -1e308})).size() <= 6);
}

TEST(HatchDrawing, FarOffOriginEndsPromptly)
{
    // An origin so far off that line indices are beyond whole-number steps of a double.
    for (const QVector<double>& dashes : {QVector<double>{}, QVector<double>{0.05, -0.09}}) {
        for (double angle : {0.0, 45.0}) {
            HatchLineFamily far = family(angle, 0.14, dashes);
            // At 14 pixels a line, this origin is some 5e26 lines away. A double holds whole
            // numbers exactly only up to about 9e15; beyond that, adding 1 to an index can leave
            // it unchanged, and a loop counting that way would never end.
            far.originY = 6.7e25;
            EXPECT_LE(recordFamily(far).size(), kHatchMaxDashStepsPerFamily) << angle;
        }
    }
}

namespace {

// Total length of the lines in pixels, used as a measure of how much is painted.
double inkOf(const QVector<QLineF>& lines)
{
    double ink = 0;
    for (const QLineF& l : lines)
        ink += l.length();
    return ink;
}

} // namespace

// A preview draws at most what its pixels can show, whatever its pattern:
// many dense families, dashes shorter than a pixel or not.
TEST(HatchDrawing, APreviewDrawsNoMoreThanItsPixelsShow)
{
    struct Case { const char* what; QVector<HatchLineFamily> families; };
    QVector<HatchLineFamily> manyDense, manyDashed, manyFine;
    // Steps of 0.18 degrees take the 2000 families once round the full circle, so the cost is not
    // tied to one direction. Their spacings are 0.1 pixel, 5 pixels and far below a pixel, the
    // second with dashes of 2 pixels and gaps of 1.
    for (int i = 0; i < 2000; ++i) {
        manyDense << family(i * 0.18, 0.001);
        manyDashed << family(i * 0.18, 0.05, {0.02, -0.01});
        manyFine << family(i * 0.18, 1e-6, {1e-6, -1e-6, 0, -1e-6});
    }
    const Case cases[] = {{"2000 dense families", manyDense},
                          {"2000 dashed families", manyDashed},
                          {"2000 families of sub-pixel dashes", manyFine}};
    for (const Case& c : cases) {
        LineRecorder device;
        QPainter painter(&device);
        // One budget serves all the families of a case, as the limit is for the preview as a whole
        // and not for each family.
        HatchPreviewBudget budget(100, 50);
        for (const HatchLineFamily& f : c.families)
            drawHatchLineFamily(painter, f, QRect(0, 0, 100, 50), 1.0, Qt::black, &budget);
        painter.end();
        // The budget's ink and at most one line past it.
        EXPECT_LE(inkOf(device.lines()), kHatchInkCoverage * 100 * 50 + 2.5 * 100 * 2) << c.what;
        EXPECT_LE(device.lines().size(), kHatchStepsPerPixel * 100 * 50) << c.what;
        // Without this the two limits above could hold simply because little was drawn. A spent
        // budget shows that the case really ran into the bound.
        EXPECT_TRUE(budget.spent()) << c.what;
    }
    // Such a preview is inked all over: every pixel darkened.
    HatchPattern pattern;
    pattern.valid = true;
    pattern.families = manyDense;
    const QImage image = renderPatternPixmap(pattern, 100, 50, 1.0, Qt::white, Qt::black).toImage();
    // Counts the pixels still lighter than mid grey. None may be left, so stopping early does not
    // leave visible holes in a dense pattern.
    int light = 0;
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 100; ++x)
            light += qGray(image.pixel(x, y)) > 128;
    EXPECT_EQ(light, 0);
    // Gaps alone draw nothing, however fine.
    EXPECT_TRUE(recordFamily(family(0, 0.1, {-1e-6})).isEmpty());
}

// The shipped patterns are drawn whole at the sizes and scales the views
// use: the bound never cuts a real pattern short.
TEST(HatchDrawing, ShippedPatternsStayWithinThePreviewBound)
{
    LibraryReset reset;
    clearHatchPatterns();
    loadHatchPatterns(kShipped);
    ASSERT_FALSE(hatchPatternLibrary().isEmpty());
    const struct { int w; int h; double scale; } sizes[] = {{120, 50, 1}, {120, 50, 0.25}, {100, 100, 1}, {100, 100, 0.25},
                                                           {100, 50, 1}};
    for (const HatchPattern& p : hatchPatternLibrary())
        for (const auto& size : sizes) {
            // A new budget for each pattern and size, shared by the families of that pattern just
            // as in a real preview.
            HatchPreviewBudget budget(size.w, size.h);
            LineRecorder device;
            QPainter painter(&device);
            for (const HatchLineFamily& f : p.families) {
                // Lines closer than a pixel would be moved apart when drawn, so the spacing must
                // be at least one pixel. At scale 0.25 that asks for 0.04 or more. The sign only
                // gives the side to which the lines step, hence the absolute value.
                EXPECT_GE(std::fabs(f.deltaY) * 100 * size.scale, 1.0) << p.name.toStdString();
                drawHatchLineFamily(painter, f, QRect(0, 0, size.w, size.h), size.scale, Qt::black, &budget);
            }
            painter.end();
            // Checked after the last family, since the budget only runs down: if it is not spent
            // now, no family was cut short.
            EXPECT_FALSE(budget.spent()) << p.name.toStdString() << " " << size.w << "x" << size.h << " " << size.scale;
        }
}
