/*
 * Builds small word-processing packages in a temporary directory, passes them to
 * DocxMerger::merge, and reopens the result to check its XML, relationships, part names and
 * content types. The free helpers produce XML fragments and read results back; the fixture class
 * combines the fragments into two packages whose relationship and drawing ids overlap on purpose,
 * so a reference that was not renumbered shows up as a wrong value. The first input of a merge
 * acts as the base and keeps its ids, while later inputs are appended and renumbered. The last
 * test needs no files and checks the content type lookup alone.
 */
#include "DocxFixture.h"

#include "docx/DocxMerger.h"
#include "docx/DocxXml.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace fixture;

namespace {

// Ends with a slash because relationship() puts the bare type name straight after it.
const QString Rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// Values go in unescaped, so a target must already be valid inside an XML attribute; an ampersand
// in a link would have to be passed as an entity. An empty mode leaves out TargetMode altogether.
QString relationship(const QString& id, const QString& type, const QString& target, const QString& mode = QString())
{
    return QStringLiteral("<Relationship Id=\"%1\" Type=\"%2%3\" Target=\"%4\"%5/>")
        .arg(id, Rel, type, target, mode.isEmpty() ? QString() : " TargetMode=\"" + mode + "\"");
}

// The markers stand out of order in the text, but arg() fills the lowest number first, so the id
// lands in r:embed and docPr in wp:docPr. The wp, a, pic and r prefixes are not declared here; the
// enclosing root must do that, as headerXml() does.
QString inlinePicture(const QString& id, int docPr)
{
    return QStringLiteral("<w:r><w:drawing><wp:inline><wp:docPr id=\"%2\" name=\"p\"/><a:graphic><a:graphicData>"
                          "<pic:pic><pic:blipFill><a:blip r:embed=\"%1\"/></pic:blipFill></pic:pic></a:graphicData>"
                          "</a:graphic></wp:inline></w:drawing></w:r>")
        .arg(id)
        .arg(docPr);
}

QString headerXml(const QString& inner)
{
    return QStringLiteral("<w:hdr xmlns:w=\"%1\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\""
                          " xmlns:wp=\"wp\" xmlns:a=\"a\" xmlns:pic=\"pic\">%2</w:hdr>")
        .arg(QLatin1String(WordNs), inner);
}

// Looks at direct children only, in document order and with their prefixes, so a w:sectPr inside a
// paragraph is not listed.
QStringList childNames(const QDomElement& e)
{
    QStringList names;
    for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
        names << c.nodeName();
    return names;
}

// A repeated Id would leave just the last element in the map. Asking for an absent id with value()
// gives a null element whose attributes read as empty, so such a comparison fails without
// crashing.
QMap<QString, QDomElement> relationshipsById(const QString& file, const QString& part)
{
    QMap<QString, QDomElement> out;
    for (const QDomElement& r : DocxXml::descendants(readXml(file, part).documentElement(), "Relationship"))
        out.insert(r.attribute("Id"), r);
    return out;
}

// GoogleTest constructs a new fixture object for each test, so tests get separate directories and
// can reuse file names. The directory is removed with the object.
class DocxMergerTest : public ::testing::Test
{
protected:
    QString path(const QString& name) const { return dir.filePath(name); }

    // The base: relationship ids up to lastId, one picture, section properties S.
    QString makeBase(int lastId = 12, const QString& name = "base.docx")
    {
        QString rels = relationship("rId1", "styles", "styles.xml");
        rels += relationship(QStringLiteral("rId%1").arg(lastId), "image", "media/b.png");
        // The picture refers to the relationship numbered lastId, so raising lastId moves the
        // highest id in use without leaving a dangling reference.
        const QString body = paragraph("<w:r><w:t>base</w:t></w:r>") + paragraph(inlinePicture(QStringLiteral("rId%1").arg(lastId), 1))
            + "<w:sectPr><w:pgSz w:w=\"111\"/></w:sectPr>";
        Parts parts = minimalPackage(body, rels);
        parts << qMakePair(QString("word/media/b.png"), pngBytes(2, 2)) << qMakePair(QString("word/styles.xml"), QByteArray("<w:styles/>"));
        // EXPECT is required here: ASSERT macros return without a value, which does not compile in
        // a function that returns a QString.
        EXPECT_TRUE(writePackage(path(name), parts));
        return path(name);
    }

