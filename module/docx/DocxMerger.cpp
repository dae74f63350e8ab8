/*
 * Merges several DOCX packages by taking the first as the base and appending the bodies of the
 * others to it. The base's entries are copied straight into a zip held in memory, except the main
 * document, its relationships and the content types, which stay as DOM trees while further inputs
 * change them. For each further input the relationships are carried over first, copying the parts
 * they lead to under new names, and the resulting map of old to new ids is then applied to the
 * body elements as they are imported. Name and drawing counters are shared across the whole merge,
 * while id and path maps belong to one input. The three trees are written last, and the output
 * file is replaced after the zip has closed without error.
 */
#include "docx/DocxMerger.h"

#include "core/WholeFile.h"

#include "docx/DocxXml.h"
#include "docx/DocxZip.h"

#include <QBuffer>
#include <QDebug>
#include <QDir>
#include <QDomNamedNodeMap>
#include <QFileInfo>

#include <quazip/quazip.h>

#include <utility>

namespace {

const QString DocumentPart = QStringLiteral("word/document.xml");
const QString RelationshipsPart = QStringLiteral("word/_rels/document.xml.rels");
const QString ContentTypesPart = QStringLiteral("[Content_Types].xml");
const QString RelationshipTag = QStringLiteral("Relationship");

struct Kind
{
    // Compared with the end of the relationship's Type URI, so the namespace before it does not
    // matter. The leading slash makes it match the whole last segment.
    const char* typeEnd;
    // Prefix and folder go to newPartName(), which expects the folder to end with a slash. The
    // body kinds must stay under "word/", since appendDocument() makes their targets relative to
    // that folder.
    const char* prefix;
    const char* folder;
};

// Relationships of a further document's body that the merge carries over.
const Kind BodyKinds[] = {
    {"/image", "image_merged_", "word/media/"},
    {"/header", "header_merged_", "word/"},
    {"/footer", "footer_merged_", "word/"},
    {"/drawing", "drawing_merged_", "word/drawings/"},
};

// Relationships of a copied part.
const Kind PartKinds[] = {
    {"/image", "image_merged_", "word/media/"},
    {"/drawing", "drawing_merged_", "word/drawings/"},
    {"/chart", "chart_merged_", "word/charts/"},
    {"/theme", "theme_merged_", "word/theme/"},
};

// Without a trailing slash; empty for a part at the package root.
QString folderOf(const QString& path)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash);
}

QString fileNameOf(const QString& path)
{
    // With no slash lastIndexOf() gives -1, so mid(0) returns the whole path.
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// The package convention for a part's own relationships: "word/header1.xml" has them in
// "word/_rels/header1.xml.rels", and a part at the root has them in "_rels/".
QString relationshipsPathOf(const QString& part)
{
    const QString folder = folderOf(part);
    return (folder.isEmpty() ? QString() : folder + QLatin1Char('/')) + QStringLiteral("_rels/")
        + fileNameOf(part) + QStringLiteral(".rels");
}

// A relationship target as a part path: relative to the source's folder, or
// absolute from the package root; "." and ".." resolved.
QString resolveTarget(const QString& folder, const QString& target)
{
    // From the folder "word", "media/a.png" becomes "word/media/a.png" and "../custom/b.xml"
    // becomes "custom/b.xml".
    QString path = target.startsWith(QLatin1Char('/')) ? target : folder + QLatin1Char('/') + target;
    path = QDir::cleanPath(path);
    // Zip entry names have no leading slash, and a target that climbs above the package root would
    // still begin with "../" after cleaning. Both are stripped until a plain entry name is left.
    while (path.startsWith(QLatin1Char('/')) || path.startsWith(QLatin1String("../")))
        path = path.mid(path.indexOf(QLatin1Char('/')) + 1);
    return path;
}

// Looks at the root as well as its descendants, because body children are passed in one at a time
// and may themselves be the element sought. Each element's attribute is looked up once, so a new
// id that happens to equal another old id is not mapped a second time. Ids absent from the map
// stay as they are.
void remapAttribute(const QDomElement& root, const QString& element, const QString& attribute,
                    const QMap<QString, QString>& idMap)
{
    QList<QDomElement> found = DocxXml::descendants(root, element);
    if (root.nodeName() == element)
        found.prepend(root);
    for (QDomElement e : found) {
        const QString id = e.attribute(attribute);
        if (idMap.contains(id))
            e.setAttribute(attribute, idMap.value(id));
    }
}

// These pairs are the places where a body's relationship ids are rewritten. An element that refers
// to a relationship in another way has to be added here for its id to follow the carried-over
// relationship.
void remapIds(const QDomElement& root, const QMap<QString, QString>& idMap)
{
    remapAttribute(root, QStringLiteral("a:blip"), QStringLiteral("r:embed"), idMap);
    remapAttribute(root, QStringLiteral("w:headerReference"), QStringLiteral("r:id"), idMap);
    remapAttribute(root, QStringLiteral("w:footerReference"), QStringLiteral("r:id"), idMap);
    remapAttribute(root, QStringLiteral("w:hyperlink"), QStringLiteral("r:id"), idMap);
}

// Namespace declarations of an appended document that the base lacks; the
// copied elements keep their prefixes.
void adoptNamespaces(QDomElement& mainRoot, const QDomElement& otherRoot)
{
    const QDomNamedNodeMap attributes = otherRoot.attributes();
    for (int i = 0; i < attributes.count(); ++i) {
        const QDomAttr a = attributes.item(i).toAttr();
        // A prefix the base already declares keeps the base's value.
        if (a.name().startsWith(QLatin1String("xmlns:")) && !mainRoot.hasAttribute(a.name()))
            mainRoot.setAttribute(a.name(), a.value());
    }
}

// Looks at direct children only: a w:sectPr inside a paragraph's w:pPr, which ends an earlier
// section, is not found.
QDomElement lastChildNamed(const QDomElement& parent, const QString& name)
{
    return parent.lastChildElement(name);
}

bool endsWithAny(const QString& type, const char* end)
{
    return type.endsWith(QLatin1String(end));
}

} // namespace

