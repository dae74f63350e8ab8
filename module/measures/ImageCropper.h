#pragma once

#include <QGraphicsView>
#include <QPixmap>

class QGraphicsPixmapItem;
class QGraphicsRectItem;

// The view of the image uploader: the picture at the scene origin (scene
// coordinates are the picture's pixels) under a movable red frame that marks
// the area to cut. The wheel over the frame scales it by 1.1 a step.
class ImageCropper : public QGraphicsView
{
    Q_OBJECT
public:
    explicit ImageCropper(QWidget* parent = nullptr);

    // The frame, from ImageUploader::setCropSize; null before.
    QGraphicsRectItem* frame() const { return m_frame; }
    void setFrame(QGraphicsRectItem* frame) { m_frame = frame; }
    QGraphicsPixmapItem* pictureItem() const { return m_picture; }

    // The result of the last cut; null until a cut.
    QPixmap croppedPixmap;

public slots:
    // A picture file (caption "Открыть изображение"); a cancelled dialog or a file that
    // is no picture changes nothing.
    void openImageFile();
    // The clipboard's picture, when it holds one.
    void pasteFromClipboard();
    // Shows the picture at scale 1.
    void setPicture(const QPixmap& picture);
    // Copies the part of the picture under the frame (pen included). Without a
    // picture or with the frame wholly off it, nothing changes; returns
    // whether a cut was made.
    bool crop();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void replacePicture(const QPixmap& picture, bool fit);
    bool frameUnderMouse(const QPoint& viewPosition) const;

    QGraphicsScene* m_scene = nullptr;
    QGraphicsPixmapItem* m_picture = nullptr;
    QGraphicsRectItem* m_frame = nullptr;
    bool m_dragging = false;
    double m_lastX = 0;
    double m_lastY = 0;
};
