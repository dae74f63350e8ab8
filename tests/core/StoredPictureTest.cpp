#include "support/PictureBytes.h"
#include "core/StoredPicture.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <cstdio>
#include <unistd.h>
#include <zlib.h>

// Each format Qt reads is decoded at the size asked for with its proportions
// kept; a picture whose header claims more pixels than the limit is refused
// from the header alone, and bytes that are no picture are named.
TEST(StoredPicture, DecodesEveryFormatAtTheSizeAskedKeepingItsShape)
{
    const struct {
        const char* format;
        int width, height;
        QSize bound, expected;
    } cases[] = {
        {"JPG", 800, 600, {600, 600}, {600, 450}}, {"PNG", 300, 600, {150, 150}, {75, 150}},
        {"BMP", 40, 20, {600, 600}, {40, 20}},     {"PNG", 4000, 1000, {}, {4000, 1000}},
        {"JPG", 64, 64, {16, 16}, {16, 16}},
    };
    for (const auto& c : cases) {
        const QByteArray bytes = pictureBytes(c.width, c.height, c.format);
        const StoredPicture::Header header = StoredPicture::readHeader(bytes);
        EXPECT_TRUE(header.readable) << c.format;
        EXPECT_EQ(header.size, QSize(c.width, c.height)) << c.format;
        QString problem = "old";
        const QImage image = StoredPicture::read(bytes, c.bound, &problem);
        EXPECT_EQ(image.size(), c.expected) << c.format << " " << c.width << "x" << c.height;
        EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
    }
}

TEST(StoredPicture, RefusesFromTheHeaderWhatIsTooLargeOrNoPicture)
{
    const struct {
        QByteArray bytes;
        bool sized;
        const char* problem;
    } cases[] = {
        {pngClaiming(23171, 23171), true, "изображение 23171×23171 пикселей больше предела 50 Мпикс"},
        {pngClaiming(7072, 7072), true, "изображение 7072×7072 пикселей больше предела 50 Мпикс"},
        {QByteArray::fromHex("00ff00"), false, "формат изображения не распознан"},
        {QByteArray(), false, "пустой файл изображения"},
    };
    for (const auto& c : cases) {
        const StoredPicture::Header header = StoredPicture::readHeader(c.bytes);
        EXPECT_FALSE(header.readable);
        EXPECT_EQ(header.size.isValid(), c.sized) << c.problem;
        EXPECT_EQ(header.problem, QString::fromUtf8(c.problem));
        QString problem;
        EXPECT_TRUE(StoredPicture::read(c.bytes, QSize(600, 600), &problem).isNull());
        EXPECT_EQ(problem, QString::fromUtf8(c.problem));
    }
    // Just under the limit a picture is read.
    EXPECT_TRUE(StoredPicture::readHeader(pngClaiming(7071, 7071)).readable);

    QTemporaryDir dir;
    const QString path = dir.filePath("bomb.png");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(pngClaiming(23171, 23171));
    file.close();
    QString problem;
    EXPECT_TRUE(StoredPicture::readFile(path, QSize(), &problem).isNull());
    EXPECT_TRUE(problem.contains(QStringLiteral("больше предела"))) << problem.toStdString();
    EXPECT_TRUE(StoredPicture::readFile(dir.filePath("none.png"), QSize(), &problem).isNull());
    EXPECT_TRUE(problem.startsWith(QStringLiteral("файл не открывается"))) << problem.toStdString();
}

TEST(StoredPicture, FittedKeepsTheShapeInsideTheBox)
{
    EXPECT_EQ(StoredPicture::fitted({40, 20}, {150, 150}), QSize(150, 75));
    EXPECT_EQ(StoredPicture::fitted({40, 20}, {150, 150}, false), QSize(40, 20));
    EXPECT_EQ(StoredPicture::fitted({4000, 3000}, {150, 150}, false), QSize(150, 112));
    EXPECT_EQ(StoredPicture::fitted({1, 5000}, {150, 150}), QSize(1, 150));
}

namespace {

// A chunk of a PNG: length, type, data and the checksum of type and data.
QByteArray pngChunk(const char* type, const QByteArray& data)
{
    QByteArray chunk;
    const auto put = [&chunk](quint32 value) {
        for (int i = 0; i < 4; ++i)
            chunk += char((value >> (24 - 8 * i)) & 0xff);
    };
    put(quint32(data.size()));
    const QByteArray body = QByteArray(type, 4) + data;
    chunk += body;
    put(quint32(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size()))));
    return chunk;
}

