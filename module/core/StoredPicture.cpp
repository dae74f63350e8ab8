#include "core/StoredPicture.h"

#include "core/PictureData.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

namespace StoredPicture {

QSize fitted(const QSize& picture, const QSize& box, bool upscale)
{
    if (picture.isEmpty() || box.isEmpty())
        return picture;
    if (!upscale && picture.width() <= box.width() && picture.height() <= box.height())
        return picture;
    return picture.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

bool isPictureFormat(const QByteArray& format)
{
    const QByteArray f = format.toLower();
    return f == "png" || f == "jpeg" || f == "jpg" || f == "bmp";
}

namespace {

QString sizeText(const QSize& size)
{
    return QStringLiteral("%1×%2").arg(size.width()).arg(size.height());
}

QString damagedText(const QString& fault)
{
    return QStringLiteral("изображение повреждено (%1)").arg(fault);
}

Header headerOf(QIODevice* device)
{
    Header header;
    if (device->size() == 0) {
        header.problem = QStringLiteral("пустой файл изображения");
        return header;
    }
    QImageReader reader(device);
    header.format = reader.format();
    // The format comes from the first bytes alone; anything but the raster
    // formats pictures are taken in is refused before its reader parses
    // more (an SVG would load the files it names, from the disk of whoever
    // shows it, and draw at any size it likes).
    if (!header.format.isEmpty() && !isPictureFormat(header.format)) {
        header.problem = QStringLiteral("формат изображения «%1» не принимается: изображения хранятся в форматах "
                                        "JPEG, PNG и BMP")
                             .arg(QString::fromLatin1(header.format));
        return header;
    }
    // A cut picture is named before its reader looks at the header: the
    // reader would print its own complaint on the program's output.
    if (isPictureFormat(header.format)) {
        const qint64 at = device->pos();
        const QString fault = pictureDataFault(device, header.format, PictureCheck::Structure);
        if (!fault.isEmpty()) {
            header.problem = damagedText(fault);
            return header;
        }
        device->seek(at);
    }
    header.size = reader.size();
    if (header.format.isEmpty() || !header.size.isValid() || header.size.isEmpty()) {
        header.problem = QStringLiteral("формат изображения не распознан");
        return header;
    }
    const qint64 pixels = qint64(header.size.width()) * header.size.height();
    if (pixels > PixelLimit) {
        header.problem = QStringLiteral("изображение %1 пикселей больше предела %2 Мпикс")
                             .arg(sizeText(header.size))
                             .arg(PixelLimit / 1'000'000);
        return header;
    }
    header.readable = true;
    return header;
}

QImage decode(QIODevice* device, const QSize& bound, QString* problem)
{
    const Header header = headerOf(device);
    if (!header.readable) {
        if (problem)
            *problem = header.problem;
        return QImage();
    }
    // A picture whose data is not what its header promises is named here: its
    // decoder would print its own complaint on the program's output.
    device->seek(0);
    const QString fault = pictureDataFault(device, header.format, PictureCheck::Data);
    if (!fault.isEmpty()) {
        if (problem)
            *problem = damagedText(fault);
        return QImage();
    }
    device->seek(0);
    QImageReader reader(device, header.format);
    // Pictures from cameras carry their turn in the header.
    reader.setAutoTransform(true);
    const QSize target = fitted(header.size, bound, false);
    if (target != header.size)
        reader.setScaledSize(target);
    QImage image = reader.read();
    if (image.isNull()) {
        if (problem)
            *problem = damagedText(reader.errorString());
        return QImage();
    }
    // A reader that turned the picture by its header scales it before the turn.
    if (!bound.isEmpty() && (image.width() > bound.width() || image.height() > bound.height()))
        image = image.scaled(bound, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (problem)
        problem->clear();
    return image;
}

} // namespace

Header readHeader(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return headerOf(&buffer);
}

QImage read(const QByteArray& bytes, const QSize& bound, QString* problem)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return decode(&buffer, bound, problem);
}

QImage readFile(const QString& path, const QSize& bound, QString* problem)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (problem)
            *problem = QStringLiteral("файл не открывается (%1)").arg(file.errorString());
        return QImage();
    }
    return decode(&file, bound, problem);
}

} // namespace StoredPicture
