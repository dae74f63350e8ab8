/*
 * Opens a DOCX template, takes values for its content controls and writes a filled copy. Opening
 * reads the document part into a DOM, indexes the controls by key and collects the relationships
 * and pictures, while the source archive stays open. Setting a value or adding an image mostly
 * records it in maps; the DOM takes text and pictures during saving. Saving names the new picture
 * parts, points the picture controls at them, rebuilds the relationships and content types, then
 * copies the source archive entry by entry with those parts replaced. A failed opening returns the
 * object to its closed state but keeps the error text.
 */
#include "docx/DocxTemplate.h"

#include "core/StoredPicture.h"
#include "core/WholeFile.h"

#include "docx/DocxPackageCheck.h"
#include "docx/DocxXml.h"
#include "docx/DocxZip.h"

#include <QBuffer>
#include <QDebug>

#include <quazip/quazip.h>

namespace {

// The package walk compares entry names with these constants to decide which parts to replace, so
// they must match the archive's spelling exactly.
const QString DocumentPart = QStringLiteral("word/document.xml");
const QString RelationshipsPart = QStringLiteral("word/_rels/document.xml.rels");
const QString ContentTypesPart = QStringLiteral("[Content_Types].xml");

// The kind is read from a marker child of the control's properties. A control with neither marker,
// such as a rich text one, or with no properties at all is OtherControl, and no value is ever
// written into it.
ContentControlKind kindOf(const QDomElement& sdtPr)
{
    if (!sdtPr.firstChildElement(QStringLiteral("w:text")).isNull())
        return TextControl;
    if (!sdtPr.firstChildElement(QStringLiteral("w:picture")).isNull())
        return PictureControl;
    return OtherControl;
}

// A control given a value no longer shows its placeholder: Word would still
// draw the value in the placeholder style and treat it as placeholder text.
void clearShowingPlaceholder(const QDomElement& sdt)
{
    QDomElement sdtPr = sdt.firstChildElement(QStringLiteral("w:sdtPr"));
    // The search restarts from the first match after each removal, because a removed node no
    // longer has siblings to step to.
    for (QDomElement flag = sdtPr.firstChildElement(QStringLiteral("w:showingPlcHdr")); !flag.isNull();
         flag = sdtPr.firstChildElement(QStringLiteral("w:showingPlcHdr")))
        sdtPr.removeChild(flag);
}

// The run of a text loses the placeholder character style; its other
// properties stay.
void clearPlaceholderStyle(const QDomElement& text)
{
    const QDomElement run = text.parentNode().toElement();
    // A text whose parent is not a run has no run properties to clean.
    if (run.tagName() != QLatin1String("w:r"))
        return;
    QDomElement rPr = run.firstChildElement(QStringLiteral("w:rPr"));
    const QDomElement style = rPr.firstChildElement(QStringLiteral("w:rStyle"));
    if (style.isNull() || style.attribute(QStringLiteral("w:val")) != QLatin1String("PlaceholderText"))
        return;
    rPr.removeChild(style);
    // An rPr that held nothing but the placeholder style would stay behind as an empty element, so
    // it goes too.
    if (!rPr.hasChildNodes())
        rPr.parentNode().removeChild(rPr);
}

// The picture drawn inside its control's frame: as large as fits with its own
// proportions, the frame's size (the template's extent) being the bound, so a
// portrait photograph or a square drawing is never stretched to the frame.
void fitPictureToFrame(const QDomElement& sdt, const QSize& picture)
{
    QDomElement extent = DocxXml::firstDescendant(sdt, QStringLiteral("wp:extent"));
    if (extent.isNull() || picture.isEmpty())
        return;
    // The template's extent is read as the bound before the lines below overwrite it with the
    // fitted size.
    const QSize frame(extent.attribute(QStringLiteral("cx")).toInt(), extent.attribute(QStringLiteral("cy")).toInt());
    if (frame.isEmpty())
        return;
    const QSize fitted = StoredPicture::fitted(picture, frame);
    const QString cx = QString::number(fitted.width());
    const QString cy = QString::number(fitted.height());
    extent.setAttribute(QStringLiteral("cx"), cx);
    extent.setAttribute(QStringLiteral("cy"), cy);
    // The drawing states its size twice, in wp:extent and in the shape's own transform, and the
    // two have to agree. The search starts inside a:xfrm because a:ext is also the name of the
    // extension entries found elsewhere in a drawing.
    QDomElement ext =
        DocxXml::firstDescendant(DocxXml::firstDescendant(sdt, QStringLiteral("a:xfrm")), QStringLiteral("a:ext"));
    if (!ext.isNull()) {
        ext.setAttribute(QStringLiteral("cx"), cx);
        ext.setAttribute(QStringLiteral("cy"), cy);
    }
}

// The text of an element's runs.
QString textOf(const QDomElement& e)
{
    QString text;
    // Runs are joined without a separator, since a word may be split over several of them.
    for (const QDomElement& t : DocxXml::descendants(e, QStringLiteral("w:t")))
        text += t.text();
    return text;
}

// Adds an empty property element to the paragraph unless it is already there, so repeated calls
// change nothing.
void setParagraphFlag(QDomElement paragraph, const QString& flag)
{
    QDomElement pPr = paragraph.firstChildElement(QStringLiteral("w:pPr"));
    if (pPr.isNull()) {
        pPr = paragraph.ownerDocument().createElement(QStringLiteral("w:pPr"));
        // The properties have to be the first child of a paragraph. In an empty paragraph
        // firstChild() is null, and insertBefore() then still puts the new node first.
        paragraph.insertBefore(pPr, paragraph.firstChild());
    }
    // The schema fixes the order of paragraph properties, so the flag is inserted at its place and
    // not appended.
    if (pPr.firstChildElement(flag).isNull())
        DocxXml::insertOrdered(pPr, paragraph.ownerDocument().createElement(flag), DocxXml::paragraphPropertyOrder());
}

// A picture's caption stays on its page: a caption in the picture's own
// paragraph keeps that paragraph whole; a caption paragraph just before it
// (text, no picture) is kept with the next.
void keepCaptionWithPicture(const QDomElement& sdt)
{
    // The picture's paragraph holds the control, or the control holds it.
    QDomNode holder = sdt.parentNode();
    // Climbs to the enclosing paragraph. The result is null when the control stands at block level
    // and has its paragraphs inside it.
    while (!holder.isNull() && holder.nodeName() != QLatin1String("w:p"))
        holder = holder.parentNode();
    if (!holder.isNull() && !textOf(holder.toElement()).trimmed().isEmpty()) {
        setParagraphFlag(holder.toElement(), QStringLiteral("w:keepLines"));
        return;
    }
    // For a block-level control the neighbour to look at is the one before the control itself, not
    // before a paragraph.
    if (holder.isNull())
        holder = sdt;
    // Just the directly preceding element counts; a caption with an empty paragraph between it and
    // the picture is not found.
    const QDomElement caption = holder.previousSiblingElement();
    if (caption.nodeName() == QLatin1String("w:p") && !textOf(caption).trimmed().isEmpty()
        && DocxXml::firstDescendant(caption, QStringLiteral("w:drawing")).isNull())
        setParagraphFlag(caption, QStringLiteral("w:keepNext"));
}

// Encodes the image in memory. The caller has to check ok, because a failed encoding can still
// leave bytes in the result.
QByteArray pngBytes(const QImage& image, bool* ok)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    *ok = image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

DocxTemplate::DocxTemplate() = default;

DocxTemplate::~DocxTemplate()
{
    close();
}

// Ends a failed opening: the message goes to the debug log, while the text for the user must
// already be in m_error, which close() leaves untouched. It returns false so that callers can
// return its result directly.
bool DocxTemplate::fail(const QString& message)
{
    qDebug().noquote() << message;
    close();
    return false;
}

// Reads and parses a part that opening cannot do without; any failure closes the template. The
// path serves the log messages only.
bool DocxTemplate::openPackagePart(const QString& part, const QString& path, QDomDocument& document)
{
    QByteArray bytes;
    QString error;
    if (!DocxZip::readEntry(*m_zip, part, bytes, &error)) {
        // When the reader gives no reason of its own, a general text naming the part takes its
        // place.
        m_error = error.isEmpty() ? QStringLiteral("в нем нет читаемой части %1").arg(part) : error;
        return fail(QStringLiteral("Package has no readable %1: %2").arg(part, path));
    }
    if (!DocxXml::parse(bytes, document, &error)) {
        m_error = part + QStringLiteral(": ") + error;
        return fail(QStringLiteral("Failed to parse %1 of %2: %3").arg(part, path, error));
    }
    return true;
}

bool DocxTemplate::open(const QString& path)
{
    // Drops whatever an earlier opening left, so that controls and pictures of two templates never
    // mix. The error text needs its own clearing because close() keeps it.
    close();
    m_error.clear();
    m_zip = std::make_unique<QuaZip>(path);
    if (path.isEmpty() || !m_zip->open(QuaZip::mdUnzip)) {
        m_error = QStringLiteral("файл не открывается как документ DOCX");
        return fail(QStringLiteral("Failed to open DOCX package: %1").arg(path));
    }
    // The package check comes before any part is read from the archive.
    const QString refused = DocxPackageCheck::refusal(*m_zip);
    if (!refused.isEmpty()) {
        m_error = refused;
        return fail(QStringLiteral("Template package refused: %1").arg(path));
    }
    const QStringList entries = m_zip->getFileNameList();
    // The part names are kept so that pictures added later do not take the name of an existing
    // entry.
    m_part_names = QSet<QString>(entries.begin(), entries.end());

    if (!openPackagePart(DocumentPart, path, m_document))
        return false;

    // Several controls may share a key. m_tag_controls lists them all, while the kind, alias and
    // element maps keep the last one met.
    for (const QDomElement& sdt : DocxXml::descendants(m_document.documentElement(), QStringLiteral("w:sdt"))) {
        const QDomElement sdtPr = sdt.firstChildElement(QStringLiteral("w:sdtPr"));
        const QDomElement content = sdt.firstChildElement(QStringLiteral("w:sdtContent"));
        const QString alias = sdtPr.firstChildElement(QStringLiteral("w:alias")).attribute(QStringLiteral("w:val"));
        const QString tag = DocxXml::controlKey(sdt);
        // Remembers keys of controls that have a title but no tag value.
        if (sdtPr.firstChildElement(QStringLiteral("w:tag")).attribute(QStringLiteral("w:val")).isEmpty() && !alias.isEmpty())
            m_alias_keys.insert(tag);
        const ContentControlKind kind = kindOf(sdtPr);
        if (tag.isEmpty() && kind == PictureControl)
            ++m_untitled_pictures;
        m_tag_kinds[tag] = kind;
        if (kind == TextControl) {
            const QList<QDomElement> texts = DocxXml::descendants(content, QStringLiteral("w:t"));
            // A control without any w:t gets no entry here, which keeps it apart from one whose
            // text is empty.
            if (!texts.isEmpty()) {
                QString value;
                for (const QDomElement& t : texts)
                    value += t.text();
                m_tag_values[tag] = value;
            }
        } else if (kind == PictureControl) {
            // For a picture control the recorded value is the relationship id of the template's
            // own picture, not a file path.
            const QDomElement blip = DocxXml::firstDescendant(content, QStringLiteral("a:blip"));
            if (!blip.isNull())
                m_tag_values[tag] = blip.attribute(QStringLiteral("r:embed"));
        }
        m_tag_aliases[tag] = alias;
        m_tag_elements[tag] = sdt;
        m_tag_controls[tag].append(sdt);
    }
    if (m_tag_kinds.isEmpty())
        qDebug().noquote() << QStringLiteral("Template has no content controls: %1").arg(path);

    QDomDocument rels;
    if (!openPackagePart(RelationshipsPart, path, rels))
        return false;
    // Must come before the targets are turned into part names: an external picture address with
    // "word/" put before it would name no entry, and the error would speak of a missing picture
    // instead of an outside link.
    if (!linksStayInside(entries))
        return fail(QStringLiteral("Template links to a file outside it: %1").arg(path));
    for (const QDomElement& r : DocxXml::descendants(rels.documentElement(), QStringLiteral("Relationship"))) {
        const QString id = r.attribute(QStringLiteral("Id"));
        // Ids of every type are collected, not just those of pictures, because a new id must
        // differ from all of them.
        m_relationship_ids.insert(id);
        if (r.attribute(QStringLiteral("Type")) != QLatin1String(DocxXml::ImageRelationshipType))
            continue;
        // Targets are relative to the folder of the document part: "media/image1.png" becomes
        // "word/media/image1.png", the name used in the archive.
        const QString part = QStringLiteral("word/") + r.attribute(QStringLiteral("Target"));
        m_rels_targets[id] = part;
        m_rels_ids[part] = id;
    }
    // Counts distinct picture parts, so a template with three of them starts numbering at 4. This
    // is a starting point only; the name makers below still test for clashes.
    m_auto_counter = m_rels_ids.size() + 1;

    QByteArray bytes;
    for (auto it = m_rels_targets.cbegin(); it != m_rels_targets.cend(); ++it) {
        // A picture that the relationships name but the archive cannot deliver fails the opening.
        if (!DocxZip::readEntry(*m_zip, it.value(), bytes, &m_error)) {
            if (m_error.isEmpty())
                m_error = QStringLiteral("картинки %1 нет в файле шаблона").arg(it.value());
            return fail(QStringLiteral("Failed to open image file: %1").arg(it.value()));
        }
        // Read as any picture from outside: a cut one gives a null image
        // without its decoder's complaint on the output.
        m_rels_image[it.key()] = StoredPicture::read(bytes, QSize());
    }
    // Set last, since the public calls use this flag to refuse work on a template that is not
    // fully read.
    m_opened = true;
    return true;
}

// Goes through the relationship parts of the whole package, not just the document's, because
// headers, footers and settings have their own. One that cannot be read or parsed also counts as a
// refusal. Sets m_error when it returns false.
bool DocxTemplate::linksStayInside(const QStringList& entries)
{
    for (const QString& name : entries) {
        if (!name.endsWith(QLatin1String(".rels")))
            continue;
        QByteArray bytes;
        QDomDocument rels;
        if (!DocxZip::readEntry(*m_zip, name, bytes, &m_error) || !DocxXml::parse(bytes, rels, &m_error)) {
            if (m_error.isEmpty())
                m_error = QStringLiteral("часть %1 не читается").arg(name);
            return false;
        }
        // The type is compared by its ending, so a hyperlink is recognised whichever namespace its
        // full type name uses.
        for (const QDomElement& r : DocxXml::descendants(rels.documentElement(), QStringLiteral("Relationship"))) {
            // A hyperlink only shows its address; any other link to an outside
            // file (a picture, a sub-document, an attached template) is read
            // by the program that opens the report, from the reader's computer.
            if (r.attribute(QStringLiteral("TargetMode")) != QLatin1String("External")
                || r.attribute(QStringLiteral("Type")).endsWith(QLatin1String("/hyperlink")))
                continue;
            m_error = QStringLiteral("часть %1 ссылается на внешний файл %2 — шаблон должен содержать свои картинки и "
                                     "документы в себе, внешние ссылки не допускаются")
                          .arg(name, r.attribute(QStringLiteral("Target")));
            return false;
        }
    }
    return true;
}

QStringList DocxTemplate::tags() const
{
    return m_opened ? m_tag_kinds.keys() : QStringList();
}

// An unknown tag gives OtherControl, the same answer as a control that is neither text nor
// picture; tags() tells the two apart.
ContentControlKind DocxTemplate::kind(const QString& tag) const
{
    return m_tag_kinds.value(tag, OtherControl);
}

// Records a value for the next save. For a picture control the value is a file path, read at once,
// so the file is not needed later; if it cannot be read, a picture set earlier stays.
bool DocxTemplate::setValue(const QString& tag, const QString& value)
{
    if (!m_opened || !m_tag_kinds.contains(tag))
        return false;
    switch (m_tag_kinds.value(tag)) {
    case PictureControl: {
        // Read as stored pictures are: turned by the camera's header, bounded in size.
        QString problem;
        const QImage image = StoredPicture::readFile(value, QSize(), &problem);
        if (image.isNull()) {
            qDebug().noquote() << "Failed to load image: " + value + " (" + problem + ")";
            return false;
        }
        // The same map holds the template's pictures under their relationship ids and the newly
        // set ones under their tags.
        m_rels_image[tag] = image;
        return true;
    }
    case TextControl:
        m_tag_values[tag] = value;
        // Tells a value given by the caller from the text read out of the template. An empty
        // string counts as given, so it clears the control.
        m_set_tags.insert(tag);
        return true;
    default:
        return true;
    }
}

// Reserves a relationship id and a part name for the image and returns the id, or an empty string
// for a null image or a closed template. The picture is not placed in the document here; a drawing
// has to refer to the returned id.
QString DocxTemplate::addImage(const QImage& image)
{
    if (!m_opened || image.isNull())
        return QString();
    // The id comes first and advances the counter, so from a counter of 4 the pair is rId_auto_4
    // and image_auto_5.png, if both are free.
    const QString id = nextAutoRelId();
    const QString path = nextAutoMediaPath(QStringLiteral("png"));
    m_auto_images[id] = image;
    m_auto_paths[id] = path;
    m_auto_path_set.insert(path);
    return id;
}

QString DocxTemplate::nextAutoRelId()
{
    QString id;
    do {
        id = QStringLiteral("rId_auto_%1").arg(m_auto_counter++);
    } while (m_rels_targets.contains(id) || m_auto_paths.contains(id) || m_relationship_ids.contains(id));
    return id;
}

QString DocxTemplate::nextAutoMediaPath(const QString& extension)
{
    // Works on a copy of the counter: skipping taken file names does not advance the id numbering.
    int n = m_auto_counter;
    QString path;
    do {
        path = QStringLiteral("word/media/image_auto_%1.%2").arg(n++).arg(extension);
    } while (m_rels_ids.contains(path) || m_auto_path_set.contains(path) || m_part_names.contains(path));
    return path;
}

// Writes a recorded value into the DOM for all controls with this key. Returns true when at least
// one of them had a text to write into.
bool DocxTemplate::applyText(const QString& tag)
{
    if (!m_opened || !m_tag_kinds.contains(tag) || m_tag_kinds.value(tag) != TextControl)
        return false;
    // A control given no value keeps its content as the template has it.
    if (!m_set_tags.contains(tag))
        return false;
    bool applied = false;
    for (const QDomElement& sdt : m_tag_controls.value(tag)) {
        // A value spread over several runs is written whole into the first
        // "w:t"; the others are emptied so that no old text trails it.
        QList<QDomElement> texts = DocxXml::descendants(sdt, QStringLiteral("w:t"));
        if (texts.isEmpty())
            continue;
        DocxXml::setRunText(texts[0], m_tag_values.value(tag));
        // The spare texts are emptied but left in place, so their runs and formatting remain.
        for (int i = 1; i < texts.size(); ++i)
            while (texts[i].hasChildNodes())
                texts[i].removeChild(texts[i].firstChild());
        for (const QDomElement& t : texts)
            clearPlaceholderStyle(t);
        clearShowingPlaceholder(sdt);
        applied = true;
    }
    return applied;
}

// Points picture controls at their new relationships. It has to run before the document is
// serialised, and the template's old pictures stay in the package because their relationships are
// not removed.
void DocxTemplate::updateImageEmbeds(const QMap<QString, QString>& idByTag)
{
    for (auto it = idByTag.cbegin(); it != idByTag.cend(); ++it) {
        for (const QDomElement& sdt : m_tag_controls.value(it.key())) {
            QDomElement blip = DocxXml::firstDescendant(sdt, QStringLiteral("a:blip"));
            if (blip.isNull()) {
                qDebug() << "Warning: a:blip element not found for tag" << it.key();
                continue;
            }
            blip.setAttribute(QStringLiteral("r:embed"), it.value());
            fitPictureToFrame(sdt, m_rels_image.value(it.key()).size());
            keepCaptionWithPicture(sdt);
            clearShowingPlaceholder(sdt);
        }
    }
}

// The counterpart of openPackagePart() for saving: a failure is logged and returned, but the
// template stays open.
bool DocxTemplate::readXmlPart(const QString& part, const QString& name, QDomDocument& document)
{
    QByteArray bytes;
    if (!DocxZip::readEntry(*m_zip, part, bytes)) {
        qDebug().noquote() << QStringLiteral("Failed to open %1").arg(name);
        return false;
    }
    if (!DocxXml::parse(bytes, document)) {
        qDebug().noquote() << QStringLiteral("Failed to parse %1").arg(name);
        return false;
    }
    return true;
}

// Starts again from the archive's copy on every save, so relationships added by an earlier save do
// not pile up. Both maps must have the same keys.
bool DocxTemplate::buildRelationships(const QMap<QString, QString>& partByKey,
                                      const QMap<QString, QString>& idByKey)
{
    QDomDocument rels;
    if (!readXmlPart(RelationshipsPart, QStringLiteral("relationships file"), rels))
        return false;
    QDomElement root = rels.documentElement();
    for (auto it = partByKey.cbegin(); it != partByKey.cend(); ++it) {
        QDomElement r = rels.createElement(QStringLiteral("Relationship"));
        r.setAttribute(QStringLiteral("Id"), idByKey.value(it.key()));
        r.setAttribute(QStringLiteral("Type"), QLatin1String(DocxXml::ImageRelationshipType));
        // Drops the leading "word/" (5 characters), because targets are relative to the document's
        // folder: "word/media/a.png" becomes "media/a.png".
        r.setAttribute(QStringLiteral("Target"), it.value().mid(5));
        root.appendChild(r);
    }
    m_rels_xml = DocxXml::toText(rels);
    return true;
}

bool DocxTemplate::updateContentTypes()
{
    QDomDocument types;
    if (!readXmlPart(ContentTypesPart, QStringLiteral("[Content_Types].xml"), types))
        return false;
    QDomElement root = types.documentElement();
    addDefaultContentType(root, QStringLiteral("png"), QStringLiteral("image/png"));
    addDefaultContentType(root, QStringLiteral("jpg"), QStringLiteral("image/jpeg"));
    addDefaultContentType(root, QStringLiteral("jpeg"), QStringLiteral("image/jpeg"));
    m_content_types_xml = DocxXml::toText(types);
    return true;
}

// Declares the type of a file extension once. A declaration the template already has is kept,
// since a package may hold only one default per extension.
void DocxTemplate::addDefaultContentType(QDomElement& root, const QString& extension,
                                         const QString& contentType)
{
    for (QDomElement d = root.firstChildElement(QStringLiteral("Default")); !d.isNull();
         d = d.nextSiblingElement(QStringLiteral("Default")))
        if (d.attribute(QStringLiteral("Extension")) == extension)
            return;
    QDomElement d = root.ownerDocument().createElement(QStringLiteral("Default"));
    d.setAttribute(QStringLiteral("Extension"), extension);
    d.setAttribute(QStringLiteral("ContentType"), contentType);
    root.appendChild(d);
}

// Fills the template and writes the result to outputPath. The order matters: names are chosen
// first, then the controls and relationships take them, and the package is written from both. The
// reason is left untouched when no error text is known, as for a template that is not open.
bool DocxTemplate::save(const QString& outputPath, QString* reason)
{
    if (!m_opened)
        return false;

    QMap<QString, QString> idByTag;
    QMap<QString, QString> partByKey;
    QMap<QString, QString> idByKey;
    // New names are checked against the template's entries, the names reserved by addImage() and
    // those handed out in the loop below.
    QSet<QString> usedPaths = m_part_names;
    for (const QString& p : m_auto_paths)
        usedPaths.insert(p);
    QSet<QString> usedIds = m_relationship_ids;
    for (auto it = m_auto_paths.cbegin(); it != m_auto_paths.cend(); ++it)
        usedIds.insert(it.key());

    int pictureCounter = 0;
    for (auto it = m_tag_kinds.cbegin(); it != m_tag_kinds.cend(); ++it) {
        const QString& tag = it.key();
        // A picture control that was given no picture keeps the template's.
        if (it.value() != PictureControl || !m_rels_image.contains(tag))
            continue;
        // Tags may hold any character; part names and ids take a safe form.
        const QString token = DocxXml::safeToken(tag);
        QString path;
        // The file counter runs on across tags while the id counter restarts for each. With tokens
        // photo and logo, the parts are tag_image_photo_0.png and tag_image_logo_1.png, the ids
        // rId_tag_photo_0 and rId_tag_logo_0. Tags that share a token are told apart by these
        // numbers.
        do {
            path = QStringLiteral("word/media/%1")
                       .arg(QStringLiteral("tag_image_%1_%2.png").arg(token).arg(pictureCounter++));
        } while (usedPaths.contains(path));
        usedPaths.insert(path);
        QString id;
        for (int i = 0;; ++i) {
            id = QStringLiteral("rId_tag_%1_%2").arg(token).arg(i);
            if (!m_rels_targets.contains(id) && !usedIds.contains(id))
                break;
        }
        usedIds.insert(id);
        idByTag[tag] = id;
        partByKey[tag] = path;
        idByKey[tag] = id;
    }
    for (auto it = m_auto_paths.cbegin(); it != m_auto_paths.cend(); ++it) {
        partByKey[it.key()] = it.value();
        // Images from addImage() are keyed by the id already given to the caller, so it must not
        // be renamed here.
        idByKey[it.key()] = it.key();
    }

    updateImageEmbeds(idByTag);
    if (!buildRelationships(partByKey, idByKey))
        return false;
    // With the text cleared, the package walk copies the template's own content types part.
    if (!updateContentTypes())
        m_content_types_xml.clear();

    // The package is made in memory and written as one whole file, so the
    // reason of a failed write is the system's own and a document that was
    // there stays as it was.
    QBuffer package;
    // Cleared so that a reason reported below belongs to this save and not to an earlier failure.
    m_error.clear();
    if (!writePackage(package, partByKey)) {
        if (reason && !m_error.isEmpty())
            *reason = m_error;
        return false;
    }
    return wholefile::write(outputPath, package.data(), reason);
}

bool DocxTemplate::writePackage(QBuffer& package, const QMap<QString, QString>& partByKey)
{
    QuaZip out(&package);
    if (!out.open(QuaZip::mdCreate))
        return false;
    bool ok = true;
    // The archive itself holds the position of this walk, so work done on an entry must not leave
    // another entry current.
    for (bool more = m_zip->goToFirstFile(); more && ok; more = m_zip->goToNextFile()) {
        const QString name = m_zip->getCurrentFileName();
        QByteArray bytes;
        if (name == DocumentPart) {
            // Goes over the values read from the template as well; applyText() passes over
            // pictures and texts that were not set. It must not add to m_tag_values while this
            // loop is running.
            for (auto it = m_tag_values.cbegin(); it != m_tag_values.cend(); ++it)
                applyText(it.key());
            DocxXml::numberDrawingIds(m_document.documentElement());
            // The document, the largest part by far, goes to the package
            // as it is written.
            ok = DocxZip::writeEntry(
                out, name, [&](const std::function<void(const QByteArray&)>& write) { DocxXml::serialiseTo(m_document, write); },
                true);
            // The entry is already written, so the common write below is skipped; the loop
            // condition picks up a failure.
            continue;
        } else if (name == RelationshipsPart) {
            bytes = m_rels_xml.toUtf8();
        } else if (name == ContentTypesPart && !m_content_types_xml.isEmpty()) {
            bytes = m_content_types_xml.toUtf8();
        } else {
            // A part not read whole (too large) fails the whole report.
            ok = DocxZip::readEntry(*m_zip, name, bytes, &m_error);
        }
        // After a failed read nothing is written, so no empty entry takes the part's place.
        ok = ok && DocxZip::writeEntry(out, name, bytes, true);
    }
    for (auto it = partByKey.cbegin(); it != partByKey.cend() && ok; ++it) {
        const QString& key = it.key();
        // Tells the two sources of new pictures apart: those set by tag are in m_rels_image, those
        // from addImage() in m_auto_images.
        const bool isTag = m_rels_image.contains(key);
        const QImage image = isTag ? m_rels_image.value(key) : m_auto_images.value(key);
        bool encoded = false;
        const QByteArray bytes = pngBytes(image, &encoded);
        if (!encoded || !DocxZip::writeEntry(out, it.value(), bytes, true)) {
            qDebug() << (isTag ? "Failed to save image for tag" : "Failed to save image for rId") << key;
            ok = false;
        }
    }
    // Closing writes the archive's directory, so the error code is meaningful only after it; a
    // failure there also makes the package invalid.
    out.close();
    return ok && out.getZipError() == ZIP_OK;
}

// Returns to the state before opening and may be called repeatedly. m_error is left alone on
// purpose, because fail() closes the template after the error text is set.
void DocxTemplate::close()
{
    m_document.clear();
    if (m_zip) {
        if (m_zip->isOpen())
            m_zip->close();
        m_zip.reset();
    }
    m_tag_kinds.clear();
    m_tag_aliases.clear();
    m_alias_keys.clear();
    m_untitled_pictures = 0;
    m_tag_values.clear();
    m_tag_elements.clear();
    m_tag_controls.clear();
    m_rels_targets.clear();
    m_rels_ids.clear();
    m_rels_image.clear();
    m_auto_images.clear();
    m_auto_paths.clear();
    m_auto_path_set.clear();
    m_part_names.clear();
    m_relationship_ids.clear();
    m_set_tags.clear();
    m_opened = false;
}
