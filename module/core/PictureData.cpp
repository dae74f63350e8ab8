/*
 * Walks a picture's bytes from the device's current position and returns the first fault found as
 * Russian text, or an empty string. The entry point picks a walker by the format's name, and each
 * walker pulls its bytes through its own PictureBytesIn. That reader works in blocks and does not
 * restore the position, so the device may be left beyond the last byte examined. For a PNG the
 * image data can also go through PngImageData, which inflates it only to count the bytes. No
 * pixels are kept.
 */
#include "core/PictureData.h"

#include <QIODevice>

#include <cstring>
#include <memory>
#include <zlib.h>

namespace {

// The size of a read from the device, of the pieces a chunk is checked in and of the inflate
// output buffer.
constexpr qint64 kPictureBlock = 64 * 1024;

// The device's bytes read a block at a time.
class PictureBytesIn
{
public:
    explicit PictureBytesIn(QIODevice* device) : m_device(device) {}

    // Fails when the bytes run out first. By then part of the output may be filled and the
    // position has moved, so the walkers stop at the first failure instead of trying again.
    bool read(char* to, qint64 count)
    {
        while (count > 0) {
            if (!fill())
                return false;
            const qint64 n = qMin<qint64>(count, m_buffer.size() - m_at);
            std::memcpy(to, m_buffer.constData() + m_at, size_t(n));
            m_at += int(n);
            to += n;
            count -= n;
        }
        return true;
    }
    bool byte(uchar* b) { return read(reinterpret_cast<char*>(b), 1); }
    // May read the next block to find out, but consumes nothing.
    bool atEnd() { return !fill(); }
    bool skip(qint64 count)
    {
        while (count > 0) {
            if (!fill())
                return false;
            const qint64 n = qMin<qint64>(count, m_buffer.size() - m_at);
            m_at += int(n);
            count -= n;
        }
        return true;
    }
    // Passes over the bytes up to the next 0xFF, which is left to be read.
    bool skipToMarkerByte()
    {
        for (;;) {
            if (!fill())
                return false;
            const void* found = std::memchr(m_buffer.constData() + m_at, 0xFF, size_t(m_buffer.size() - m_at));
            if (found) {
                // The position is set on the 0xFF itself, not after it, so the caller reads it as
                // the first byte of a marker.
                m_at = int(static_cast<const char*>(found) - m_buffer.constData());
                return true;
            }
            // Nothing in this block: it is marked as used up so that fill brings the next one.
            m_at = m_buffer.size();
        }
    }

private:
    // Makes sure at least one unread byte is in the buffer. A read error gives an empty array just
    // as the end of the device does, so both count as the end.
    bool fill()
    {
        if (m_at < m_buffer.size())
            return true;
        m_buffer = m_device->read(kPictureBlock);
        m_at = 0;
        return !m_buffer.isEmpty();
    }

