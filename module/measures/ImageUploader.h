#pragma once

#include <QDialog>

class ImageCropper;
class QLabel;

namespace Ui {
class ImageUploaderClass;
}

// "Загрузка изображения": brings in a picture from a file or the clipboard
// and cuts the part under a frame of the target's size. "Ок" is enabled by
// the first cut; the result is the cropper's croppedPixmap.
class ImageUploader : public QDialog
{
    Q_OBJECT
public:
    explicit ImageUploader(QWidget* parent = nullptr);
    ~ImageUploader() override;

    ImageCropper* cropper() const;
    // Adds the frame (0, 0, width, height): red pen 4 wide, square caps,
    // bevel joins, no fill, above the picture, movable. Call once before exec.
    void setCropSize(const QSize& size);
    // Starts from the picture the label shows (when it shows one), with a
    // frame of the label's size.
    void startFrom(const QLabel* label);

protected:
    // Ctrl+V / Ctrl+Insert paste, Ctrl+O opens a file, Return / Enter cut.
    // Nothing else: Escape does not close the dialog.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void cut();

    Ui::ImageUploaderClass* ui;
};

// Runs the picture uploader started from the label (startFrom); true with
// the cropped picture once accepted.
bool pickCroppedPicture(QWidget* parent, const QLabel* label, QPixmap* picture);
