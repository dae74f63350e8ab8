#pragma once

// The host window's drawing view: shows a drawing's current space, model space or the paper-space
// sheet with its viewports (by default the current document's drawing), pans with
// the middle or left mouse button, zooms with the wheel about the cursor, zooms to extents on a
// double click, and redraws when the documents change, regen() is asked for, or the drawing shown
// was edited by anything (a command, a palette, a dialog) since it was last drawn.

#include "cadhost/DrawingRenderer.h"

#include <QPointF>
#include <QTimer>
#include <QTransform>
#include <QWidget>

#include <cstdint>

class NcDbDatabase;

class DrawingView : public QWidget {
    Q_OBJECT
public:
    explicit DrawingView(QWidget* parent = nullptr);
    ~DrawingView() override;

    // A fixed drawing to show; null follows the current document.
    void setDatabase(NcDbDatabase* db);
    NcDbDatabase* database() const;

    void zoomExtents();
    // Zooms by a factor about a point of the window (the centre when omitted).
    void zoomBy(double factor, const QPointF& anchor = QPointF(-1, -1));
    // The "_.zoom _Center" form: a world point in the middle, a world height across the window.
    void zoomCenter(double x, double y, double height);
    QPointF worldToScreen(double x, double y) const;
    QPointF screenToWorld(const QPointF& p) const;
    QTransform worldTransform() const { return m_transform; }
    // While kept, the view leaves the picture it shows as it is when its window is painted (the
    // command line showing a line at once in the middle of a command paints the whole window, and
    // a drawing of 100,000 marks takes a good part of a second to draw); let go, it is drawn
    // again once the event loop runs, if a paint was passed over meanwhile.
    void keepPicture(bool keep);

public slots:
    // Redraws after a command changed the drawing.
    void regen();

signals:
    // A click (press and release without dragging) of the left button, in world coordinates.
    void worldPointClicked(double x, double y);
    // The cursor moved over the view, in world coordinates.
    void cursorMoved(double x, double y);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void wheelEvent(QWheelEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;

private:
    void documentsChanged();
    // Lays out the window the view is in, when something docked or closed beside it is waiting
    // for that: a zoom then fits the view at the size it is shown at.
    void settleSize();
    void fitExtents();
    void redrawWhenEdited();

    NcDbDatabase* m_fixed = nullptr;
    NcDbDatabase* m_shown = nullptr;
    QTransform m_transform;
    bool m_fitted = false;
    int m_shownSpace = 1;   // TILEMODE of the space last shown
    bool m_panning = false;
    QPointF m_lastMouse, m_pressAt;
    int m_observer = 0;
    QTimer m_editWatch;
    std::uint64_t m_drawnEdits = 0;   // the shown drawing's edit count when it was last drawn
    bool m_keepPicture = false;
    bool m_pictureOwed = false;   // a paint was passed over while the picture was kept
    // Kept from paint to paint for the shown drawing (it knows where its entities draw until the
    // next edit); made anew when the documents change, as a drawing closed and one opened may
    // share an address.
    DrawingRenderer m_renderer{nullptr};
};