    QString makeSecond(const QString& name = "second.docx")
    {
        // These ids start at rId1 again and collide with the base, where rId1 is the styles part.
        // The five types cover what gets carried over (image, header, external link) and what does
        // not (styles, chart).
        QString rels = relationship("rId1", "image", "media/image1.jpeg") + relationship("rId2", "header", "header1.xml")
            + relationship("rId3", "hyperlink", "https://example.org/a?b=1", "External")
            + relationship("rId4", "styles", "styles.xml") + relationship("rId5", "chart", "charts/chart1.xml");
        const QString body = paragraph("<w:r><w:t>second</w:t></w:r>") + paragraph(inlinePicture("rId1", 1))
            + paragraph("<w:hyperlink r:id=\"rId3\"><w:r><w:t>link</w:t></w:r></w:hyperlink>")
            + paragraph("<w:r><c:chart xmlns:c=\"c\" r:id=\"rId5\"/></w:r>")
            + paragraph("<w:r><w14:x xmlns:w14=\"w14\"/></w:r>")
            + "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rId2\"/><w:pgSz w:w=\"222\"/></w:sectPr>";
        Parts parts = minimalPackage(body, rels);
        // Index 2 is the main document part, so this depends on the order in which
        // minimalPackage() lists its parts. The declaration is added to the root because the body
        // uses a w14 element and the merged root has to take the declaration over.
        parts[2].second.replace("<w:document ", "<w:document xmlns:w14=\"http://schemas.microsoft.com/office/word/2010/wordml\" ");
        // The header has a relationships part of its own, with a picture and an external link, so
        // the merger must follow references one level below the document.
        parts << qMakePair(QString("word/media/image1.jpeg"), QByteArray("jpegbytes"))
              << qMakePair(QString("word/header1.xml"), headerXml(paragraph(inlinePicture("rIdLogo", 3))).toUtf8())
              << qMakePair(QString("word/_rels/header1.xml.rels"),
                           relationshipsXml(relationship("rIdLogo", "image", "media/logo.png") +
                                            relationship("rIdWeb", "hyperlink", "https://example.org", "External")))
              << qMakePair(QString("word/media/logo.png"), pngBytes(3, 3))
              << qMakePair(QString("word/styles.xml"), QByteArray("<w:styles/>"))
              << qMakePair(QString("word/charts/chart1.xml"), QByteArray("<c:chartSpace xmlns:c=\"c\"/>"));
        EXPECT_TRUE(writePackage(path(name), parts));
        return path(name);
    }

