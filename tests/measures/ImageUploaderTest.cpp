/*
 * Drives the image dialog with synthetic wheel, mouse and key events and checks how its picture,
 * its red frame and the cut taken from them change. Every test builds its own dialog through one
 * fixture, so no picture or frame carries over between tests. A picture arrives by direct call,
 * clipboard or file; cutting replaces it with the part under the frame and enables the button that
 * accepts the dialog. The clipboard and the queued file answers are shared by the whole process,
 * so the test that uses them sets them itself.
 */
#include "measures/ImageCropper.h"
#include "measures/ImageUploader.h"
#include "nrxhostgate/hostfiledialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QGraphicsPixmapItem>
#include <QGraphicsRectItem>
#include <QImage>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QMouseEvent>
#include <QWheelEvent>
#include <cmath>
#include <gtest/gtest.h>

namespace {

QPixmap picture(int width, int height, QColor colour = Qt::darkCyan)
{
    // A new QImage holds uninitialised pixels, so the fill must come before the conversion.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return QPixmap::fromImage(image);
}

// The dialog must stay the first member: the two pointers below are initialised from it, in
// declaration order.
struct Uploader
{
    ImageUploader dialog;
    ImageCropper* cropper = dialog.cropper();
    QPushButton* ok = dialog.findChild<QPushButton*>("ApplyBTN");

    // The events are processed after show() so that the view has its real geometry before a test
    // maps scene points to the viewport.
    Uploader()
    {
        dialog.setCropSize(QSize(200, 200));
        dialog.show();
        QApplication::processEvents();
    }
    // The rectangle without its pen: 200 by 200 at the start, although the outline drawn with the
    // 4-wide pen covers 204 by 204.
    QSize frameSize() const { return cropper->frame()->rect().size().toSize(); }
    // Without a picture this gives the invalid size (-1, -1), so a comparison fails instead of
    // dereferencing null.
    QSize pictureSize() const { return cropper->pictureItem() ? cropper->pictureItem()->pixmap().size() : QSize(); }

