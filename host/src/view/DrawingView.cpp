/*
 * Shows one drawing in a Qt widget and lets the mouse pan, zoom and click in it. Every zoom or pan
 * changes the single world-to-screen transform and asks for a repaint; the paint event then fits
 * the drawing if no view has been set yet, and renders through that transform. A change of
 * documents drops the renderer, which the next paint builds again. Cursor and click positions go
 * back through the inverse transform and leave as signals in world coordinates.
 */
#include "cadhost/DrawingView.h"

#include "cadhost/DrawingRenderer.h"
#include "NcApDocManager.h"
#include "NcDbDatabase.h"
#include "NcDbHostApplicationServices.h"
#include "ncedDrawing.h"

#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <cmath>

DrawingView::DrawingView(QWidget* parent) : QWidget(parent)
{
    // Qt clears nothing beneath an opaque widget, so each paint that is not held back must fill
    // the whole rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setMinimumSize(200, 150);
    m_observer = ncDocManagerPtr()->addObserver([this] { documentsChanged(); });
    documentsChanged();
    // Edits made outside a command (a rename in a palette, a dialog) send no
    // signal: the drawing's edit count tells that the picture is out of date.
    m_editWatch.setInterval(150);
    connect(&m_editWatch, &QTimer::timeout, this, &DrawingView::redrawWhenEdited);
    m_editWatch.start();
}

void DrawingView::redrawWhenEdited()
{
    const NcDbDatabase* db = database();
    if (db && db->editCount() != m_drawnEdits && isVisible())
        update();
}

DrawingView::~DrawingView() { ncDocManagerPtr()->removeObserver(m_observer); }

void DrawingView::setDatabase(NcDbDatabase* db)
{
    // Null lets the view follow the working database again.
    m_fixed = db;
    documentsChanged();
}

NcDbDatabase* DrawingView::database() const
{
    return m_fixed ? m_fixed : ncdbHostApplicationServices()->workingDatabase();
}

void DrawingView::documentsChanged()
{
    m_renderer = DrawingRenderer(nullptr);
    NcDbDatabase* now = database();
    // Only another database loses the user's zoom; a notification about the same one keeps it.
    if (now != m_shown) {
        m_shown = now;
        m_fitted = false;
    }
    update();
}

void DrawingView::regen()
{
    documentsChanged();
    update();
}

void DrawingView::settleSize()
{
    // A layout still pending would leave the old width and height, and the zooms compute from
    // these.
    if (QLayout* layout = window()->layout())
        layout->activate();
}

void DrawingView::zoomExtents()
{
    settleSize();
    fitExtents();
}

void DrawingView::fitExtents()
{
    m_transform = DrawingRenderer::fitTransform(DrawingRenderer(database()).extents(), size());
    m_fitted = true;
    update();
}

void DrawingView::zoomBy(double factor, const QPointF& anchor)
{
    // Written this way round, the test turns away NaN as well as zero and negative factors.
    if (!(factor > 0))
        return;
    settleSize();
    // A negative x stands for no anchor: the zoom is then about the view's centre.
    const QPointF a = anchor.x() < 0 ? QPointF(width() / 2.0, height() / 2.0) : anchor;
    const QPointF w = screenToWorld(a);
    QTransform t = m_transform;
    // The last call acts on a point first: w goes to the origin, is scaled there and comes back,
    // so it stays under the anchor.
    t.translate(w.x(), w.y());
    t.scale(factor, factor);
    t.translate(-w.x(), -w.y());
    m_transform = t;
    m_fitted = true;
    update();
}

void DrawingView::zoomCenter(double x, double y, double height)
{
    if (!(height > 0))
        return;
    settleSize();
    // In a view 600 pixels high, a height of 300 gives 2 pixels a unit; y is negated because the
    // screen's y grows downwards.
    const double scale = this->height() / height;
    QTransform t;
    t.translate(width() / 2.0, this->height() / 2.0);
    t.scale(scale, -scale);
    t.translate(-x, -y);
    m_transform = t;
    m_fitted = true;
    update();
}

QPointF DrawingView::worldToScreen(double x, double y) const { return m_transform.map(QPointF(x, y)); }

QPointF DrawingView::screenToWorld(const QPointF& p) const { return m_transform.inverted().map(p); }

void DrawingView::keepPicture(bool keep)
{
    m_keepPicture = keep;
    // However many paints were passed over, one update makes up for them.
    if (!keep && m_pictureOwed) {
        m_pictureOwed = false;
        update();
    }
}

void DrawingView::paintEvent(QPaintEvent*)
{
    // The view paints opaquely: passed over, it leaves on the screen what it last drew there.
    if (m_keepPicture) {
        m_pictureOwed = true;
        return;
    }
    // Model space and the sheet have their own coordinates: a switch shows the new one whole.
    NcDbDatabase* db = database();
    const int space = db ? db->tilemode() : 1;
    if (space != m_shownSpace) {
        m_shownSpace = space;
        m_fitted = false;
    }
    if (!m_fitted)
        fitExtents();
    // Taken before rendering, as the count the timer compares with.
    m_drawnEdits = db ? db->editCount() : 0;
    QPainter painter(this);
    if (m_renderer.database() != db)
        m_renderer = DrawingRenderer(db);
    // The selection is highlighted only where the working database is shown.
    m_renderer.setHighlighted(db && db == ncdbHostApplicationServices()->workingDatabase() ? pickfirstIds()
                                                                                         : std::vector<NcDbObjectId>());
    painter.fillRect(rect(), m_renderer.background());
    m_renderer.render(painter, m_transform);
}

void DrawingView::resizeEvent(QResizeEvent*)
{
    if (!m_fitted || m_transform.isIdentity())
        m_fitted = false;
}

void DrawingView::wheelEvent(QWheelEvent* event)
{
    const double steps = event->angleDelta().y() / 120.0;
    // A notch of 120 zooms by 1.25 and one back by 0.8, which cancel out.
    zoomBy(std::pow(1.25, steps), event->position());
    event->accept();
}

void DrawingView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::MiddleButton || event->button() == Qt::LeftButton) {
        m_panning = true;
        m_lastMouse = m_pressAt = event->localPos();
        setCursor(Qt::ClosedHandCursor);
    }
}

void DrawingView::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF at = screenToWorld(event->localPos());
    emit cursorMoved(at.x(), at.y());
    if (!m_panning)
        return;
    const QPointF delta = event->localPos() - m_lastMouse;
    m_lastMouse = event->localPos();
    QTransform shift;
    shift.translate(delta.x(), delta.y());
    // Multiplied on the right, the shift acts after the world-to-screen mapping and so counts in
    // pixels at any zoom.
    m_transform = m_transform * shift;
    update();
}

void DrawingView::mouseReleaseEvent(QMouseEvent* event)
{
    // Read before the flag is cleared. A release 2 across and 1 down from the press is a click
    // (3); 2 and 2 is not (4).
    const bool click = m_panning && event->button() == Qt::LeftButton
                    && (event->localPos() - m_pressAt).manhattanLength() < 4;
    m_panning = false;
    unsetCursor();
    if (click) {
        const QPointF w = screenToWorld(event->localPos());
        emit worldPointClicked(w.x(), w.y());
    }
}

void DrawingView::mouseDoubleClickEvent(QMouseEvent*) { zoomExtents(); }