// A grey PNG of 8 bits a pixel whose header says width × height and whose
// image data inflates to `rows` bytes (filter bytes and pixels, all zero);
// with `palette` (its data, none when empty) one of a palette of 8 bits.
QByteArray greyPng(quint32 width, quint32 height, bool interlaced, int rows, const QByteArray* palette = nullptr)
{
    QByteArray header(13, '\0');
    for (int i = 0; i < 4; ++i) {
        header[i] = char((width >> (24 - 8 * i)) & 0xff);
        header[4 + i] = char((height >> (24 - 8 * i)) & 0xff);
    }
    header[8] = 8;
    header[12] = interlaced ? 1 : 0;
    if (palette)
        header[9] = 3;
    const QByteArray data = qCompress(QByteArray(rows, '\0')).mid(4);  // without Qt's length
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) +
           (palette && !palette->isEmpty() ? pngChunk("PLTE", *palette) : QByteArray()) + pngChunk("IDAT", data) +
           pngChunk("IEND", {});
}

// What the code run by `f` writes on the process's standard error, which the
// decoders' own complaints would reach.
template <class F>
QByteArray standardErrorOf(F f)
{
    QTemporaryFile capture;
    if (!capture.open())
        return "cannot capture";
    std::fflush(stderr);
    const int saved = dup(2);
    dup2(capture.handle(), 2);
    f();
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    capture.seek(0);
    return capture.readAll();
}

} // namespace

// Pictures whose data is not what their header promises are named before a
// decoder is asked, so that nothing of its own reaches the output; whole
// ones, interlaced ones among them, are read.
TEST(StoredPicture, ACutOrFalsePictureIsNamedWithoutADecodersComplaint)
{
    const QByteArray png = pictureBytes(64, 64, "PNG");
    const QByteArray jpeg = pictureBytes(64, 64, "JPG");
    const int sos = jpeg.indexOf(QByteArray::fromHex("ffda"));
    ASSERT_GT(sos, 0);
    QByteArray badChecksum = png;
    badChecksum[png.indexOf("IDAT") + 6] = char(badChecksum[png.indexOf("IDAT") + 6] ^ 0x55);
    // Interlaced 5 × 3, the seven passes of 1×1, 1×1, none (no row falls in
    // it), 1×1, 3×1, 2×2 and 5×1 pixels: each row a filter byte and its pixels.
    const int interlacedRows = 2 + 2 + 0 + 2 + 4 + 6 + 6;
    // A palette of two colours, none, and one cut inside a colour.
    const QByteArray twoColours = QByteArray::fromHex("000000ffffff"), noColours, cutColours("\0\0\0\xff", 4);
    QByteArray emptyHeader = png;
    emptyHeader.replace(8, 25, pngChunk("IHDR", {}));
    const struct
    {
        const char* name;
        QByteArray bytes;
        const char* problem;  // "" when it is read
    } cases[] = {
        {"whole png", png, ""},
        {"whole jpeg", jpeg, ""},
        {"grey 5x3", greyPng(5, 3, false, 3 * 6), ""},
        {"interlaced 5x3", greyPng(5, 3, true, interlacedRows), ""},
        {"a row short", greyPng(5, 3, false, 2 * 6), "данных изображения меньше, чем у изображения 5×3 его заголовка"},
        {"interlaced a byte short", greyPng(5, 3, true, interlacedRows - 1), "данных изображения меньше"},
        {"a byte over", greyPng(5, 3, false, 3 * 6 + 1), "данных изображения больше, чем у изображения 5×3"},
        {"false size", pngClaiming(640, 480), "данных изображения меньше, чем у изображения 640×480"},
        {"cut png", png.left(png.size() - 20), "файл PNG обрывается"},
        {"checksum", badChecksum, "блок IDAT поврежден (не сходится контрольная сумма)"},
        {"empty header", emptyHeader, "неверный заголовок IHDR"},
        {"palette 5x3", greyPng(5, 3, false, 3 * 6, &twoColours), ""},
        {"palette without its colours", greyPng(5, 3, false, 3 * 6, &noColours), "нет палитры PLTE"},
        {"palette cut", greyPng(5, 3, false, 3 * 6, &cutColours), "неверная палитра PLTE"},
        {"jpeg without a scan", jpeg.left(sos) + QByteArray::fromHex("ffd9"), "нет данных изображения (маркера SOS)"},
        {"cut jpeg", jpeg.left(sos + 40), "файл JPEG обрывается до маркера конца изображения"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString problem;
        QImage image;
        EXPECT_EQ(standardErrorOf([&] { image = StoredPicture::read(c.bytes, QSize(), &problem); }), QByteArray());
        if (*c.problem == '\0') {
            EXPECT_FALSE(image.isNull()) << problem.toStdString();
            EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
        } else {
            EXPECT_TRUE(image.isNull());
            EXPECT_TRUE(problem.startsWith(QStringLiteral("изображение повреждено ("))) << problem.toStdString();
            EXPECT_TRUE(problem.contains(QString::fromUtf8(c.problem))) << problem.toStdString();
        }
    }
}

namespace {

// A BMP of 24 bits a pixel, width × height, its rows stored top-down
// (a negative height) or bottom-up.
QByteArray bmp24(int width, int height, bool topDown)
{
    const int stride = (width * 24 + 31) / 32 * 4;
    QByteArray bytes(14 + 40 + stride * height, '\0');
    const auto put32 = [&bytes](int at, qint32 v) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = char((quint32(v) >> (8 * i)) & 0xff);
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put32(2, bytes.size());
    put32(10, 54);
    put32(14, 40);
    put32(18, width);
    put32(22, topDown ? -height : height);
    bytes[26] = 1;
    bytes[28] = 24;
    for (int i = 54; i < bytes.size(); ++i)
        bytes[i] = char(i * 7);
    return bytes;
}

// Bytes of a fixed seed that are never 0xFF (so that they make no JPEG marker).
QByteArray noise(int size, quint32 seed)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i) {
        seed = seed * 1103515245u + 12345u;
        bytes[i] = char((seed >> 16) % 255);
    }
    return bytes;
}

} // namespace

