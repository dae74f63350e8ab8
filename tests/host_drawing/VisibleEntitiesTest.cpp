// A view draws only the entities that meet it: what it shows must be what drawing every entity
// shows, pixel for pixel, at every zoom and wherever its edges cut marks, labels and texts; and a
// renderer kept from paint to paint must see every edit.

#include "DrawingFixture.h"

#include "cadhost/DrawingRenderer.h"

#include <QImage>
#include <QPainter>

#include <string>
#include <tuple>

namespace {

// A view of `size` pixels in the middle of an image three times as wide and high, drawn whole and
// clipped to (a little more than) that middle: the clipped drawing passes over what lies outside,
// the whole one draws everything near the middle's edges, through the same pixels.
void expectSameAsWithin(const DrawingRenderer& renderer, const QTransform& t, QSize size, const char* what)
{
    const QRect middle(QPoint(size.width(), size.height()), size);
    const QTransform moved = t * QTransform::fromTranslate(size.width(), size.height());
    QImage whole(size * 3, QImage::Format_ARGB32_Premultiplied);
    whole.fill(renderer.background());
    {
        QPainter p(&whole);
        renderer.render(p, moved);
    }
    QImage clipped(size * 3, QImage::Format_ARGB32_Premultiplied);
    clipped.fill(renderer.background());
    {
        QPainter p(&clipped);
        p.setClipRect(middle.adjusted(-2, -2, 2, 2));   // text clipped at its edge may lose a glyph's fringe
        renderer.render(p, moved);
    }
    EXPECT_EQ(clipped.copy(middle), whole.copy(middle)) << what;
}

QImage rendered(const DrawingRenderer& renderer, const QTransform& t, QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(renderer.background());
    QPainter p(&image);
    renderer.render(p, t);
    return image;
}

} // namespace

class VisibleEntitiesTest : public DrawingTest {
protected:
    // Marks with two labels on a grid 4 apart, some turned, and around them texts of every
    // alignment, a background-filled multi-line text and one of inline codes, bulged and wide
    // outlines, a fill with an arc, a table, a point, and a line far away.
    void SetUp() override
    {
        DrawingTest::SetUp();
        const NcDbObjectId mark = addBlock(L"MARK", {{L"NAME", L"ДМ.1"}, {L"Z", L"12.345"}});
        for (int i = 0; i < 24; ++i)
            for (int j = 0; j < 24; ++j) {
                const NcDbObjectId ref = insert(mark, NcGePoint3d(i * 4.0, j * 4.0, 0));
                NcDbBlockReference* r = nullptr;
                ASSERT_EQ(Nc::eOk, ncdbOpenNcDbObject(r, ref, NcDb::kForWrite));
                if ((i * 24 + j) % 37 == 0)
                    r->transformBy(NcGeMatrix3d::rotation(0.6, NcGeVector3d::kZAxis, r->position()));
                for (const NcDbObjectId& id : r->attributeIds()) {
                    NcDbAttribute* a = nullptr;
                    ASSERT_EQ(Nc::eOk, ncdbOpenNcDbObject(a, id, NcDb::kForWrite));
                    if (a->tag() == L"NAME")
                        a->setTextString(QStringLiteral("ДМ.%1").arg(i * 24 + j + 1).toStdWString().c_str());
                    a->close();
                }
                r->close();
            }
        const NcDb::TextHorzMode modes[] = {NcDb::kTextLeft, NcDb::kTextCenter, NcDb::kTextRight, NcDb::kTextMid};
        const NcDb::TextVertMode rows[] = {NcDb::kTextBase, NcDb::kTextTop, NcDb::kTextVertMid, NcDb::kTextBottom};
        for (int k = 0; k < 16; ++k) {
            auto* t = new NcDbText(NcGePoint3d(5 + k * 6.0, 50 + (k % 3) * 7.0, 0), L"Отметка WWW 0123", 1.5,
                                   k * 0.4);
            t->setHorizontalMode(modes[k % 4]);
            t->setVerticalMode(rows[k / 4]);
            t->setAlignmentPoint(t->position());
            if (k % 5 == 0)
                t->setWidthFactor(k % 2 ? 2.0 : -1.0);
            appendToModelSpace(t);
        }
        auto* m = new NcDbMText;
        m->setLocation(NcGePoint3d(40, 30, 0));
        m->setTextHeight(2);
        m->setContents(L"Первая строка\nвторая, длиннее первой\nтретья");
        m->setAttachment(NcDbMText::kMiddleCenter);
        m->setBackgroundFill(true);
        m->setBackgroundScaleFactor(2);
        appendToModelSpace(m);
        // Paragraphs of codes, wrapped at the text's width less their indents, a higher run making
        // its line higher, slanted and spaced characters.
        auto* coded = new NcDbMText;
        coded->setLocation(NcGePoint3d(62, 98, 0));
        coded->setTextHeight(1.5);
        coded->setWidth(18);
        coded->setContents(L"\\pxi2,l1;{\\H3x;Высокая} строка\\Pвторой абзац с отступом {\\Q15;наклон} {\\T2;разрядка} и {\\A1;середина}");
        appendToModelSpace(coded);
        auto* outline = new NcDbPolyline;
        outline->addVertexAt(0, NcGePoint2d(10, 10), 1.5);
        outline->addVertexAt(1, NcGePoint2d(30, 12), -0.4);
        outline->addVertexAt(2, NcGePoint2d(34, 40), 0);
        outline->setConstantWidth(1.2);
        appendToModelSpace(outline);
        auto* h = new NcDbHatch;
        h->setPattern(NcDbHatch::kPreDefined, L"SOLID");
        NcGePoint2dArray vertices;
        NcGeDoubleArray bulges;
        for (auto [x, y, b] : {std::tuple{60.0, 60.0, 2.0}, {80.0, 60.0, 0.0}, {80.0, 75.0, 0.0}}) {
            vertices.append(NcGePoint2d(x, y));
            bulges.append(b);
        }
        h->appendLoop(NcDbHatch::kExternal, vertices, bulges);
        NcCmColor c;
        c.setRGB(40, 160, 90);
        h->setColor(c);
        appendToModelSpace(h);
        appendToModelSpace(new NcDbArc(NcGePoint3d(70, 20, 0), 9, 0.3, 4.0));
        appendToModelSpace(new NcDbPoint(NcGePoint3d(47, 47, 0)));
        auto* table = new NcDbTable;
        table->setPosition(NcGePoint3d(20, 70, 0));
        table->setSize(2, 2);
        table->setColumnWidth(6);
        table->setRowHeight(2);
        table->setTextString(0, 0, L"Таблица с текстом, выходящим за ячейку");
        appendToModelSpace(table);
        appendToModelSpace(new NcDbLine(NcGePoint3d(1e6, 1e6, 0), NcGePoint3d(1e6 + 5, 1e6, 0)));
    }

