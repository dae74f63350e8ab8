/*
 * Builds small Word packages from XML strings and reads them back for tests. Control and paragraph
 * fragments become the body of the document part, minimalPackage adds the parts that make it a
 * package, and writePackage zips them in list order. Caller text is inserted without XML escaping,
 * so it must arrive already escaped. The readers open the archive anew on each call and return an
 * empty result when it cannot be opened.
 */
#include "DocxFixture.h"

#include "docx/DocxXml.h"
#include "docx/DocxZip.h"

#include <QBuffer>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipfileinfo.h>

namespace fixture {

// The header's extern declaration gives this constant external linkage; const alone would keep it
// local to this source.
const char* const WordNs = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

QByteArray documentXml(const QString& body)
{
    // Both values go in through one arg call, so a "%1" inside the body stays as text, where
    // chained calls would replace it.
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
               "<w:document xmlns:w=\"%1\""
               " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\""
               " xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\""
               " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
               " xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
               "<w:body>%2</w:body></w:document>")
        .arg(QLatin1String(WordNs), body)
        .toUtf8();
}

QByteArray relationshipsXml(const QString& relationships)
{
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
               "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">%1"
               "</Relationships>")
        .arg(relationships)
        .toUtf8();
}

// Only rels and xml have default types here, so a package with an image part needs a Default or
// Override element for it in extra.
QByteArray contentTypesXml(const QString& extra)
{
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
               "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
               "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
               "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
               "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
               "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>%1</Types>")
        .arg(extra)
        .toUtf8();
}

// The target names the same part as the Override in contentTypesXml and the entry in
// minimalPackage; the three have to change together.
QByteArray packageRelationshipsXml()
{
    return QByteArrayLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
        "relationships/officeDocument\" Target=\"word/document.xml\"/></Relationships>");
}

Parts minimalPackage(const QString& body, const QString& relationships)
{
    // Zip entry names have no leading slash, unlike the PartName in the content types. The
    // relationships of word/document.xml must sit in a _rels folder beside it, under its name plus
    // .rels.
    return {{QStringLiteral("[Content_Types].xml"), contentTypesXml()},
            {QStringLiteral("_rels/.rels"), packageRelationshipsXml()},
            {QStringLiteral("word/document.xml"), documentXml(body)},
            {QStringLiteral("word/_rels/document.xml.rels"), relationshipsXml(relationships)}};
}

// When an entry fails, the QuaZip destructor closes the archive, so an incomplete package can
// remain at the path.
bool writePackage(const QString& path, const Parts& parts)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdCreate))
        return false;
    for (const auto& part : parts)
        if (!DocxZip::writeEntry(zip, part.first, part.second, true))
            return false;
    zip.close();
    // Asked after closing, because close writes the central directory and can itself fail.
    return zip.getZipError() == 0;
}

QStringList entryNames(const QString& path)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdUnzip))
        return {};
    QStringList names;
    // goToFirstFile returns false for an archive without entries, so the list then stays empty.
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile())
        names << zip.getCurrentFileName();
    return names;
}

// An archive that cannot be opened and a part without bytes both come back as empty bytes.
QByteArray readPart(const QString& path, const QString& part)
{
    QuaZip zip(path);
    QByteArray bytes;
    if (zip.open(QuaZip::mdUnzip))
        DocxZip::readEntry(zip, part, bytes);
    return bytes;
}

// The outcome of parsing is not passed on, so a caller has to look at the document element to know
// whether there is content.
QDomDocument readXml(const QString& path, const QString& part)
{
    QDomDocument doc;
    DocxXml::parse(readPart(path, part), doc);
    return doc;
}

// Walks the entries in the same order as entryNames, so equal indices in the two lists mean the
// same entry.
QList<int> entryMethods(const QString& path)
{
    QuaZip zip(path);
    QList<int> methods;
    if (!zip.open(QuaZip::mdUnzip))
        return methods;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        QuaZipFileInfo64 info;
        zip.getCurrentFileInfo(&info);
        methods << info.method;
    }
    return methods;
}