    QIODevice* m_device;
    QByteArray m_buffer;
    int m_at = 0;
};

quint32 bigEndian(const uchar* b)
{
    // Each byte is widened before its shift; as a plain int, a first byte of 0x80 or more shifted
    // by 24 would not fit.
    return (quint32(b[0]) << 24) | (quint32(b[1]) << 16) | (quint32(b[2]) << 8) | quint32(b[3]);
}

// The bytes of the filtered rows of a PNG's image data: each row one filter
// byte and its pixels, for each of the seven passes of an interlaced one.
qint64 pngImageBytes(quint32 width, quint32 height, int bitsPerPixel, bool interlaced)
{
    // Bits are rounded up to whole bytes in each row: 10 pixels of 1 bit take 1 + (10 + 7) / 8 = 3
    // bytes, the filter byte included. A pass without columns or rows takes nothing, not even
    // filter bytes.
    const auto rows = [bitsPerPixel](quint64 w, quint64 h) -> quint64 {
        return w == 0 || h == 0 ? 0 : h * (1 + (w * quint64(bitsPerPixel) + 7) / 8);
    };
    if (!interlaced)
        return qint64(rows(width, height));
    // Each pass is given as first column, first row, column step and row step.
    static const int passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                     {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    quint64 total = 0;
    // The division rounds up to the pixels a pass really has. For the second pass (start 4, step
    // 8) a width of 5 gives (5 + 7 - 4) / 8 = 1 column, and a width of 4 gives 7 / 8 = 0.
    for (const auto& p : passes)
        total += rows((quint64(width) + p[2] - 1 - p[0]) / p[2], (quint64(height) + p[3] - 1 - p[1]) / p[3]);
    return qint64(total);
}

// Bits a pixel takes by colour type and bit depth; 0 for a pairing the format does not have.
int pngBitsPerPixel(int colourType, int depth)
{
    const auto one = [depth](std::initializer_list<int> depths) {
        for (int d : depths)
            if (d == depth)
                return true;
        return false;
    };
    // The factor is the number of samples in a pixel: one for grey or a palette index, two for
    // grey with alpha, three for RGB, four for RGB with alpha.
    switch (colourType) {
    case 0: return one({1, 2, 4, 8, 16}) ? depth : 0;
    case 2: return one({8, 16}) ? 3 * depth : 0;
    case 3: return one({1, 2, 4, 8}) ? depth : 0;
    case 4: return one({8, 16}) ? 2 * depth : 0;
    case 6: return one({8, 16}) ? 4 * depth : 0;
    default: return 0;
    }
}

// The name goes into messages, so a type with a byte that is not a Latin letter is replaced by a
// fixed phrase.
QString chunkName(const uchar* type)
{
    for (int i = 0; i < 4; ++i)
        if (!((type[i] >= 'A' && type[i] <= 'Z') || (type[i] >= 'a' && type[i] <= 'z')))
            return QStringLiteral("без имени");
    return QString::fromLatin1(reinterpret_cast<const char*>(type), 4);
}

// Inflates a PNG's image data as its chunks come, counting the bytes it gives.
class PngImageData
{
public:
    // Data that inflates to more than `most` bytes is refused as soon as it does.
    explicit PngImageData(qint64 most) : m_most(most) { m_ok = inflateInit(&m_stream) == Z_OK; }
    ~PngImageData() { inflateEnd(&m_stream); }
    PngImageData(const PngImageData&) = delete;
    PngImageData& operator=(const PngImageData&) = delete;

    // False when the data is no deflate stream, goes on past its end or
    // inflates to more than the most.
    bool take(const char* data, int size)
    {
        if (!m_ok)
            return false;
        if (m_ended)
            return size == 0;
        m_stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
        m_stream.avail_in = uInt(size);
        while (m_stream.avail_in > 0 && !m_ended) {
            // The inflated bytes are only counted, so each turn writes over the same buffer.
            m_stream.next_out = m_out;
            m_stream.avail_out = sizeof m_out;
            const int status = inflate(&m_stream, Z_NO_FLUSH);
            m_inflated += qint64(sizeof m_out - m_stream.avail_out);
            // Tested after every buffer, so a small stream that expands hugely is stopped at most
            // one buffer past the limit.
            if (m_inflated > m_most)
                return false;
            // Z_BUF_ERROR is not fatal in zlib: it means that no progress was possible. With
            // output room left, what is missing is input, so the loop stops and the next piece
            // carries on from the stream's state.
            if (status == Z_STREAM_END)
                m_ended = true;
            else if (status != Z_OK && status != Z_BUF_ERROR)
                return m_ok = false;
            else if (status == Z_BUF_ERROR && m_stream.avail_out != 0)
                break;
        }
        // Input left over once the stream has ended lies beyond the image data and counts as a
        // fault.
        return !m_ended || m_stream.avail_in == 0;
    }
    bool ended() const { return m_ended; }
    qint64 inflated() const { return m_inflated; }

private:
    z_stream m_stream{};
    Bytef m_out[kPictureBlock];
    bool m_ok = false;
    bool m_ended = false;
    qint64 m_inflated = 0;
    qint64 m_most = 0;
};

// Each turn of the loop handles one chunk: length, type, data, checksum. Rules on order are tested
// before the data is read, and the inflater is created only after the header's checksum has
// matched, because its limit comes from the header's values.
QString pngFault(QIODevice* device, PictureCheck check)
{
    PictureBytesIn in(device);
    char signature[8];
    if (!in.read(signature, 8) || std::memcmp(signature, "\x89PNG\r\n\x1a\n", 8) != 0)
        return QStringLiteral("нет подписи файла PNG");
    const QString cut = QStringLiteral("файл PNG обрывается");
    bool header = false, dataSeen = false, dataDone = false;
    quint32 width = 0, height = 0;
    int bitsPerPixel = 0;
    bool interlaced = false;
    bool isPalette = false, palette = false;
    std::unique_ptr<PngImageData> data;
    QByteArray piece;
    for (;;) {
        uchar head[8];
        if (!in.read(reinterpret_cast<char*>(head), 8))
            return cut + QStringLiteral(" до завершающего блока IEND");
        const quint32 length = bigEndian(head);
        const uchar* type = head + 4;
        const QString name = chunkName(type);
        if (length > 0x7fffffffu)
            return QStringLiteral("блок %1: неверная длина").arg(name);
        const bool isHeader = std::memcmp(type, "IHDR", 4) == 0;
        const bool isData = std::memcmp(type, "IDAT", 4) == 0;
        // One test for two rules: while no header has been read the chunk must be IHDR, and
        // afterwards it must not be, so a second IHDR is refused too.
        if (isHeader != !header)
            return QStringLiteral("блок IHDR не первый в файле");
        // The exact length also keeps the fixed offsets read from the header's data, up to h[12],
        // inside the piece.
        if (isHeader && length != 13)
            return QStringLiteral("неверный заголовок IHDR");
        if (isPalette && std::memcmp(type, "PLTE", 4) == 0) {
            // The palette is whole RGB triples, at most 256 of them.
            if (length == 0 || length % 3 != 0 || length > 3 * 256)
                return QStringLiteral("неверная палитра PLTE");
            palette = true;
        }
        // The decoder refuses an image of a palette whose data comes first.
        if (isData && isPalette && !palette)
            return QStringLiteral("у изображения с палитрой нет палитры PLTE перед данными изображения");
        if (isData && dataDone)
            return QStringLiteral("блоки данных изображения IDAT разделены другими блоками");
        // Any other chunk after image data closes the run of IDAT chunks, and a later IDAT is then
        // refused.
        if (!isData && dataSeen)
            dataDone = true;
        // The checksum covers the type and the data, not the length.
        uLong crc = crc32(0, type, 4);
        // A length may claim up to 2 GiB, so the data is taken in pieces and memory use does not
        // follow the claim.
        for (qint64 left = length; left > 0;) {
            const int n = int(qMin<qint64>(left, kPictureBlock));
            piece.resize(n);
            if (!in.read(piece.data(), n))
                return cut + QStringLiteral(" в блоке %1").arg(name);
            crc = crc32(crc, reinterpret_cast<const Bytef*>(piece.constData()), uInt(n));
            left -= n;
            if (isHeader) {
                const uchar* h = reinterpret_cast<const uchar*>(piece.constData());
                width = bigEndian(h);
                height = bigEndian(h + 4);
                // The depth is at byte 8 and the colour type at byte 9, the reverse of the
                // argument order.
                bitsPerPixel = pngBitsPerPixel(h[9], h[8]);
                interlaced = h[12] == 1;
                isPalette = h[9] == 3;
                if (width == 0 || height == 0 || width > 0x7fffffffu || height > 0x7fffffffu || bitsPerPixel == 0
                    || h[10] != 0 || h[11] != 0 || h[12] > 1)
                    return QStringLiteral("неверный заголовок IHDR");
            } else if (isData && data && !data->take(piece.constData(), n)) {
                // Too many bytes, bytes after the stream's end and a broken stream all fail in the
                // same way, so the message names both causes.
                return QStringLiteral("данных изображения больше, чем у изображения %1×%2 его заголовка, или они "
                                      "повреждены")
                    .arg(width)
                    .arg(height);
            }
        }
        uchar stored[4];
        if (!in.read(reinterpret_cast<char*>(stored), 4))
            return cut + QStringLiteral(" в блоке %1").arg(name);
        if (bigEndian(stored) != quint32(crc))
            return QStringLiteral("блок %1 поврежден (не сходится контрольная сумма)").arg(name);
        // With PictureCheck::Structure this stays null, which switches off the inflating here and
        // the size comparison after the loop.
        if (isHeader && check == PictureCheck::Data)
            data = std::make_unique<PngImageData>(pngImageBytes(width, height, bitsPerPixel, interlaced));
        header = true;
        dataSeen = dataSeen || isData;
        if (std::memcmp(type, "IEND", 4) == 0)
            break;
    }
    // Bytes after the end are no part of the picture: a file joined to
    // another, or written over, is not what it claims to be.
    if (!in.atEnd())
        return QStringLiteral("после конца изображения PNG (блока IEND) в файле есть лишние данные");
    if (!dataSeen)
        return QStringLiteral("в файле нет данных изображения");
    // A header that claims more rows or pixels than the data holds.
    if (data && (!data->ended() || data->inflated() != pngImageBytes(width, height, bitsPerPixel, interlaced)))
        return QStringLiteral("данных изображения меньше, чем у изображения %1×%2 его заголовка").arg(width).arg(height);
    return QString();
}

// Goes from marker to marker. A segment is skipped by its length; a scan's coded data has none, so
// it is searched for the next 0xFF. The states kept are whether a frame header and a scan were
// seen and whether the position is inside coded data.
QString jpegFault(QIODevice* device)
{
    PictureBytesIn in(device);
    uchar start[2];
    if (!in.read(reinterpret_cast<char*>(start), 2) || start[0] != 0xFF || start[1] != 0xD8)
        return QStringLiteral("нет начального маркера файла JPEG");
    const QString cut = QStringLiteral("файл JPEG обрывается до маркера конца изображения");
    bool frame = false, scan = false, inScan = false;
    for (;;) {
        // Inside a scan only a marker ends its coded data.
        if (inScan && !in.skipToMarkerByte())
            return cut;
        uchar b = 0;
        if (!in.byte(&b))
            return cut;
        if (b != 0xFF)
            return QStringLiteral("лишние байты между сегментами файла JPEG");
        uchar marker = 0xFF;
        // A marker may be preceded by any number of 0xFF fill bytes.
        while (marker == 0xFF)
            if (!in.byte(&marker))
                return cut;
        // A coded 0xFF byte, a restart marker, or a marker without a segment.
        if ((marker == 0x00 && inScan) || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01)
            continue;
        if (marker == 0xD9) {
            if (!scan)
                return QStringLiteral("в файле JPEG нет данных изображения (маркера SOS)");
            // Success is returned at the end marker, so what follows it is not examined, unlike in
            // a PNG.
            return QString();
        }
        if (marker == 0x00 || marker == 0xD8)
            return QStringLiteral("неверный маркер в файле JPEG");
        // Stuffed bytes and restart markers went back to the loop's start above with the scan
        // still open; any marker that gets here ends it.
        inScan = false;
        uchar length[2];
        if (!in.read(reinterpret_cast<char*>(length), 2))
            return cut;
        // The length counts its own two bytes: 00 10 is 16, so 14 more are skipped.
        const int size = (length[0] << 8) | length[1];
        if (size < 2)
            return QStringLiteral("неверная длина сегмента файла JPEG");
        if (!in.skip(size - 2))
            return cut;
        // Frame headers: SOF0–SOF15 but DHT, JPG and DAC.
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
            frame = true;
        // The scan's header segment has just been skipped by its length, so the coded data begins
        // at the current position.
        if (marker == 0xDA) {
            if (!frame)
                return QStringLiteral("в файле JPEG нет заголовка кадра (маркера SOF) перед данными");
            scan = true;
            inScan = true;
        }
    }
}

quint32 littleEndian32(const uchar* b)
{
    return quint32(b[0]) | (quint32(b[1]) << 8) | (quint32(b[2]) << 16) | (quint32(b[3]) << 24);
}

quint16 littleEndian16(const uchar* b)
{
    return quint16(b[0] | (b[1] << 8));
}

// A BMP's headers and, for uncompressed pixels, that the rows its header
// claims are in the file after the pixel offset. Rows stored top-down (a
// negative height) are as good as bottom-up ones.
QString bmpFault(QIODevice* device)
{
    // Taken before the first read, which moves the device by a whole block. It counts from the
    // picture's start, as the pixel offset does.
    const qint64 fileSize = device->size() - device->pos();
    PictureBytesIn in(device);
    // Room for the file header and the first 40 bytes of the info header. The zeros matter for a
    // short info header: with one of 16 bytes the compression field is not read and stays 0,
    // uncompressed.
    uchar head[14 + 40] = {};
    if (!in.read(reinterpret_cast<char*>(head), 14 + 4) || head[0] != 'B' || head[1] != 'M')
        return QStringLiteral("файл BMP обрывается в заголовке");
    const quint32 offset = littleEndian32(head + 10);
    const quint32 infoSize = littleEndian32(head + 14);
    if (infoSize < 12 || infoSize > 4096)
        return QStringLiteral("неверный заголовок BMP");
    // The 4 bytes of the size field are already read: a size of 12 leaves 8, and 40 or more leaves
    // 36.
    const int readInfo = int(qMin<quint32>(infoSize, 40)) - 4;
    if (!in.read(reinterpret_cast<char*>(head + 18), readInfo))
        return QStringLiteral("файл BMP обрывается в заголовке");
    // Pixels cannot start inside the headers: with a 40-byte info header the smallest offset is
    // 54.
    if (offset < 14 + infoSize || qint64(offset) > fileSize)
        return QStringLiteral("смещение данных изображения BMP (%1 байт) за пределами файла в %2 байт").arg(offset).arg(fileSize);
    qint64 width = 0, height = 0;
    int bits = 0;
    quint32 compression = 0;
    // The 12-byte header has unsigned 16-bit sizes and no compression field.
    if (infoSize == 12) {
        width = littleEndian16(head + 18);
        height = littleEndian16(head + 20);
        bits = littleEndian16(head + 24);
    } else {
        width = qint32(littleEndian32(head + 18));
        height = qint32(littleEndian32(head + 22));
        bits = littleEndian16(head + 28);
        compression = littleEndian32(head + 30);
    }
    // The height is held in 64 bits, so even -2147483648 has a positive counterpart.
    height = qAbs(height);
    if (width <= 0 || height == 0 || (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32))
        return QStringLiteral("неверный заголовок BMP");
    // Uncompressed rows (with or without colour masks) have a known length;
    // compressed ones are left to the decoder.
    if (compression != 0 && compression != 3 && compression != 6)
        return QString();
    // Rows are padded to 4 bytes: 10 pixels of 24 bits are 240 bits, and (240 + 31) / 32 * 4 gives
    // 32 bytes, not 30.
    const qint64 stride = (width * bits + 31) / 32 * 4;
    // Dividing the bytes there are avoids multiplying the stride by a claimed height, which could
    // overflow. The width is at least 1 here, so the stride is at least 4.
    const qint64 rowsThere = (fileSize - offset) / stride;
    if (rowsThere < height)
        return QStringLiteral("файл BMP обрывается: в нем %1 строк изображения из %2").arg(rowsThere).arg(height);
    return QString();
}

} // namespace

// The format's name decides, in any letter case, not the content; an unlisted format gives an
// empty string without a read. Only the PNG walker uses check.
QString pictureDataFault(QIODevice* device, const QByteArray& format, PictureCheck check)
{
    const QByteArray f = format.toLower();
    if (f == "png")
        return pngFault(device, check);
    if (f == "jpeg" || f == "jpg")
        return jpegFault(device);
    if (f == "bmp")
        return bmpFault(device);
    return QString();
}
