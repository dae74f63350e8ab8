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
