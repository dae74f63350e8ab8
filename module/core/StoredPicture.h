#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

// Pictures kept in the database (inspection photographs, a well's photograph,
// layout scheme and geology column) in the raster formats they are taken in:
// PNG, JPEG and BMP. Any other format (an SVG above all, which may name
// files of the disk of whoever shows it) is refused unread. A picture is read from its header first, so a
// small file holding an enormous picture costs nothing until it is decoded,
// and it is decoded at the size it is shown, never whole.
namespace StoredPicture {

// The most pixels a picture taken in or drawn may have: a 50-megapixel camera
// frame fits, and decoded whole it takes 200 MB.
constexpr qint64 PixelLimit = 50'000'000;

// True for the formats pictures are kept in ("png", "jpeg", "bmp").
bool isPictureFormat(const QByteArray& format);

struct Header
{
    bool readable = false;  // Qt knows the format and the header gives a size
    QSize size;
    QByteArray format;      // "png", "jpeg", ...
    QString problem;        // why it is not readable or too large, in the user's words; empty when fine
};

// The picture's format and size from its header, the pixels not decoded.
// problem says when the bytes are no picture Qt reads, a picture of another
// format than isPictureFormat accepts, or one of more than PixelLimit pixels.
Header readHeader(const QByteArray& bytes);

// The header read, and the picture's data checked whole as a picture is
// taken in (an exchange file's photograph, a file chosen): a PNG's image data
// and nothing after its end, a BMP's rows, a JPEG's coded data decoded small.
// problem says what is damaged; a format not kept is named ("WebP", "TIFF").
Header check(const QByteArray& bytes);

// The picture decoded at most `bound` large, its proportions kept (a smaller
// picture keeps its own size); an empty bound means its own size. A null
// image when it cannot be decoded or is too large, problem (when given) then
// saying why.
QImage read(const QByteArray& bytes, const QSize& bound, QString* problem = nullptr);
// The same for a file a user chose.
QImage readFile(const QString& path, const QSize& bound, QString* problem = nullptr);

// The size the picture takes inside `box`, its proportions kept: as large as
// fits, never larger than the picture itself when upscale is false.
QSize fitted(const QSize& picture, const QSize& box, bool upscale = true);

} // namespace StoredPicture