    QTemporaryDir dir;
};

TEST_F(DocxMergerTest, AppendsBodiesWithSectionsPagesAndRemappedRelationships)
{
    const QString out = path("merged.docx");
    ASSERT_TRUE(DocxMerger::merge({makeBase(), makeSecond()}, out, false));

    const QDomDocument doc = readXml(out, "word/document.xml");
    const QDomElement body = doc.documentElement().firstChildElement("w:body");
    // Eight paragraphs are two from the base, one that holds the base's section properties, and
    // five from the second body. The w:sectPr left at the end belongs to the second file.
    EXPECT_EQ(childNames(body), (QStringList{"w:p", "w:p", "w:p", "w:p", "w:p", "w:p", "w:p", "w:p", "w:sectPr"}));
    const QList<QDomElement> paragraphs = DocxXml::descendants(body, "w:p");
    // Base content, its section closed in a paragraph whose break starts the
    // second body on a new page: no page break beside it, which would leave a
    // blank page.
    EXPECT_EQ(texts(paragraphs[0]), QStringList{"base"});
    EXPECT_EQ(DocxXml::firstDescendant(paragraphs[2], "w:pgSz").attribute("w:w"), "111");
    EXPECT_EQ(paragraphs[2].firstChildElement("w:pPr").firstChildElement("w:sectPr").isNull(), false);
    EXPECT_TRUE(DocxXml::descendants(body, "w:br").isEmpty());
    EXPECT_EQ(texts(paragraphs[3]), QStringList{"second"});
    const QDomElement finalSect = body.lastChildElement();
    EXPECT_EQ(DocxXml::firstDescendant(finalSect, "w:pgSz").attribute("w:w"), "222");

    // Relationships: numbering from 1000, picture, header with its logo, hyperlink.
    const auto rels = relationshipsById(out, "word/_rels/document.xml.rels");
    EXPECT_EQ(rels.value("rId1000").attribute("Target"), "media/image_merged_1000.jpeg");
    EXPECT_EQ(rels.value("rId1001").attribute("Target"), "header_merged_1001.xml");
    EXPECT_EQ(rels.value("rId1002").attribute("Target"), "https://example.org/a?b=1");
    EXPECT_EQ(rels.value("rId1002").attribute("TargetMode"), "External");
    EXPECT_FALSE(rels.contains("rId1003")); // styles and charts of the body are not carried over
    QStringList embeds;
    for (const QDomElement& b : DocxXml::descendants(body, "a:blip"))
        embeds << b.attribute("r:embed");
    // Without remapping, the second picture would still say rId1, which in the merged package
    // means the styles part.
    EXPECT_EQ(embeds, (QStringList{"rId12", "rId1000"}));
    EXPECT_EQ(DocxXml::firstDescendant(body, "w:hyperlink").attribute("r:id"), "rId1002");
    EXPECT_EQ(DocxXml::firstDescendant(finalSect, "w:headerReference").attribute("r:id"), "rId1001");
    // The chart relationship is dropped, so there is no new id to map to and the reference keeps
    // its old text.
    EXPECT_EQ(DocxXml::firstDescendant(body, "c:chart").attribute("r:id"), "rId5");
    EXPECT_EQ(doc.documentElement().attribute("xmlns:w14"), "http://schemas.microsoft.com/office/word/2010/wordml");

    // The header's logo is a part of its own, addressed from the word folder.
    const QStringList names = entryNames(out);
    EXPECT_TRUE(names.contains("word/media/image_merged_1000.jpeg"));
    EXPECT_TRUE(names.contains("word/header_merged_1001.xml"));
    EXPECT_TRUE(names.contains("word/media/image_merged_1002.png"));
    EXPECT_FALSE(names.contains("word/charts/chart1.xml"));
    // A ZIP archive can hold two entries of the same name; a set smaller than the list would
    // reveal one.
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), names.size());
    const auto headerRels = relationshipsById(out, "word/_rels/header_merged_1001.xml.rels");
    // Relationship ids are local to their part, so rIdLogo stays and only its target changes. File
    // numbers run separately from relationship ids: the link took rId1002 but needs no file, so
    // 1002 is free for the logo's name.
    EXPECT_EQ(headerRels.value("rIdLogo").attribute("Target"), "media/image_merged_1002.png");
    EXPECT_EQ(headerRels.value("rIdWeb").attribute("Target"), "https://example.org");
    EXPECT_EQ(readPart(out, "word/media/image_merged_1000.jpeg"), QByteArray("jpegbytes"));

    // Drawing ids: the base keeps its own, appended ones count from 10000.
    QStringList ids;
    for (const QDomElement& e : DocxXml::descendants(body, "wp:docPr"))
        ids << e.attribute("id");
    // The header's drawing takes 10000 and the body's 10001, so this expectation also fixes the
    // order: referenced parts are numbered before the body.
    EXPECT_EQ(ids, (QStringList{"1", "10001"}));
    EXPECT_EQ(DocxXml::firstDescendant(readXml(out, "word/header_merged_1001.xml").documentElement(), "wp:docPr").attribute("id"),
              "10000");

    // Content types: the header override and Defaults for png and jpeg.
    QStringList types;
    for (const QDomElement& e : DocxXml::descendants(readXml(out, "[Content_Types].xml").documentElement(), "Default"))
        types << e.attribute("Extension") + "=" + e.attribute("ContentType");
    EXPECT_TRUE(types.contains("png=image/png"));
    EXPECT_TRUE(types.contains("jpeg=image/jpeg"));
    bool headerOverride = false;
    // PartName starts with a slash, unlike the entry names in the archive.
    for (const QDomElement& e : DocxXml::descendants(readXml(out, "[Content_Types].xml").documentElement(), "Override"))
        headerOverride = headerOverride
            || (e.attribute("PartName") == "/word/header_merged_1001.xml"
                && e.attribute("ContentType") == "application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml");
    EXPECT_TRUE(headerOverride);
    for (int method : entryMethods(out))
        EXPECT_EQ(method, 8);
    EXPECT_EQ(readPart(out, "word/styles.xml"), QByteArray("<w:styles/>"));
}