// For "word/media/", "image_merged_" and "png" with the counter at 1000 this gives
// "word/media/image_merged_1000.png" and leaves the counter at 1001. The counter starts afresh
// with each merge, so a base that is itself a merge result may hold that name already; the loop
// then moves on to 1001. The name is reserved at once, before the part is written.
QString DocxMerger::newPartName(State& state, const QString& folder, const QString& prefix, const QString& suffix)
{
    QString path;
    do {
        path = folder + QStringLiteral("%1%2.%3").arg(prefix).arg(state.nameCounter++).arg(suffix);
    } while (state.names.contains(path));
    state.names.insert(path);
    return path;
}

// An empty result tells copyPart() to declare nothing.
QString DocxMerger::contentTypeForPart(const QString& type, const QString& path)
{
    // By the relationship's type first, then by the part's extension.
    static const std::pair<const char*, const char*> byType[] = {
        {"/header", "application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml"},
        {"/footer", "application/vnd.openxmlformats-officedocument.wordprocessingml.footer+xml"},
        {"/drawing", "application/vnd.openxmlformats-officedocument.drawing+xml"},
        {"/chart", "application/vnd.openxmlformats-officedocument.drawingml.chart+xml"},
        {"/theme", "application/vnd.openxmlformats-officedocument.theme+xml"}};
    static const std::pair<const char*, const char*> byExtension[] = {
        {".png", "image/png"}, {".jpeg", "image/jpeg"}, {".jpg", "image/jpeg"},
        {".emf", "image/x-emf"}, {".wmf", "image/x-wmf"}, {".xml", "application/xml"}};
    // The type has to come first: a header's path ends in ".xml", and the extension alone would
    // give it the generic XML type.
    for (const auto& [suffix, contentType] : byType)
        if (type.endsWith(QLatin1String(suffix)))
            return QLatin1String(contentType);
    for (const auto& [suffix, contentType] : byExtension)
        if (path.endsWith(QLatin1String(suffix)))
            return QLatin1String(contentType);
    return QString();
}

// Gives new ids to the drawing properties below the element, not to the element itself. The
// counter belongs to the caller and runs on, so bodies and copied parts that share it get distinct
// ids. A null element has no children, so nothing happens.
void DocxMerger::renumberDrawingIds(const QDomElement& element, int& drawingIdCounter)
{
    QList<QDomElement> stack;
    // Children are pushed last to first and taken from the end, so elements are visited in
    // document order. The explicit stack keeps deeply nested content from using up the call stack.
    for (QDomElement c = element.lastChildElement(); !c.isNull(); c = c.previousSiblingElement())
        stack.append(c);
    while (!stack.isEmpty()) {
        QDomElement e = stack.takeLast();
        if (e.nodeName().endsWith(QLatin1String(":docPr")))
            e.setAttribute(QStringLiteral("id"), QString::number(drawingIdCounter++));
        for (QDomElement c = e.lastChildElement(); !c.isNull(); c = c.previousSiblingElement())
            stack.append(c);
    }
}

