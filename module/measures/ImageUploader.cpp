/*
 * Runs the dialog in which a picture is loaded, framed and cut. Buttons and shortcut keys act on
 * the ImageCropper, which holds both the picture and the result; the dialog supplies the frame and
 * enables its accept button after a successful cut. pickCroppedPicture shows the order of use:
 * startFrom, then exec, and the cropped pixmap is read only once the dialog was accepted.
 */
#include "measures/ImageUploader.h"

#include "measures/ImageCropper.h"
#include "ui_ImageUploader.h"

#include <QGraphicsRectItem>
#include <QKeyEvent>
#include <QLabel>
#include <QPen>

ImageUploader::ImageUploader(QWidget* parent)
    : QDialog(parent), ui(new Ui::ImageUploaderClass)
{
    ui->setupUi(this);
    setWindowTitle(QStringLiteral("Загрузка изображения"));
    ui->ApplyBTN->setEnabled(false);
    connect(ui->CancelBTN, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->ApplyBTN, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->LoadClipborrdBTN, &QPushButton::clicked, ui->Cropper, &ImageCropper::pasteFromClipboard);
    connect(ui->LoadFileBTN, &QPushButton::clicked, ui->Cropper, &ImageCropper::openImageFile);
    connect(ui->CropBTN, &QPushButton::clicked, this, &ImageUploader::cut);
}

ImageUploader::~ImageUploader()
{
    delete ui;
}

ImageCropper* ImageUploader::cropper() const
{
    return ui->Cropper;
}

void ImageUploader::setCropSize(const QSize& size)
{
    auto* frame = new QGraphicsRectItem(0, 0, size.width(), size.height());
    frame->setPen(QPen(Qt::red, 4, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    frame->setBrush(Qt::NoBrush);
    // A picture item has the default z value 0, so 1 keeps the frame on top, also of pictures
    // loaded later.
    frame->setZValue(1);
    frame->setFlag(QGraphicsItem::ItemIsMovable);
    // The scene takes ownership of the frame; the cropper keeps a plain pointer to it.
    ui->Cropper->scene()->addItem(frame);
    ui->Cropper->setFrame(frame);
}

void ImageUploader::startFrom(const QLabel* label)
{
    const QPixmap shown = label->pixmap(Qt::ReturnByValue);
    if (!shown.isNull())
        cropper()->setPicture(shown);
    // The frame is added even when the label shows no picture, since crop refuses to work without
    // one.
    setCropSize(label->size());
}

void ImageUploader::cut()
{
    // A cut with nothing to copy leaves "OK" as it was.
    if (ui->Cropper->crop())
        ui->ApplyBTN->setEnabled(true);
}

void ImageUploader::keyPressEvent(QKeyEvent* event)
{
    const bool control = event->modifiers() & Qt::ControlModifier;
    if (control && (event->key() == Qt::Key_V || event->key() == Qt::Key_Insert))
        ui->Cropper->pasteFromClipboard();
    else if (control && event->key() == Qt::Key_O)
        ui->Cropper->openImageFile();
    else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        cut();
}

bool pickCroppedPicture(QWidget* parent, const QLabel* label, QPixmap* picture)
{
    // The dialog is local, so the result is copied out before it and its cropper are destroyed.
    ImageUploader uploader(parent);
    uploader.startFrom(label);
    if (uploader.exec() != QDialog::Accepted)
        return false;
    *picture = uploader.cropper()->croppedPixmap;
    return true;
}