// A picture taken in (an exchange file's photograph) is checked whole, as a
// report will read it: damaged ones are refused with what is wrong and no
// decoder's own words on the output; a top-down BMP is taken; a format not
// kept is named.
TEST(StoredPicture, APictureTakenInIsCheckedWhole)
{
    const QByteArray png = pictureBytes(64, 64, "PNG");
    const QByteArray jpeg = pictureBytes(64, 64, "JPG");
    const QByteArray bmp = pictureBytes(64, 64, "BMP");
    QByteArray farOffset = bmp;
    farOffset.replace(10, 4, QByteArray::fromHex("ffffff7f"));
    QByteArray jpegGarbage = jpeg;
    const int sos = jpeg.indexOf(QByteArray::fromHex("ffda"));
    const int scan = sos + 2 + ((uchar(jpeg[sos + 2]) << 8) | uchar(jpeg[sos + 3]));
    jpegGarbage.replace(scan + 4, jpeg.size() - 2 - scan - 8, noise(jpeg.size() - 2 - scan - 8, 7));
    QByteArray randomData = png;
    const int idat = png.indexOf("IDAT") - 4;
    const quint32 idatLength = (quint32(uchar(png[idat])) << 24) | (uchar(png[idat + 1]) << 16) | (uchar(png[idat + 2]) << 8)
        | uchar(png[idat + 3]);
    randomData.replace(idat, int(idatLength) + 12, pngChunk("IDAT", noise(int(idatLength), 11)));
    const struct
    {
        const char* name;
        QByteArray bytes;
        const char* problem;  // "" when taken
    } cases[] = {
        {"whole png", png, ""},
        {"whole jpeg", jpeg, ""},
        {"whole bmp", bmp, ""},
        {"top-down bmp", bmp24(5, 3, true), ""},
        {"bottom-up bmp", bmp24(5, 3, false), ""},
        {"cut bmp", bmp.left(bmp.size() - 300), "файл BMP обрывается: в нем"},
        {"cut top-down bmp", bmp24(5, 3, true).left(54 + 16 * 2), "файл BMP обрывается: в нем 2 строк изображения из 3"},
        {"bmp offset past its end", farOffset, "смещение данных изображения BMP (2147483647 байт) за пределами файла"},
        {"png with data after its end", png + "and more", "после конца изображения PNG (блока IEND) в файле есть лишние данные"},
        {"png of random data", randomData, "данных изображения"},
        {"png a row short", greyPng(5, 3, false, 2 * 6), "данных изображения меньше, чем у изображения 5×3 его заголовка"},
        {"jpeg with garbage in its scan", jpegGarbage, "данные изображения не читаются без ошибок"},
        {"webp", QByteArray("RIFF\x24\0\0\0WEBPVP8 \x18\0\0\0", 20) + QByteArray(24, '\0'), "формат изображения «WebP» не принимается"},
        {"tiff", QByteArray("II*\0\x08\0\0\0", 8) + QByteArray(64, '\0'), "формат изображения «TIFF» не принимается"},
        {"big-endian tiff", QByteArray("MM\0*\0\0\0\x08", 8) + QByteArray(64, '\0'), "формат изображения «TIFF» не принимается"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StoredPicture::Header checked;
        QString problem;
        QImage image;
        EXPECT_EQ(standardErrorOf([&] {
                      checked = StoredPicture::check(c.bytes);
                      image = StoredPicture::read(c.bytes, QSize(), &problem);
                  }),
                  QByteArray());
        if (*c.problem == '\0') {
            EXPECT_TRUE(checked.readable) << checked.problem.toStdString();
            EXPECT_FALSE(image.isNull()) << problem.toStdString();
        } else {
            EXPECT_FALSE(checked.readable);
            EXPECT_TRUE(checked.problem.contains(QString::fromUtf8(c.problem))) << checked.problem.toStdString();
            // A report reading it later refuses it the same way.
            EXPECT_TRUE(image.isNull());
            EXPECT_FALSE(problem.isEmpty());
        }
    }
    // The top-down picture is read the right way up: its first stored row on top.
    const QImage topDown = StoredPicture::read(bmp24(5, 3, true), QSize());
    const QImage bottomUp = StoredPicture::read(bmp24(5, 3, false), QSize());
    EXPECT_EQ(topDown.mirrored(false, true), bottomUp);
}