// Copies one part and, by calling itself, the parts its relationships lead to. The caller chooses
// newPath, normally with newPartName(), and passes the same copiedParts for everything taken from
// one source package.
void DocxMerger::copyPart(QuaZip& source, QuaZip& output, const QString& sourcePath, const QString& newPath,
                          State& state, const QString& type, QMap<QString, QString>& copiedParts)
{
    if (copiedParts.contains(sourcePath))
        return;
    // Recorded before the relationships are followed: two parts that refer to each other would
    // otherwise recurse without end.
    copiedParts.insert(sourcePath, newPath);
    state.names.insert(newPath);

    QByteArray bytes;
    if (!DocxZip::readEntry(source, sourcePath, bytes)) {
        qDebug() << "DocxMerger: Failed to open source part" << sourcePath;
        return;
    }
    // XML parts are parsed because their drawing ids have to be renumbered along with the bodies'.
    // One that does not parse is written with its bytes as read.
    if (sourcePath.endsWith(QLatin1String(".xml"))) {
        QDomDocument part;
        QString error;
        if (DocxXml::parse(bytes, part, &error)) {
            renumberDrawingIds(part.documentElement(), state.drawingIdCounter);
            bytes = DocxXml::serialise(part);
        } else {
            qDebug() << "DocxMerger: Failed to parse XML part" << sourcePath << error;
        }
    }
    if (!DocxZip::writeEntry(output, newPath, bytes, true))
        qDebug() << "DocxMerger: Failed to write part" << newPath;

    const QString contentType = contentTypeForPart(type, newPath);
    QDomElement typesRoot = state.contentTypes.documentElement();
    if (!contentType.isEmpty()) {
        // Images are declared once per extension with a Default. Other parts get an Override of
        // their own, since headers, charts and themes share the extension "xml" but differ in
        // content type. Part names in an Override start from the package root, hence the slash.
        if (!contentType.startsWith(QLatin1String("image/"))) {
            QDomElement o = state.contentTypes.createElement(QStringLiteral("Override"));
            o.setAttribute(QStringLiteral("PartName"), QLatin1Char('/') + newPath);
            o.setAttribute(QStringLiteral("ContentType"), contentType);
            typesRoot.appendChild(o);
        } else {
            const QString extension = QFileInfo(newPath).suffix().toLower();
            bool present = false;
            // The comparison ignores case, as the package format does for extensions; a second
            // Default for the same extension would make the content types invalid.
            for (QDomElement d = typesRoot.firstChildElement(QStringLiteral("Default")); !d.isNull();
                 d = d.nextSiblingElement(QStringLiteral("Default")))
                present = present || d.attribute(QStringLiteral("Extension")).toLower() == extension;
            if (!present) {
                QDomElement d = state.contentTypes.createElement(QStringLiteral("Default"));
                d.setAttribute(QStringLiteral("Extension"), extension);
                d.setAttribute(QStringLiteral("ContentType"), contentType);
                typesRoot.appendChild(d);
            }
        }
    }

    QByteArray relsBytes;
    // A part without relationships of its own is complete here.
    if (!DocxZip::readEntry(source, relationshipsPathOf(sourcePath), relsBytes))
        return;
    QDomDocument rels;
    if (!DocxXml::parse(relsBytes, rels))
        return;
    const QString sourceFolder = folderOf(sourcePath);
    const QString newFolder = folderOf(newPath);
    // The ids in the copied relationships stay the same and only their targets change, so
    // references inside the part's XML hold without being remapped.
    for (QDomElement r : DocxXml::descendants(rels.documentElement(), RelationshipTag)) {
        if (r.attribute(QStringLiteral("TargetMode")) == QLatin1String("External"))
            continue;
        const QString relType = r.attribute(QStringLiteral("Type"));
        const QString target = resolveTarget(sourceFolder, r.attribute(QStringLiteral("Target")));
        // Used for relationship types not in PartKinds: an embedded workbook would become
        // something like "word/part_merged_1003.xlsx".
        QString prefix = QStringLiteral("part_merged_");
        QString folder = QStringLiteral("word/");
        for (const Kind& k : PartKinds)
            if (endsWithAny(relType, k.typeEnd)) {
                prefix = QLatin1String(k.prefix);
                folder = QLatin1String(k.folder);
                break;
            }
        // A part reached by several relationships is copied once, and the later ones point to that
        // copy.
        QString copy = copiedParts.value(target);
        if (copy.isEmpty()) {
            copy = newPartName(state, folder, prefix, QFileInfo(target).suffix());
            copyPart(source, output, target, copy, state, relType, copiedParts);
        }
        // Targets are relative to the folder of the part that owns them. With the copies
        // "word/charts/chart_merged_1001.xml" and "word/media/image_merged_1002.png" the target
        // becomes "../media/image_merged_1002.png". The added slashes give both paths the same
        // root to be measured from.
        r.setAttribute(QStringLiteral("Target"), QDir(QLatin1Char('/') + newFolder).relativeFilePath(QLatin1Char('/') + copy));
    }
    // Written also when every relationship is external, so none dangles.
    const QString relsPath = relationshipsPathOf(newPath);
    state.names.insert(relsPath);
    if (!DocxZip::writeEntry(output, relsPath, DocxXml::serialise(rels), true))
        qDebug() << "DocxMerger: Failed to write part" << relsPath;
}

