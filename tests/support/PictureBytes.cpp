#include "PictureBytes.h"

#include <QBuffer>
#include <QImage>

#include <zlib.h>

QByteArray pictureBytes(int width, int height, const char* format)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QByteArray pngClaiming(int width, int height)
{
    // The IHDR chunk follows the 8-byte signature: length (4), type (4),
    // width and height (4 each, big-endian), five more bytes, then its CRC
    // over type and data.
    QByteArray bytes = pictureBytes(1, 1, "PNG");
    const auto put = [&](int at, quint32 value) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = char((value >> (24 - 8 * i)) & 0xff);
    };
    put(16, quint32(width));
    put(20, quint32(height));
    put(29, quint32(crc32(0, reinterpret_cast<const Bytef*>(bytes.constData() + 12), 17)));
    return bytes;
}

QByteArray jpegTurnedByHeader(int width, int height)
{
    // An APP1 segment right after the start-of-image marker: "Exif", a
    // big-endian TIFF header and one directory with the single entry
    // Orientation (0x0112, SHORT) = 6, "turn a quarter clockwise to show".
    const QByteArray jpeg = pictureBytes(width, height, "JPG");
    const QByteArray tiff = QByteArray::fromHex("4d4d002a00000008" // header, directory at 8
                                                "0001"             // one entry
                                                "011200030000000100060000"
                                                "00000000");       // no next directory
    QByteArray app1 = QByteArray("Exif\0\0", 6) + tiff;
    const int length = app1.size() + 2;
    app1.prepend(char(length & 0xff));
    app1.prepend(char(length >> 8));
    app1.prepend(QByteArray::fromHex("ffe1"));
    return jpeg.left(2) + app1 + jpeg.mid(2);
}