// The content is bare runs, so the control belongs inside a paragraph. Runs {"a", "b"} give two
// w:r elements, which lets a test split one placeholder over several runs.
QString textControl(const QString& tag, const QStringList& runs, const QString& alias)
{
    QString inner;
    for (const QString& r : runs)
        inner += QStringLiteral("<w:r><w:rPr><w:rStyle w:val=\"PlaceholderText\"/></w:rPr><w:t>%1</w:t></w:r>").arg(r);
    const QString aliasXml = alias.isEmpty() ? QString() : QStringLiteral("<w:alias w:val=\"%1\"/>").arg(alias);
    // A null tag leaves out the w:tag element, while an empty one writes it with an empty value;
    // an empty alias is left out either way.
    const QString tagXml = tag.isNull() ? QString() : QStringLiteral("<w:tag w:val=\"%1\"/>").arg(tag);
    return QStringLiteral("<w:sdt><w:sdtPr>%1%2<w:text/></w:sdtPr><w:sdtContent>%3</w:sdtContent></w:sdt>")
        .arg(aliasXml, tagXml, inner);
}

// Holds a whole paragraph, so it goes directly into the body. The relationship id must match one
// given to imageRelationship. The extent is in EMU, 914,400 to the inch: 952,500 / 9,525 = 100
// pixels at 96 dpi.
QString pictureControl(const QString& tag, const QString& relationshipId, int docPrId)
{
    return QStringLiteral(
               "<w:sdt><w:sdtPr><w:tag w:val=\"%1\"/><w:picture/></w:sdtPr><w:sdtContent><w:p><w:r>"
               "<w:drawing><wp:inline><wp:extent cx=\"952500\" cy=\"952500\"/><wp:docPr id=\"%3\" name=\"P\"/>"
               "<a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
               "<pic:pic><pic:blipFill><a:blip r:embed=\"%2\"/></pic:blipFill></pic:pic>"
               "</a:graphicData></a:graphic></wp:inline></w:drawing></w:r></w:p></w:sdtContent></w:sdt>")
        .arg(tag, relationshipId)
        .arg(docPrId);
}

// Without a w:text or w:picture element the control counts as rich text. Its content is a
// paragraph, so it stands beside paragraphs, not inside one.
QString richControl(const QString& tag, const QString& text)
{
    return QStringLiteral("<w:sdt><w:sdtPr><w:tag w:val=\"%1\"/></w:sdtPr><w:sdtContent><w:p><w:r><w:t>%2</w:t>"
                          "</w:r></w:p></w:sdtContent></w:sdt>")
        .arg(tag, text);
}

QString paragraph(const QString& inner)
{
    return QStringLiteral("<w:p>%1</w:p>").arg(inner);
}

// The target is relative to the folder of the document part: "media/a.png" means word/media/a.png.
QString imageRelationship(const QString& id, const QString& target)
{
    return QStringLiteral("<Relationship Id=\"%1\" Type=\"%2\" Target=\"%3\"/>")
        .arg(id, QLatin1String(DocxXml::ImageRelationshipType), target);
}

QByteArray pngBytes(int width, int height, Qt::GlobalColor color)
{
    QImage image(width, height, QImage::Format_RGB32);
    // A new QImage has uninitialised pixels, so the fill is what makes the bytes repeatable.
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QString writeImage(const QString& path, int width, int height, const char* format)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::blue);
    // The format argument decides the encoding, not the suffix of the path, so the two may differ.
    image.save(path, format);
    return path;
}

// Gives one entry for each w:t, so a text split over two runs comes back as two strings.
QStringList texts(const QDomElement& root)
{
    QStringList out;
    for (const QDomElement& t : DocxXml::descendants(root, QStringLiteral("w:t")))
        out << t.text();
    return out;
}

} // namespace fixture