namespace {

// The base's two trees that further documents are appended to, kept in memory until merge() writes
// them.
struct Main
{
    QDomDocument document;
    QDomDocument relationships;
    // The next free number for an "rId" id. merge() raises it above the base's own ids before
    // anything is appended.
    int nextRelationship = 1000;
};

// Appends one input to the base. Its relationships come before its body, because the body's ids
// can be rewritten only once idMap is complete. An input that cannot be opened adds nothing.
void appendDocument(const QString& input, QuaZip& output, Main& main, DocxMerger::State& state)
{
    QuaZip source(input);
    if (!source.open(QuaZip::mdUnzip))
        return;
    // Both maps are local to this input: the same id or path in another package means something
    // else.
    QMap<QString, QString> idMap;
    QMap<QString, QString> copiedParts;
    QDomElement mainRels = main.relationships.documentElement();

    QByteArray bytes;
    QDomDocument rels;
    if (DocxZip::readEntry(source, RelationshipsPart, bytes))
        DocxXml::parse(bytes, rels);
    for (const QDomElement& r : DocxXml::descendants(rels.documentElement(), RelationshipTag)) {
        const QString type = r.attribute(QStringLiteral("Type"));
        const QString target = r.attribute(QStringLiteral("Target"));
        const Kind* kind = nullptr;
        for (const Kind& k : BodyKinds)
            if (type.endsWith(QLatin1String(k.typeEnd)))
                kind = &k;
        const bool hyperlink = type.endsWith(QLatin1String("/hyperlink"));
        // Other relationships, such as styles, numbering or settings, are not carried over; the
        // appended body relies on what the base has for them.
        if (!kind && !hyperlink)
            continue;
        // A fresh id is needed because inputs commonly use the same ones: an "rId5" here may
        // become "rId1000", while the base's "rId5" keeps its meaning.
        const QString newId = QStringLiteral("rId%1").arg(main.nextRelationship++);
        idMap.insert(r.attribute(QStringLiteral("Id")), newId);
        QDomElement added = main.relationships.createElement(RelationshipTag);
        added.setAttribute(QStringLiteral("Id"), newId);
        added.setAttribute(QStringLiteral("Type"), type);
        const bool external = r.attribute(QStringLiteral("TargetMode")) == QLatin1String("External");
        if (hyperlink || external) {
            // Links outside the package keep their target.
            added.setAttribute(QStringLiteral("Target"), target);
            if (r.hasAttribute(QStringLiteral("TargetMode")))
                added.setAttribute(QStringLiteral("TargetMode"), r.attribute(QStringLiteral("TargetMode")));
        } else {
            // Targets in the main document's relationships are relative to "word", the folder of
            // the document part.
            const QString sourcePath = resolveTarget(QStringLiteral("word"), target);
            const QString fresh = DocxMerger::newPartName(state, QLatin1String(kind->folder),
                                                          QLatin1String(kind->prefix), QFileInfo(sourcePath).suffix());
            QString copy = copiedParts.value(sourcePath);
            if (copy.isEmpty()) {
                copy = fresh;
                DocxMerger::copyPart(source, output, sourcePath, copy, state, type, copiedParts);
            }
            // Drops the five characters of "word/", as the target is again relative to the
            // document's folder: "word/media/image_merged_1000.png" becomes
            // "media/image_merged_1000.png".
            added.setAttribute(QStringLiteral("Target"), copy.startsWith(QLatin1String("word/")) ? copy.mid(5) : copy);
        }
        mainRels.appendChild(added);
    }

    QDomElement mainRoot = main.document.documentElement();
    QDomElement mainBody = mainRoot.firstChildElement(QStringLiteral("w:body"));
    QDomDocument other;
    QDomElement otherBody;
    if (DocxZip::readEntry(source, DocumentPart, bytes) && DocxXml::parse(bytes, other)) {
        otherBody = other.documentElement().firstChildElement(QStringLiteral("w:body"));
        DocxMerger::renumberDrawingIds(otherBody, state.drawingIdCounter);
        adoptNamespaces(mainRoot, other.documentElement());
    }

    // The base's last section ends in a paragraph of its own; its break
    // starts the next part on a new page. A page break beside it would leave
    // a blank page between the parts.
    const QDomElement sectPr = lastChildNamed(mainBody, QStringLiteral("w:sectPr"));
    // This is the base's section on the first call and the previously appended input's on later
    // ones, since its section properties were put last in the body. Without one, the next content
    // follows with no section break.
    if (!sectPr.isNull()) {
        QDomElement p = main.document.createElement(QStringLiteral("w:p"));
        QDomElement pPr = main.document.createElement(QStringLiteral("w:pPr"));
        p.appendChild(pPr);
        // A clone, because appending the original to pPr would move it out of the body, and
        // replaceChild() below needs it still there to mark the place.
        QDomElement section = sectPr.cloneNode(true).toElement();
        QDomElement type = section.firstChildElement(QStringLiteral("w:type"));
        // A section with no w:type needs no change: WordprocessingML takes a missing type as
        // nextPage.
        if (!type.isNull())
            type.setAttribute(QStringLiteral("w:val"), QStringLiteral("nextPage"));
        pPr.appendChild(section);
        mainBody.replaceChild(p, sectPr);
    }
    if (otherBody.isNull())
        return;
    for (QDomElement child = otherBody.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        // Section properties must come last in a body, so they are left for the step after the
        // loop.
        if (child.nodeName() == QLatin1String("w:sectPr"))
            continue;
        // A node belongs to the document that made it, so it has to be imported before it can be
        // appended. The deep copy also leaves the source tree intact for the loop's
        // nextSiblingElement().
        const QDomElement copy = main.document.importNode(child, true).toElement();
        remapIds(copy, idMap);
        mainBody.appendChild(copy);
    }
    const QDomElement otherSect = lastChildNamed(otherBody, QStringLiteral("w:sectPr"));
    if (!otherSect.isNull()) {
        const QDomElement copy = main.document.importNode(otherSect, true).toElement();
        // The section's header and footer references carry relationship ids too.
        remapIds(copy, idMap);
        mainBody.appendChild(copy);
    }
}

// Returns false in every case, so a caller can log and fail in one expression, also after "||". It
// does not fill in merge()'s reason.
bool refuse(const char* message, const QString& path = QString())
{
    if (path.isEmpty())
        qDebug() << message;
    else
        qDebug() << message << path;
    return false;
}

} // namespace