TEST_F(DocxMergerTest, RelationshipNumberingFollowsTheBase)
{
    // New ids start at 1000 or just after the base's highest, whichever is greater: 12 gives
    // rId1000, 1500 gives rId1501. The file name stays at 1000 in both cases because it depends on
    // names, not ids.
    const struct { int last; const char* first; } cases[] = {{12, "rId1000"}, {1500, "rId1501"}};
    for (const auto& c : cases) {
        const QString out = path(QStringLiteral("m%1.docx").arg(c.last));
        ASSERT_TRUE(DocxMerger::merge({makeBase(c.last), makeSecond()}, out, false));
        EXPECT_EQ(relationshipsById(out, "word/_rels/document.xml.rels").value(c.first).attribute("Target"),
                  "media/image_merged_1000.jpeg");
    }
}

TEST_F(DocxMergerTest, SkipsUnreadableInputsAndMergesMergedFilesWithoutNameClashes)
{
    QFile junk(path("junk.docx"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a zip");
    // Closing flushes the bytes to disk before merge() reads the file by name.
    junk.close();
    Parts broken = minimalPackage(QString());
    // The archive itself is valid here and only the document XML is cut short, a later failure
    // than that of the junk file.
    broken[2].second = "<w:document";
    ASSERT_TRUE(writePackage(path("broken.docx"), broken));

    const QString out = path("m.docx");
    ASSERT_TRUE(DocxMerger::merge({makeBase(), junk.fileName(), path("broken.docx")}, out, false));
    const QDomElement body = readXml(out, "word/document.xml").documentElement().firstChildElement("w:body");
    // The broken file adds only the paragraph closing the section.
    EXPECT_EQ(childNames(body), (QStringList{"w:p", "w:p", "w:p"}));

    const QString first = path("first.docx");
    ASSERT_TRUE(DocxMerger::merge({makeBase(), makeSecond()}, first, false));
    const QString again = path("again.docx");
    // The base now already contains merged names. The new picture gets 1001 although
    // header_merged_1001.xml exists, since only the full name has to be unique.
    ASSERT_TRUE(DocxMerger::merge({first, makeSecond("third.docx")}, again, false));
    const QStringList names = entryNames(again);
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), names.size());
    EXPECT_TRUE(names.contains("word/media/image_merged_1000.jpeg"));
    EXPECT_TRUE(names.contains("word/media/image_merged_1001.jpeg"));
    QSet<QString> ids;
    for (const QDomElement& e : DocxXml::descendants(readXml(again, "word/document.xml").documentElement(), "wp:docPr"))
        ids.insert(e.attribute("id"));
    // The body holds three pictures, one from each source file, so a repeated drawing id would
    // shrink the set to two.
    EXPECT_EQ(ids.size(), 3);
}

