#include "support/PictureBytes.h"
#include "core/StoredPicture.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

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