// False for an empty list, an existing output without overwrite, an unusable base or a failed
// write. The caller's reason is passed on only to the wholefile calls, so other failures leave it
// untouched.
bool DocxMerger::merge(const QStringList& inputs, const QString& outputPath, bool overwrite, QString* reason)
{
    if (inputs.isEmpty())
        return false;
    if (QFileInfo::exists(outputPath) && !overwrite)
        return refuse("DocxMerger: Output file already exists and overwrite is false");

    // A single document is copied as it is, without being unpacked or renumbered.
    if (inputs.size() == 1)
        return wholefile::copy(inputs.first(), outputPath, reason)
            || refuse("DocxMerger: Failed to copy first file to", outputPath);

    QuaZip base(inputs.first());
    if (!base.open(QuaZip::mdUnzip))
        return refuse("DocxMerger: Failed to open base document", inputs.first());
    // Merged in memory and written as one whole file: a merged document that
    // was there stays unless the new one is complete.
    QBuffer merged;
    QuaZip output(&merged);
    if (!output.open(QuaZip::mdCreate))
        return refuse("DocxMerger: Failed to create merged file", outputPath);

    Main main;
    State state;
    bool ok = true;
    bool haveDocument = false;
    bool haveRelationships = false;
    bool haveTypes = false;
    for (bool more = base.goToFirstFile(); more && ok; more = base.goToNextFile()) {
        const QString name = base.getCurrentFileName();
        QByteArray bytes;
        ok = DocxZip::readEntry(base, name, bytes);
        if (!ok)
            break;
        // The three parts that appending changes are parsed and held back, since an entry already
        // written to the zip cannot be amended. All others go across unchanged, and their names
        // are reserved against new parts.
        if (name == DocumentPart) {
            haveDocument = DocxXml::parse(bytes, main.document);
        } else if (name == RelationshipsPart) {
            haveRelationships = DocxXml::parse(bytes, main.relationships);
            for (const QDomElement& r : DocxXml::descendants(main.relationships.documentElement(), RelationshipTag)) {
                const QString id = r.attribute(QStringLiteral("Id"));
                bool number = false;
                const int n = id.startsWith(QLatin1String("rId")) ? id.mid(3).toInt(&number) : 0;
                // "rId1200" moves the next number to 1201, while "rId7" leaves it at 1000. Ids of
                // another form, or too large for an int, are passed over, as toInt() reports
                // failure for them.
                if (number && n >= main.nextRelationship)
                    main.nextRelationship = n + 1;
            }
        } else if (name == ContentTypesPart) {
            haveTypes = DocxXml::parse(bytes, state.contentTypes);
        } else {
            state.names.insert(name);
            ok = DocxZip::writeEntry(output, name, bytes, true);
        }
    }
    // A base that is not a readable DOCX package cannot take further bodies.
    ok = ok && haveDocument && haveRelationships && haveTypes
        && !main.document.documentElement().firstChildElement(QStringLiteral("w:body")).isNull();
    if (!ok) {
        output.close();
        return refuse("DocxMerger: Base document is not a readable DOCX package", inputs.first());
    }
    // Reserved although not yet written, so that no copied part can take these names.
    state.names << DocumentPart << RelationshipsPart << ContentTypesPart;

    QDomElement typesRoot = state.contentTypes.documentElement();
    bool png = false;
    for (QDomElement d = typesRoot.firstChildElement(QStringLiteral("Default")); !d.isNull();
         d = d.nextSiblingElement(QStringLiteral("Default")))
        png = png || d.attribute(QStringLiteral("Extension")).compare(QLatin1String("png"), Qt::CaseInsensitive) == 0;
    // Declared whether or not a PNG is copied later; copyPart() then finds the entry and adds no
    // second one.
    if (!png) {
        QDomElement d = state.contentTypes.createElement(QStringLiteral("Default"));
        d.setAttribute(QStringLiteral("Extension"), QStringLiteral("png"));
        d.setAttribute(QStringLiteral("ContentType"), QStringLiteral("image/png"));
        typesRoot.appendChild(d);
    }

    for (int i = 1; i < inputs.size(); ++i)
        appendDocument(inputs[i], output, main, state);

    // Has to wait until the last body is in, so that the base's own drawings and the appended ones
    // are covered together.
    DocxXml::makeDrawingIdsUnique(main.document.documentElement());
    ok = DocxZip::writeEntry(output, DocumentPart, DocxXml::serialise(main.document), true)
        && DocxZip::writeEntry(output, RelationshipsPart, DocxXml::serialise(main.relationships), true)
        && DocxZip::writeEntry(output, ContentTypesPart, DocxXml::serialise(state.contentTypes), true);
    base.close();
    // Closing writes the zip's central directory, so the buffer is a complete package only after
    // this. The error is read afterwards to catch a failure in closing itself.
    output.close();
    if (!ok || output.getZipError() != ZIP_OK)
        return refuse("DocxMerger: Failed to write merged file", outputPath);
    return wholefile::write(outputPath, merged.data(), reason)
        || refuse("DocxMerger: Failed to replace merged file", outputPath);
}
