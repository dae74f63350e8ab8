/*
 * Reads a package back through the fixture helpers and collects every broken rule as text, so one
 * call can report several problems. The first pass goes entry by entry, checking content type, XML
 * syntax and, for relationship parts, the targets. The later passes look only at word/document.xml
 * and its relationships. An empty list means that no check failed; a package without entries ends
 * the run at once.
 */
#include "PackageCheck.h"

#include "DocxFixture.h"

#include "docx/DocxXml.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QXmlStreamReader>

namespace {

QString folderOf(const QString& path)
{
    const int slash = path.lastIndexOf('/');
    return slash < 0 ? QString() : path.left(slash);
}

// Chopping five characters removes ".rels". For the package's own _rels/.rels both folder and name
// come out empty, so its targets resolve from the package root.
QString sourceOfRels(const QString& relsPath)
{
    // word/_rels/document.xml.rels -> word/document.xml
    const QString folder = folderOf(folderOf(relsPath));
    const QString name = QFileInfo(relsPath).fileName().chopped(5);
    return folder.isEmpty() ? name : folder + "/" + name;
}

} // namespace

QStringList packageProblems(const QString& path)
{
    QStringList problems;
    const QStringList names = fixture::entryNames(path);
    if (names.isEmpty())
        return {"no entries"};
    const QSet<QString> entries(names.begin(), names.end());
    // The set drops repeated names, so a smaller size means that some name occurs twice.
    if (entries.size() != names.size())
        problems << "duplicate entries";

    QSet<QString> defaults;
    QSet<QString> overrides;
    const QDomDocument types = fixture::readXml(path, "[Content_Types].xml");
    for (const QDomElement& d : DocxXml::descendants(types.documentElement(), "Default"))
        defaults.insert(d.attribute("Extension").toLower());
    for (const QDomElement& o : DocxXml::descendants(types.documentElement(), "Override"))
        overrides.insert(o.attribute("PartName"));
    for (const QString& name : names) {
        if (name == "[Content_Types].xml" || name.endsWith('/'))
            continue;
        // Override part names start with a slash and entry names do not: word/document.xml is
        // looked up as "/word/document.xml", then by its extension "xml". Extensions are
        // lowercased on both sides.
        if (!overrides.contains("/" + name) && !defaults.contains(QFileInfo(name).suffix().toLower()))
            problems << "no content type: " + name;
        if (name.endsWith(".xml") || name.endsWith(".rels")) {
            QXmlStreamReader reader(fixture::readPart(path, name));
            reader.setNamespaceProcessing(true);
            // atEnd() also turns true on an error, so malformed XML ends the loop and is reported
            // below.
            while (!reader.atEnd())
                reader.readNext();
            if (reader.hasError())
                problems << "XML error in " + name + ": " + reader.errorString();
        }
        if (name.endsWith(".rels")) {
            const QString base = folderOf(sourceOfRels(name));
            for (const QDomElement& r : DocxXml::descendants(fixture::readXml(path, name).documentElement(), "Relationship")) {
                if (r.attribute("TargetMode") == "External")
                    continue;
                QString target = r.attribute("Target");
                // Brings the target to the form of the entry names, without a leading slash:
                // "/word/a.xml" becomes "word/a.xml", and "../media/b.png" under base "word"
                // becomes "media/b.png".
                target = target.startsWith('/') ? target.mid(1) : QDir::cleanPath(base.isEmpty() ? target : base + "/" + target);
                if (!entries.contains(target))
                    problems << "missing target " + target + " of " + name;
            }
        }
    }

    QSet<QString> ids;
    for (const QDomElement& r : DocxXml::descendants(fixture::readXml(path, "word/_rels/document.xml.rels").documentElement(), "Relationship"))
        ids.insert(r.attribute("Id"));
    const QDomElement root = fixture::readXml(path, "word/document.xml").documentElement();
    const QList<QPair<QString, QString>> references = {{"a:blip", "r:embed"}, {"w:headerReference", "r:id"},
                                                       {"w:footerReference", "r:id"}, {"w:hyperlink", "r:id"}};
    // An element without the attribute passes, such as a hyperlink that has only an anchor.
    for (const auto& ref : references)
        for (const QDomElement& e : DocxXml::descendants(root, ref.first))
            if (e.hasAttribute(ref.second) && !ids.contains(e.attribute(ref.second)))
                problems << "undefined relationship " + e.attribute(ref.second);
    QSet<QString> drawingIds;
    for (const QDomElement& e : DocxXml::descendants(root, "wp:docPr"))
        if (drawingIds.contains(e.attribute("id")))
            problems << "duplicate docPr id " + e.attribute("id");
        else
            drawingIds.insert(e.attribute("id"));
    const QList<QPair<QString, QString>> firsts = {{"w:tc", "w:tcPr"}, {"w:p", "w:pPr"}, {"w:r", "w:rPr"}};
    for (const auto& f : firsts)
        for (const QDomElement& parent : DocxXml::descendants(root, f.first)) {
            // A parent without properties is fine. QDomElement's comparison is by node identity,
            // so the properties must be the very first child element.
            const QDomElement props = parent.firstChildElement(f.second);
            if (!props.isNull() && parent.firstChildElement() != props)
                problems << f.second + " not first in " + f.first;
        }
    const QDomElement body = root.firstChildElement("w:body");
    // Only a direct child of the body counts; section properties inside a paragraph's w:pPr are
    // not looked at.
    const QDomElement sect = body.firstChildElement("w:sectPr");
    if (!sect.isNull() && body.lastChildElement() != sect)
        problems << "w:sectPr not last in the body";
    return problems;
}
