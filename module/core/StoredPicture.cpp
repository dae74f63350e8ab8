#include "core/StoredPicture.h"

#include "core/PictureData.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QStringList>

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

// The name of a picture format Qt may not read here, told by its first bytes.
QString formatNamedByItsBytes(QIODevice* device)
{
    const QByteArray head = device->peek(32);
    if (head.startsWith("RIFF") && head.mid(8, 4) == "WEBP")
        return QStringLiteral("WebP");
    if (head.startsWith("II*") || head.startsWith(QByteArray("MM\0*", 4)))
        return QStringLiteral("TIFF");
    if (head.startsWith("GIF8"))
        return QStringLiteral("GIF");
    if (head.mid(4, 4) == "ftyp" && (head.mid(8, 4) == "heic" || head.mid(8, 4) == "heix" || head.mid(8, 4) == "mif1"))
        return QStringLiteral("HEIC");
    if (head.mid(4, 4) == "ftyp" && head.mid(8, 4) == "avif")
        return QStringLiteral("AVIF");
    const QByteArray text = head.trimmed().toLower();
    if (text.startsWith("<svg") || text.startsWith("<?xml"))
        return QStringLiteral("SVG");
    return QString();
}

QString refusedFormatText(const QString& name)
{
    return QStringLiteral("формат изображения «%1» не принимается: изображения хранятся в форматах JPEG, PNG и BMP")
        .arg(name);
}

// The messages an image decoder prints while it decodes on this thread, kept
// instead of printed: a decoder that meets damaged data complains on the
// program's output in its own English and may still give a picture.
thread_local QStringList* t_decoderMessages = nullptr;
QtMessageHandler g_outerHandler = nullptr;

void keepDecoderMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (t_decoderMessages && type != QtDebugMsg && type != QtInfoMsg) {
        t_decoderMessages->append(message);
        return;
    }
    if (g_outerHandler)
        g_outerHandler(type, context, message);
}

class DecoderMessages
{
public:
    DecoderMessages()
    {
        m_outer = qInstallMessageHandler(keepDecoderMessage);
        if (m_outer != keepDecoderMessage)
            g_outerHandler = m_outer;
        m_kept = t_decoderMessages;
        t_decoderMessages = &texts;
    }
    ~DecoderMessages()
    {
        t_decoderMessages = m_kept;
        if (m_outer != keepDecoderMessage)
            qInstallMessageHandler(m_outer);
    }
    DecoderMessages(const DecoderMessages&) = delete;
    DecoderMessages& operator=(const DecoderMessages&) = delete;

    QStringList texts;

private:
    QtMessageHandler m_outer = nullptr;
    QStringList* m_kept = nullptr;
};

const QString kDecoderFault = QStringLiteral("данные изображения не читаются без ошибок");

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
        const QString named = formatNamedByItsBytes(device);
        header.problem = refusedFormatText(named.isEmpty() ? QString::fromLatin1(header.format) : named);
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
    if (header.format.isEmpty()) {
        const QString named = formatNamedByItsBytes(device);
        header.problem = named.isEmpty() ? QStringLiteral("формат изображения не распознан") : refusedFormatText(named);
        return header;
    }
    {
        const DecoderMessages quiet;
        header.size = reader.size();
    }
    // Qt gives a BMP stored top-down (a valid one) a negative height.
    if (header.format == "bmp" && header.size.height() < 0)
        header.size.setHeight(-header.size.height());
    if (!header.size.isValid() || header.size.isEmpty()) {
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
    QImage image;
    QStringList complaints;
    {
        const DecoderMessages kept;
        image = reader.read();
        complaints = kept.texts;
    }
    if (image.isNull() || !complaints.isEmpty()) {
        if (problem)
            *problem = damagedText(image.isNull() && complaints.isEmpty() ? reader.errorString() : kDecoderFault);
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

Header check(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    Header header = headerOf(&buffer);
    if (!header.readable)
        return header;
    buffer.seek(0);
    QString fault = pictureDataFault(&buffer, header.format, PictureCheck::Data);
    // A JPEG's coded data is only known whole by decoding it; a small decode
    // reads all of it.
    if (fault.isEmpty() && (header.format == "jpeg" || header.format == "jpg")) {
        buffer.seek(0);
        QImageReader reader(&buffer, header.format);
        reader.setScaledSize(fitted(header.size, QSize(64, 64), false));
        const DecoderMessages kept;
        if (reader.read().isNull() || !kept.texts.isEmpty())
            fault = kDecoderFault;
    }
    if (!fault.isEmpty()) {
        header.readable = false;
        header.problem = damagedText(fault);
    }
    return header;
}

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
