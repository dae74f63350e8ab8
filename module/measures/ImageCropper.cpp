/*
 * Shows a picture in a graphics scene and cuts out the part under a frame that is handed in from
 * outside. The file, the clipboard and setPicture all end in replacePicture, which keeps a single
 * pixmap item at the scene origin. The mouse and wheel handlers let the base class or the frame
 * react, depending on what lies under the pointer. A cut becomes the new picture, so the next cut
 * works on the last result and not on the picture first loaded.
 */
#include "measures/ImageCropper.h"

#include "core/StoredPicture.h"
#include "nrxhostgate/hostfiledialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QGraphicsPixmapItem>
#include <QGraphicsRectItem>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPen>
#include <QWheelEvent>

ImageCropper::ImageCropper(QWidget* parent)
    : QGraphicsView(parent)
{
    // The scene is a child of the view and owns the items added to it, so no destructor is needed
    // here.
    m_scene = new QGraphicsScene(this);
    setScene(m_scene);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setRenderHint(QPainter::Antialiasing);
    setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
    setResizeAnchor(QGraphicsView::AnchorUnderMouse);
    // The scroll bars are hidden; dragging beside the frame still pans the picture.
    setDragMode(QGraphicsView::ScrollHandDrag);
    setInteractive(true);
}

void ImageCropper::replacePicture(const QPixmap& picture, bool fit)
{
    // removeItem gives ownership back to the caller, so the old item has to be deleted here. The
    // frame is an item of its own and stays.
    if (m_picture) {
        m_scene->removeItem(m_picture);
        delete m_picture;
    }
    m_picture = m_scene->addPixmap(picture);
    m_picture->setPos(0, 0);
    if (fit)
        fitInView(m_picture, Qt::KeepAspectRatio);
}

void ImageCropper::openImageFile()
{
    const QString file = hostGetOpenFileName(this, QStringLiteral("Открыть изображение"), QString(),
                                             QStringLiteral("Изображения (*.png *.jpg *.jpeg *.bmp)"));
    if (file.isEmpty())
        return;
    // The header is read first: a small file may hold a picture that would
    // take gigabytes decoded.
    QString problem;
    const QImage picture = StoredPicture::readFile(file, QSize(), &problem);
    if (picture.isNull()) {
        QMessageBox::warning(this, QStringLiteral("Загрузка изображения"),
                             QStringLiteral("Изображение %1 не загружено: %2.").arg(QDir::toNativeSeparators(file), problem));
        return;
    }
    replacePicture(QPixmap::fromImage(picture), true);
}

void ImageCropper::pasteFromClipboard()
{
    const QPixmap picture = QApplication::clipboard()->pixmap();
    if (!picture.isNull())
        replacePicture(picture, true);
}

void ImageCropper::setPicture(const QPixmap& picture)
{
    replacePicture(picture, false);
}

bool ImageCropper::crop()
{
    if (!m_picture || !m_frame)
        return false;
    // The bounding rectangle holds the pen: a 200 × 200 frame with a pen of 4
    // cuts 204 × 204 pixels.
    const QRect area = m_frame->mapRectToScene(m_frame->boundingRect()).toRect();
    const QPixmap source = m_picture->pixmap();
    // What the frame covers beyond the picture is dropped: an area 204 wide that starts at -2,
    // over a picture 150 wide, gives 150 columns.
    const QRect onPicture = area.intersected(source.rect());
    if (onPicture.isEmpty())
        return false;
    croppedPixmap = source.copy(onPicture);
    replacePicture(croppedPixmap, true);
    // Rectangle and position are both reset, because the frame's place in the scene is the sum of
    // the two. The frame then encloses the whole new picture.
    m_frame->setRect(0, 0, croppedPixmap.width(), croppedPixmap.height());
    m_frame->setPos(m_picture->pos());
    return true;
}

bool ImageCropper::frameUnderMouse(const QPoint& viewPosition) const
{
    // The shape of a rectangle item takes in its inside even without a fill, so any point within
    // the frame counts, not only its border.
    return m_frame && items(viewPosition).contains(m_frame);
}

void ImageCropper::mousePressEvent(QMouseEvent* event)
{
    QGraphicsView::mousePressEvent(event);
    if (frameUnderMouse(event->pos())) {
        m_dragging = true;
        m_lastX = event->pos().x();
        m_lastY = event->pos().y();
    }
}

void ImageCropper::mouseMoveEvent(QMouseEvent* event)
{
    QGraphicsView::mouseMoveEvent(event);
    if (m_dragging && m_frame) {
        const double dx = event->pos().x() - m_lastX;
        const double dy = event->pos().y() - m_lastY;
        m_frame->setRect(m_frame->rect().translated(dx, dy));
        m_lastX = event->pos().x();
        m_lastY = event->pos().y();
    }
}

void ImageCropper::mouseReleaseEvent(QMouseEvent* event)
{
    QGraphicsView::mouseReleaseEvent(event);
    m_dragging = false;
}

void ImageCropper::wheelEvent(QWheelEvent* event)
{
    // Past this test the frame is known to exist, so the lines below use it unchecked.
    if (!frameUnderMouse(event->position().toPoint())) {
        QGraphicsView::wheelEvent(event);
        return;
    }
    // One step up turns a 200 × 200 frame with a pen of 4 into 220 × 220 with a pen of 4.4; the
    // top left corner stays in place.
    const double factor = event->angleDelta().y() > 0 ? 1.1 : 1 / 1.1;
    const QRectF rect = m_frame->rect();
    m_frame->setRect(QRectF(rect.topLeft(), rect.size() * factor));
    QPen pen(Qt::red, m_frame->pen().widthF() * factor, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    m_frame->setPen(pen);
    event->accept();
}