    // The view fitted to the marks, zoomed about (cx, cy) and moved by a number of pixels.
    static QTransform view(QSize size, double zoom, double cx, double cy, QPointF pan)
    {
        QTransform t = DrawingRenderer::fitTransform(NcDbExtents(NcGePoint3d(-5, -5, 0), NcGePoint3d(100, 100, 0)), size);
        const QPointF c = t.map(QPointF(cx, cy));
        t = t * QTransform::fromTranslate(-c.x(), -c.y()) * QTransform::fromScale(zoom, zoom)
          * QTransform::fromTranslate(c.x() + pan.x(), c.y() + pan.y());
        return t;
    }
};

TEST_F(VisibleEntitiesTest, AViewShowsWhatDrawingEveryEntityShows)
{
    const QSize size(320, 240);
    DrawingRenderer renderer(db);
    renderer.setBackground(QColor(33, 40, 48));
    for (double zoom : {1.0, 4.0, 12.0, 40.0})
        for (auto [cx, cy] : {std::pair{46.0, 46.0}, {12.5, 55.5}, {70.0, 20.0}, {41.0, 30.0}})
            for (QPointF pan : {QPointF(0, 0), QPointF(37.5, -12.25), QPointF(-101, 77)}) {
                const std::string what = "zoom " + std::to_string(zoom) + " about " + std::to_string(cx) + ","
                                       + std::to_string(cy) + " moved " + std::to_string(pan.x());
                expectSameAsWithin(renderer, view(size, zoom, cx, cy, pan), size, what.c_str());
            }
}

TEST_F(VisibleEntitiesTest, ARendererKeptFromPaintToPaintSeesEveryEdit)
{
    const QSize size(320, 240);
    const QTransform t = view(size, 12, 46, 46, QPointF());
    DrawingRenderer kept(db);
    rendered(kept, t, size);
    // A mark far from the view moved into it, one in it erased, a line added across it.
    std::vector<NcDbObjectId> ids = modelSpaceIds();
    NcDbEntity* e = nullptr;
    ASSERT_EQ(Nc::eOk, ncdbOpenNcDbObject(e, ids.front(), NcDb::kForWrite));
    e->transformBy(NcGeMatrix3d::translation(NcGeVector3d(45, 47, 0)));
    e->close();
    const QImage moved = rendered(kept, t, size);
    EXPECT_EQ(moved, rendered(DrawingRenderer(db), t, size));
    ASSERT_EQ(Nc::eOk, ncdbOpenNcDbObject(e, ids[12 * 24 + 12], NcDb::kForWrite));
    e->erase();
    e->close();
    appendToModelSpace(new NcDbLine(NcGePoint3d(40, 40, 0), NcGePoint3d(52, 52, 0)));
    const QImage edited = rendered(kept, t, size);
    EXPECT_NE(edited, moved);
    EXPECT_EQ(edited, rendered(DrawingRenderer(db), t, size));
}