TEST_F(DocxMergerTest, OutputRulesAndFailuresKeepExistingFiles)
{
    const QString base = makeBase();
    EXPECT_FALSE(DocxMerger::merge({}, path("none.docx"), true));

    // One input: a byte copy.
    ASSERT_TRUE(DocxMerger::merge({base}, path("copy.docx"), false));
    QFile a(base), b(path("copy.docx"));
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), b.readAll());

    // An existing output without overwrite stays untouched.
    QFile existing(path("existing.docx"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("keep me");
    existing.close();
    EXPECT_FALSE(DocxMerger::merge({base, makeSecond()}, existing.fileName(), false));
    // A base that is not a package fails with overwrite, and the old file stays.
    EXPECT_FALSE(DocxMerger::merge({path("junk-missing.docx"), makeSecond()}, existing.fileName(), true));
    Parts noBody = minimalPackage(QString());
    // Removes the main document part, leaving a readable package with nothing to append to.
    noBody.removeAt(2);
    ASSERT_TRUE(writePackage(path("nobody.docx"), noBody));
    EXPECT_FALSE(DocxMerger::merge({path("nobody.docx"), makeSecond()}, existing.fileName(), true));
    ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
    // One check covers the three refused merges above, as all of them named this file as output.
    EXPECT_EQ(existing.readAll(), QByteArray("keep me"));
    existing.close();
    EXPECT_FALSE(DocxMerger::merge({base, makeSecond()}, path("no/such/dir/out.docx"), true));

    // Merging into the base itself replaces it only once the result is complete.
    ASSERT_TRUE(DocxMerger::merge({base, makeSecond()}, base, true));
    // The base is both input and output, so its text appears here only if it was read before being
    // replaced.
    EXPECT_EQ(texts(readXml(base, "word/document.xml").documentElement()), (QStringList{"base", "second", "link"}));
    // Looks for dot files left beside the output, including any from the failed merges earlier in
    // this test. QDir::Hidden is needed because entryList() skips hidden files by default.
    const QStringList leftovers = QDir(dir.path()).entryList(QStringList{".*"}, QDir::Files | QDir::Hidden);
    EXPECT_TRUE(leftovers.isEmpty()) << leftovers.join(',').toStdString();
}

TEST(DocxMergerContentTypes, ByRelationshipTypeThenSuffix)
{
    // A known relationship type decides before the suffix does: a.xml gives five different results
    // by type and falls back to application/xml for x/other. Suffixes are case-sensitive, so a.PNG
    // yields an empty string, as does the unlisted gif.
    const struct { const char* type; const char* path; const char* expected; } cases[] = {
        {"x/header", "a.xml", "application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml"},
        {"x/footer", "a.xml", "application/vnd.openxmlformats-officedocument.wordprocessingml.footer+xml"},
        {"x/drawing", "a.xml", "application/vnd.openxmlformats-officedocument.drawing+xml"},
        {"x/chart", "a.xml", "application/vnd.openxmlformats-officedocument.drawingml.chart+xml"},
        {"x/theme", "a.xml", "application/vnd.openxmlformats-officedocument.theme+xml"},
        {"x/image", "a.png", "image/png"},
        {"x/image", "a.jpg", "image/jpeg"},
        {"x/image", "a.jpeg", "image/jpeg"},
        {"x/image", "a.emf", "image/x-emf"},
        {"x/image", "a.wmf", "image/x-wmf"},
        {"x/other", "a.xml", "application/xml"},
        {"x/image", "a.PNG", ""},
        {"x/image", "a.gif", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DocxMerger::contentTypeForPart(c.type, c.path), QString(c.expected)) << c.path;
}

} // namespace