    // Sends one event per notch, 120 being Qt's delta for a usual wheel step; the sign of steps
    // gives the direction. The viewport point is mapped once, before the first event.
    void wheel(QPointF scenePoint, int steps)
    {
        const QPoint at = cropper->mapFromScene(scenePoint);
        for (int i = 0; i < std::abs(steps); ++i) {
            QWheelEvent event(at, cropper->viewport()->mapToGlobal(at), QPoint(), QPoint(0, steps > 0 ? 120 : -120),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(cropper->viewport(), &event);
        }
    }
};

} // namespace

TEST(ImageUploader, FormAndFrame)
{
    Uploader u;
    EXPECT_EQ(u.dialog.windowTitle(), "Загрузка изображения");
    EXPECT_FALSE(u.ok->isEnabled());
    const QPen pen = u.cropper->frame()->pen();
    EXPECT_EQ(pen.color(), QColor(Qt::red));
    EXPECT_EQ(pen.widthF(), 4);
    EXPECT_EQ(pen.capStyle(), Qt::SquareCap);
    EXPECT_EQ(pen.joinStyle(), Qt::BevelJoin);
    EXPECT_EQ(u.cropper->frame()->zValue(), 1);
    EXPECT_TRUE(u.cropper->frame()->flags() & QGraphicsItem::ItemIsMovable);
    EXPECT_EQ(u.cropper->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(u.cropper->dragMode(), QGraphicsView::ScrollHandDrag);
}

TEST(ImageUploader, CutSizesIncludeThePen)
{
    struct Case { QPointF framePos; QSize expected; };
    // Half of the 4-wide pen lies outside the rectangle on each side, and the cut is clipped to
    // the 500 by 400 picture. At (50, 50) it spans 48 to 252, giving 204; at (0, 0) it spans -2 to
    // 202, of which 202 remain; at (400, 300) it starts at 398 and 298, leaving 102 each way.
    const Case cases[] = {{{50, 50}, {204, 204}}, {{0, 0}, {202, 202}}, {{400, 300}, {102, 102}}};
    for (const Case& c : cases) {
        // A fresh dialog for each case, since a cut changes both the picture and the frame.
        Uploader u;
        u.cropper->setPicture(picture(500, 400));
        u.cropper->frame()->setPos(c.framePos);
        QTest::mouseClick(u.dialog.findChild<QPushButton*>("CropBTN"), Qt::LeftButton);
        EXPECT_EQ(u.cropper->croppedPixmap.size(), c.expected);
        EXPECT_EQ(u.pictureSize(), c.expected);  // the cut becomes the picture
        EXPECT_EQ(u.frameSize(), c.expected);    // and the frame outlines it
        EXPECT_TRUE(u.ok->isEnabled());
    }
}

TEST(ImageUploader, NothingToCutLeavesOkDisabled)
{
    Uploader u;
    u.cropper->crop();
    EXPECT_FALSE(u.ok->isEnabled());
    QTest::keyClick(&u.dialog, Qt::Key_Return);
    EXPECT_FALSE(u.ok->isEnabled());
    u.cropper->setPicture(picture(100, 100));
    u.cropper->frame()->setPos(1000, 1000);  // wholly off the picture
    QTest::keyClick(&u.dialog, Qt::Key_Return);
    EXPECT_FALSE(u.ok->isEnabled());
    EXPECT_TRUE(u.cropper->croppedPixmap.isNull());
}

TEST(ImageUploader, WheelOverTheFrameScalesFrameAndPen)
{
    Uploader u;
    u.cropper->setPicture(picture(2000, 2000));
    u.cropper->frame()->setPos(10, 10);
    u.wheel({110, 110}, 10);
    // Ten notches multiply by 1.1 each, about 2.594 in all: the side grows from 200 to about 518.7
    // and the pen from 4 to about 10.4.
    const double factor = std::pow(1.1, 10);
    EXPECT_NEAR(u.cropper->frame()->rect().width(), 200 * factor, 1e-6);
    EXPECT_NEAR(u.cropper->frame()->rect().height(), 200 * factor, 1e-6);
    EXPECT_NEAR(u.cropper->frame()->pen().widthF(), 4 * factor, 1e-6);
    // The frame grows right and down from its fixed corner, so (110, 110) stays inside it for the
    // turns back.
    EXPECT_EQ(u.cropper->frame()->rect().topLeft(), QPointF(0, 0));
    EXPECT_EQ(u.cropper->frame()->pen().capStyle(), Qt::SquareCap);
    // Turning back must divide by 1.1; multiplying by 0.9 would end near 181, not 200.
    u.wheel({110, 110}, -10);
    EXPECT_NEAR(u.cropper->frame()->rect().width(), 200, 1e-6);

    // Away from the frame: the frame stays.
    u.wheel({1500, 1500}, 3);
    EXPECT_NEAR(u.cropper->frame()->rect().width(), 200, 1e-6);
}

TEST(ImageUploader, DraggingTheFrameAddsBothMovements)
{
    Uploader u;
    u.cropper->setPicture(picture(1000, 800));
    // Scene bounds are compared because pos() would miss the part of the movement made by the
    // rectangle inside the item.
    const QRectF before = u.cropper->frame()->sceneBoundingRect();
    const QPoint start = u.cropper->mapFromScene(QPointF(100, 100));
    const QPoint end = start + QPoint(30, 20);
    const auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, u.cropper->viewport()->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(u.cropper->viewport(), &event);
    };
    send(QEvent::MouseButtonPress, start, Qt::LeftButton);
    // The move must carry the held button to count as a drag; the release then reports none.
    send(QEvent::MouseMove, end, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, end, Qt::NoButton);
    // The view moves the item and the cropper moves its rectangle: the frame
    // travels twice the pointer's way (the picture is shown at scale 1).
    const QPointF moved = u.cropper->frame()->sceneBoundingRect().topLeft() - before.topLeft();
    EXPECT_NEAR(moved.x(), 60, 1e-6);
    EXPECT_NEAR(moved.y(), 40, 1e-6);
    EXPECT_EQ(u.frameSize(), QSize(200, 200));
}

TEST(ImageUploader, KeysAndSources)
{
    Uploader u;
    QApplication::clipboard()->clear();
    QTest::keyClick(&u.dialog, Qt::Key_V, Qt::ControlModifier);  // empty clipboard: nothing
    EXPECT_EQ(u.cropper->pictureItem(), nullptr);

    QApplication::clipboard()->setPixmap(picture(300, 250));
    QTest::keyClick(&u.dialog, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(u.pictureSize(), QSize(300, 250));
    // A size different from the first paste, so that a second shortcut doing nothing would be
    // noticed.
    QApplication::clipboard()->setPixmap(picture(310, 260));
    QTest::keyClick(&u.dialog, Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_EQ(u.pictureSize(), QSize(310, 260));
    EXPECT_EQ(u.frameSize(), QSize(200, 200));  // loading leaves the frame alone

    QTemporaryDir dir;
    const QString png = dir.filePath("p.png");
    picture(120, 90).save(png);
    // The name has a picture's extension but the content is plain text, so only decoding can
    // reject it.
    const QString text = dir.filePath("t.png");
    QFile file(text);
    file.open(QIODevice::WriteOnly);
    file.write("no picture");
    file.close();
    for (const QString& answer : {QString(), text}) {  // cancelled, not a picture
        HostFileAnswers::instance().push(answer);
        QTest::keyClick(&u.dialog, Qt::Key_O, Qt::ControlModifier);
        EXPECT_EQ(u.pictureSize(), QSize(310, 260));
    }
    // Drops the requests recorded by the two failed openings, so that the count below covers just
    // the next one.
    HostFileAnswers::instance().clearRequests();
    HostFileAnswers::instance().push(png);
    QTest::keyClick(&u.dialog, Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(u.pictureSize(), QSize(120, 90));
    // An assertion that ends the test, because front() on an empty list would be undefined.
    ASSERT_EQ(HostFileAnswers::instance().requests().size(), 1u);
    EXPECT_EQ(HostFileAnswers::instance().requests().front().caption, "Открыть изображение");
    EXPECT_EQ(HostFileAnswers::instance().requests().front().filter, "Изображения (*.png *.jpg *.jpeg *.bmp)");

    QTest::keyClick(&u.dialog, Qt::Key_Escape);
    EXPECT_TRUE(u.dialog.isVisible());  // Escape does not close it
    QTest::keyClick(&u.dialog, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(u.cropper->croppedPixmap.size(), QSize(120, 90));  // the frame covers the whole small picture
    EXPECT_TRUE(u.ok->isEnabled());
    QTest::mouseClick(u.ok, Qt::LeftButton);
    EXPECT_EQ(u.dialog.result(), QDialog::Accepted);
}
