/*
 * Exercises a template through its whole life: a package is written to a temporary folder, opened,
 * given values by tag, saved, and the parts of the result are read back and compared. Values can
 * be set only while a template is open, and they reach the disk only with save. The base fixture
 * supplies the folder and the package builder; a derived one builds controls with the placeholder
 * markup that Word writes. Later tests cover image parts and their names, failing saves, packages
 * that must not open, and randomly damaged ones.
 */
#include "DocxFixture.h"
#include "OfficeConversion.h"

#include "docx/DocxTemplate.h"
#include "docx/DocxXml.h"
#include "support/RequiredTools.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTextStream>

#include <gtest/gtest.h>

using namespace fixture;

namespace {

// GoogleTest makes a new fixture object for each test, so every test starts with an empty folder
// and a counter at 0.
class DocxTemplateTest : public ::testing::Test
{
protected:
    QString path(const QString& name) const { return dir.filePath(name); }

    // Extra parts are appended after the minimal ones, so the positions of the minimal parts stay
    // the same. The relationships in rels must name the ids that the body uses.
    QString makeTemplate(const QString& body, const QString& rels = QString(), Parts extra = {})
    {
        Parts parts = minimalPackage(body, rels);
        parts += extra;
        // Numbered names (t0.docx, t1.docx) let one test build several templates without
        // overwriting an earlier one.
        const QString file = path(QStringLiteral("t%1.docx").arg(counter++));
        // ASSERT_TRUE works only in functions returning void, so a failed write is recorded here
        // and the path is returned all the same.
        EXPECT_TRUE(writePackage(file, parts));
        return file;
    }

    // The index counts controls in document order; past the end, value() yields a null element.
    QDomElement sdtOf(const QDomDocument& doc, int index) const
    {
        return DocxXml::descendants(doc.documentElement(), QStringLiteral("w:sdt")).value(index);
    }

    QTemporaryDir dir;
    int counter = 0;
};

TEST_F(DocxTemplateTest, IndexesControlsByTagWithKindsValuesAndAliases)
{
    // One control of each sort: text split over two runs and with an alias, a picture, a rich one,
    // and a text control without a tag.
    const QString body = paragraph(textControl("A", {"Hello", "World"}, "Заголовок"))
        + pictureControl("photo", "rId5") + richControl("rich", "R") + paragraph(textControl(QString(), {"u"}));
    DocxTemplate t;
    ASSERT_TRUE(t.open(makeTemplate(body, imageRelationship("rId5", "media/image1.png"),
                                    {{"word/media/image1.png", pngBytes(4, 4)}})));
    // Tags come back sorted, not in document order, and the control without a tag is listed under
    // the empty string.
    EXPECT_EQ(t.tags(), (QStringList{"", "A", "photo", "rich"}));
    EXPECT_EQ(t.kind("A"), TextControl);
    EXPECT_EQ(t.kind("photo"), PictureControl);
    EXPECT_EQ(t.kind("rich"), OtherControl);
    // The value of a text control is its split texts joined without a separator; that of a picture
    // control is its relationship id.
    EXPECT_EQ(t.m_tag_values.value("A"), "HelloWorld");
    EXPECT_EQ(t.m_tag_values.value("photo"), "rId5");
    EXPECT_EQ(t.m_tag_values.value(""), "u");
    EXPECT_FALSE(t.m_tag_values.contains("rich"));
    EXPECT_EQ(t.alias("A"), QString::fromUtf8("Заголовок"));
    // The result tells whether the tag exists, not whether anything was written: a rich control
    // accepts the call although it has no stored value.
    EXPECT_TRUE(t.setValue("rich", "ignored"));
    EXPECT_FALSE(t.setValue("missing", "x"));
    t.close();
    // Closing forgets the controls, so a tag that was valid before is now unknown.
    EXPECT_TRUE(t.tags().isEmpty());
    EXPECT_FALSE(t.setValue("A", "x"));
}

TEST_F(DocxTemplateTest, FillsSplitRunsWholeAndEveryControlOfATag)
{
    // The lists first and second hold the expected texts of the two controls tagged A. When set is
    // false, setValue is not called at all, which differs from setting an empty value.
    struct Case { const char* name; bool set; QString value; QStringList first; QStringList second; };
    const QList<Case> cases = {
        {"value over split runs", true, "X", {"X", ""}, {"X"}},
        {"no value: kept as the template has it", false, QString(), {"Hello", "World"}, {"Again"}},
        {"blanks kept", true, " a b ", {" a b ", ""}, {" a b "}},
        // A line break pasted from a word processor (vertical tab) or any other
        // character XML forbids would make the document unreadable.
        {"characters XML forbids become blanks", true, QStringLiteral("a\vb\x01" "c\uFFFF\td"),
         {QStringLiteral("a b c \td"), ""}, {QStringLiteral("a b c \td")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString body = paragraph(textControl("A", {"Hello", "World"}))
            + paragraph(textControl("A", {"Again"})) + paragraph(textControl("B", {"keep"}));
        DocxTemplate t;
        ASSERT_TRUE(t.open(makeTemplate(body)));
        if (c.set) {
            ASSERT_TRUE(t.setValue("A", c.value));
        }
        // All cases save to the same path, so from the second one on the save also replaces an
        // existing output.
        const QString out = path("out.docx");
        ASSERT_TRUE(t.save(out));
        t.close();
        const QDomDocument doc = readXml(out, "word/document.xml");
        EXPECT_EQ(texts(sdtOf(doc, 0)), c.first);
        EXPECT_EQ(texts(sdtOf(doc, 1)), c.second);
        // A neighbouring control with another tag must not be affected by the value.
        EXPECT_EQ(texts(sdtOf(doc, 2)), QStringList{"keep"});
        const QDomElement firstT = DocxXml::firstDescendant(sdtOf(doc, 0), "w:t");
        // Only a value with an outer blank needs the attribute. A null value does not start with a
        // blank, so the case without a value expects none.
        EXPECT_EQ(firstT.attribute("xml:space"), c.value.startsWith(' ') ? "preserve" : "");
        // A filled control loses the placeholder style of its runs; the others keep it.
        EXPECT_EQ(DocxXml::firstDescendant(sdtOf(doc, 0), "w:rStyle").isNull(), c.set);
        EXPECT_FALSE(DocxXml::firstDescendant(sdtOf(doc, 2), "w:rStyle").isNull());
    }
}

// Controls as Word makes them: the placeholder showing (w:showingPlcHdr), its
// runs in the PlaceholderText style, the text split by a proofing mark, one tag
// used twice, a multi-line control holding a paragraph, a picture control.
class WordMadeTemplate : public DocxTemplateTest
{
protected:
    // The extra markup lands in w:rPr behind the style, which lets a test check that removing the
    // style leaves other run properties alone.
    static QString placeholderRun(const QString& text, const QString& more = QString())
    {
        return QStringLiteral("<w:r><w:rPr><w:rStyle w:val=\"PlaceholderText\"/>%2</w:rPr><w:t xml:space=\"preserve\">%1</w:t></w:r>").arg(text, more);
    }
    // The placeholder style also stands in the control's own w:sdtPr, apart from the runs of the
    // content. The last argument replaces the plain w:text element, for instance with a multi-line
    // one.
    static QString textSdt(const QString& tag, const QString& content, const QString& textElement = "<w:text/>")
    {
        return "<w:sdt><w:sdtPr><w:rPr><w:rStyle w:val=\"PlaceholderText\"/></w:rPr><w:alias w:val=\"" + tag
               + "\"/><w:tag w:val=\"" + tag + "\"/><w:id w:val=\"-1\"/><w:placeholder><w:docPart "
                 "w:val=\"DefaultPlaceholder_-1854013440\"/></w:placeholder><w:showingPlcHdr/>" + textElement
               + "</w:sdtPr><w:sdtContent>" + content + "</w:sdtContent></w:sdt>";
    }

    QString wordTemplate()
    {
        // The prompt is split into two runs with proofing marks between them, and only the first
        // run is bold. The value must therefore find its run among elements that are not runs.
        const QString name = textSdt("name", placeholderRun("Click or tap here to enter ", "<w:b/>")
                                                 + "<w:proofErr w:type=\"spellStart\"/>" + placeholderRun("txt")
                                                 + "<w:proofErr w:type=\"spellEnd\"/>");
        const QString picture =
            "<w:sdt><w:sdtPr><w:tag w:val=\"photo\"/><w:id w:val=\"7\"/><w:showingPlcHdr/><w:picture/></w:sdtPr>"
            "<w:sdtContent><w:p><w:r><w:drawing><wp:inline><wp:extent cx=\"952500\" cy=\"952500\"/>"
            "<wp:docPr id=\"1\" name=\"P\"/><a:graphic><a:graphicData "
            "uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:pic><pic:blipFill>"
            "<a:blip r:embed=\"rId5\"/></pic:blipFill></pic:pic></a:graphicData></a:graphic></wp:inline>"
            "</w:drawing></w:r></w:p></w:sdtContent></w:sdt>";
        // "name" occurs twice inside paragraphs, while "notes" stands directly in the body and
        // wraps a paragraph of its own, so filling has to cope with both nestings.
        const QString body = paragraph("<w:r><w:t xml:space=\"preserve\">Name: </w:t></w:r>" + name)
            + paragraph("<w:r><w:t xml:space=\"preserve\">Again: </w:t></w:r>"
                        + textSdt("name", placeholderRun("Enter the name")))
            + textSdt("notes", "<w:p>" + placeholderRun("Notes go here") + "</w:p>", "<w:text w:multiLine=\"1\"/>")
            + paragraph(textSdt("untouched", placeholderRun("Nobody fills ") + placeholderRun("this")))
            + picture + "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/></w:sectPr>";
        // The relationship id must match the r:embed in the picture control, and the part it
        // points to must be in the package; a template whose image is missing does not open.
        return makeTemplate(body, imageRelationship("rId5", "media/image1.png"),
                            {{"word/media/image1.png", pngBytes(4, 4)}});
    }

    // Sets every tag except "untouched", so that control can serve as the comparison for what
    // saving alone does. The value of a picture control is the path of an image on disk.
    QString filled(const QString& source)
    {
        DocxTemplate t;
        EXPECT_TRUE(t.open(source));
        EXPECT_TRUE(t.setValue("name", QStringLiteral("Мост через реку")));
        EXPECT_TRUE(t.setValue("notes", "Cracks in the east pier"));
        EXPECT_TRUE(t.setValue("photo", writeImage(path("photo.png"), 10, 10)));
        const QString out = path("filled.docx");
        EXPECT_TRUE(t.save(out));
        return out;
    }

    // Finds the nth control with a tag, counting from 0 in document order, or returns a null
    // element.
    QDomElement control(const QDomDocument& doc, const QString& tag, int nth = 0) const
    {
        int seen = 0;
        // The counter moves only when the tag matches, because && stops earlier. For nth = 1 the
        // first match compares 0 and moves on, and the second compares 1 and is returned. The tag
        // is looked up under w:sdtPr, so the tag of a control nested in the content is not taken
        // for this one.
        for (const QDomElement& sdt : DocxXml::descendants(doc.documentElement(), "w:sdt"))
            if (DocxXml::firstDescendant(sdt.firstChildElement("w:sdtPr"), "w:tag").attribute("w:val") == tag && seen++ == nth)
                return sdt;
        return QDomElement();
    }

    // Turns an element into text so that two controls from different documents can be compared
    // whole, attributes and order included.
    static QString xmlOf(const QDomElement& e)
    {
        QString text;
        QTextStream stream(&text);
        e.save(stream, 0);
        return text;
    }

    // The run styles inside a control's content.
    static QStringList contentRunStyles(const QDomElement& sdt)
    {
        QStringList styles;
        // Looks only in w:sdtContent; the style under w:sdtPr belongs to the control and would
        // otherwise show up in every result.
        for (const QDomElement& s : DocxXml::descendants(sdt.firstChildElement("w:sdtContent"), "w:rStyle"))
            styles << s.attribute("w:val");
        return styles;
    }
};

TEST_F(WordMadeTemplate, FilledControlsNoLongerShowAsPlaceholders)
{
    const QString source = wordTemplate();
    // Both documents are read the same way from disk, so a difference between them comes from
    // filling and saving, not from how they were parsed.
    const QDomDocument before = readXml(source, "word/document.xml");
    const QDomDocument after = readXml(filled(source), "word/document.xml");
    // The first "name" control had two texts, so the second remains as an empty one; the others
    // had a single text.
    const struct { const char* tag; int nth; QStringList texts; } controls[] = {
        {"name", 0, {QStringLiteral("Мост через реку"), ""}},
        {"name", 1, {QStringLiteral("Мост через реку")}},
        {"notes", 0, {"Cracks in the east pier"}},
    };
    for (const auto& c : controls) {
        SCOPED_TRACE(std::string(c.tag) + " " + std::to_string(c.nth));
        const QDomElement sdt = control(after, c.tag, c.nth);
        ASSERT_FALSE(sdt.isNull());
        EXPECT_EQ(texts(sdt), c.texts);
        EXPECT_TRUE(DocxXml::firstDescendant(sdt, "w:showingPlcHdr").isNull());
        // With the style left on a run, a filled value would still look like a prompt.
        EXPECT_EQ(contentRunStyles(sdt), QStringList());
        // The rest of the control's properties stay.
        EXPECT_FALSE(DocxXml::firstDescendant(sdt.firstChildElement("w:sdtPr"), "w:placeholder").isNull());
    }
    // Other run properties of the value's run stay.
    const QDomElement firstRun = DocxXml::firstDescendant(control(after, "name").firstChildElement("w:sdtContent"), "w:r");
    // The bold came from the first placeholder run, the one that now carries the value.
    EXPECT_FALSE(firstRun.firstChildElement("w:rPr").firstChildElement("w:b").isNull());
    // The picture control shows its picture, not a placeholder.
    EXPECT_TRUE(DocxXml::firstDescendant(control(after, "photo"), "w:showingPlcHdr").isNull());
    // A control that received nothing is exactly as the template has it.
    EXPECT_EQ(xmlOf(control(after, "untouched")), xmlOf(control(before, "untouched")));
    // Both runs of the unfilled prompt keep their style, one entry for each.
    EXPECT_EQ(contentRunStyles(control(after, "untouched")), (QStringList{"PlaceholderText", "PlaceholderText"}));
}

TEST_F(WordMadeTemplate, LibreOfficeShowsTheValues)
{
    // The check needs external programs, so it cannot go on where they are not found.
    if (officeProgram().isEmpty())
        VELKA_SKIP_OR_FAIL("LibreOffice or pdftotext is not installed");
    // Reads the text as another program renders it. Labels and values are searched as one string,
    // which shows that the value stands in its line, and "Nobody fills this" joins two runs that
    // were left alone.
    const QString content = officeText(filled(wordTemplate()), dir.path());
    for (const QString& value : {QStringLiteral("Name: Мост через реку"), QStringLiteral("Again: Мост через реку"),
                                 QStringLiteral("Cracks in the east pier"), QStringLiteral("Nobody fills this")})
        EXPECT_TRUE(content.contains(value)) << value.toStdString() << "\n" << content.toStdString();
    EXPECT_FALSE(content.contains("Click or tap")) << content.toStdString();
}

TEST_F(DocxTemplateTest, FillsAControlWhoseFirstTextIsEmptyAndKeepsBlankOnlyTexts)
{
    // The first text exists but is empty, and the value must still go there instead of into the
    // first text with content. The separate blank run checks that whitespace-only text, which a
    // DOM parser may drop, survives opening and saving.
    const QString body = paragraph(textControl("A", {"", "old"}))
        + paragraph("<w:r><w:t xml:space=\"preserve\"> </w:t></w:r>");
    DocxTemplate t;
    ASSERT_TRUE(t.open(makeTemplate(body)));
    ASSERT_TRUE(t.setValue("A", "new"));
    ASSERT_TRUE(t.save(path("out.docx")));
    const QDomDocument doc = readXml(path("out.docx"), "word/document.xml");
    EXPECT_EQ(texts(doc.documentElement()), (QStringList{"new", "", " "}));
}

TEST_F(DocxTemplateTest, PictureValueBecomesANewStoredPartWithItsRelationship)
{
    const QString body = pictureControl("photo", "rId5");
    DocxTemplate t;
    ASSERT_TRUE(t.open(makeTemplate(body, imageRelationship("rId5", "media/image1.png"),
                                    {{"word/media/image1.png", pngBytes(4, 4)}})));
    // The source is a JPEG, yet the stored part below is named and decoded as PNG, so the picture
    // is converted on the way in.
    const QString jpeg = writeImage(path("photo.jpg"), 30, 20, "JPEG");
    // A path that cannot be read is reported at once, and the control still accepts the next
    // value.
    EXPECT_FALSE(t.setValue("photo", path("missing.png")));
    ASSERT_TRUE(t.setValue("photo", jpeg));
    const QString out = path("out.docx");
    ASSERT_TRUE(t.save(out));
    t.close();

    const QStringList names = entryNames(out);
    // The new picture is added at the end under its own name, and the part the template came with
    // stays, since something else may refer to it.
    EXPECT_EQ(names.last(), "word/media/tag_image_photo_0.png");
    EXPECT_TRUE(names.contains("word/media/image1.png"));
    // Every part deflated: a long table's XML is a hundredth of its size so.
    for (int method : entryMethods(out))
        EXPECT_EQ(method, 8);
    EXPECT_FALSE(QImage::fromData(readPart(out, "word/media/tag_image_photo_0.png"), "PNG").isNull());

    const QDomDocument rels = readXml(out, "word/_rels/document.xml.rels");
    // Without this flag the loop would pass silently if the relationship were missing.
    bool found = false;
    for (const QDomElement& r : DocxXml::descendants(rels.documentElement(), "Relationship"))
        if (r.attribute("Id") == "rId_tag_photo_0") {
            EXPECT_EQ(r.attribute("Target"), "media/tag_image_photo_0.png");
            EXPECT_EQ(r.attribute("Type"), DocxXml::ImageRelationshipType);
            found = true;
        }
    EXPECT_TRUE(found);
    const QDomDocument doc = readXml(out, "word/document.xml");
    // The drawing must point to the new id; otherwise the stored part would never be shown.
    EXPECT_EQ(DocxXml::firstDescendant(doc.documentElement(), "a:blip").attribute("r:embed"), "rId_tag_photo_0");
    const QDomDocument types = readXml(out, "[Content_Types].xml");
    QStringList extensions;
    for (const QDomElement& d : DocxXml::descendants(types.documentElement(), "Default"))
        extensions << d.attribute("Extension");
    // The exact list also shows that no extension is declared twice. An image whose extension has
    // no declared content type makes the package invalid.
    EXPECT_EQ(extensions, (QStringList{"rels", "xml", "png", "jpg", "jpeg"}));

    // A second round on the output takes the next free id and a free part name.
    DocxTemplate again;
    ASSERT_TRUE(again.open(out));
    ASSERT_TRUE(again.setValue("photo", jpeg));
    const QString out2 = path("out2.docx");
    ASSERT_TRUE(again.save(out2));
    again.close();
    const QDomDocument doc2 = readXml(out2, "word/document.xml");
    // The opened package already has the relationship ending in 0, so the next number is used.
    EXPECT_EQ(DocxXml::firstDescendant(doc2.documentElement(), "a:blip").attribute("r:embed"), "rId_tag_photo_1");
    const QStringList names2 = entryNames(out2);
    // A zip may hold two entries with the same name, so a set is compared with the list to catch
    // duplicates.
    EXPECT_EQ(QSet<QString>(names2.begin(), names2.end()).size(), names2.size());
    EXPECT_EQ(names2.last(), "word/media/tag_image_photo_1.png");
}

TEST_F(DocxTemplateTest, AutoImagesDrawIdsAndFreePartNames)
{
    // Ids 1 and 2 are taken, and the automatic ids continue at 3. Part names are numbered apart
    // from the ids and skip names in use: the first picture gets 4 and the second gets 6, because
    // 5 belongs to the unrelated part.
    const QString rels = imageRelationship("rId1", "media/a.png") + imageRelationship("rId2", "media/b.png");
    const Parts media = {{"word/media/a.png", pngBytes(2, 2)},
                         {"word/media/b.png", pngBytes(2, 2)},
                         // An unrelated part already holding the next auto name.
                         {"word/media/image_auto_5.png", pngBytes(2, 2)}};
    DocxTemplate t;
    ASSERT_TRUE(t.open(makeTemplate(paragraph(textControl("A", {"x"})), rels, media)));
    // A null image gives an empty id and uses up no number, as the next call still gets 3.
    EXPECT_TRUE(t.addImage(QImage()).isEmpty());
    EXPECT_EQ(t.addImage(QImage::fromData(pngBytes(3, 3))), "rId_auto_3");
    EXPECT_EQ(t.addImage(QImage::fromData(pngBytes(3, 3))), "rId_auto_4");
    const QString out = path("out.docx");
    ASSERT_TRUE(t.save(out));
    const QStringList names = entryNames(out);
    EXPECT_TRUE(names.contains("word/media/image_auto_4.png"));
    EXPECT_TRUE(names.contains("word/media/image_auto_6.png"));
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), names.size());
    const QDomDocument relsDoc = readXml(out, "word/_rels/document.xml.rels");
    QStringList targets;
    for (const QDomElement& r : DocxXml::descendants(relsDoc.documentElement(), "Relationship"))
        targets << r.attribute("Id") + "=" + r.attribute("Target");
    // As the two numberings differ, each relationship must record the part name that was really
    // chosen.
    EXPECT_TRUE(targets.contains("rId_auto_3=media/image_auto_4.png"));
    EXPECT_TRUE(targets.contains("rId_auto_4=media/image_auto_6.png"));
}

TEST_F(DocxTemplateTest, UnsafeTagsNeverLeaveTheMediaFolder)
{
    const QString body = pictureControl("../../evil", "rId5") + pictureControl("фото x", "rId5");
    DocxTemplate t;
    ASSERT_TRUE(t.open(makeTemplate(body, imageRelationship("rId5", "media/image1.png"),
                                    {{"word/media/image1.png", pngBytes(4, 4)}})));
    const QString png = writeImage(path("p.png"), 5, 5);
    ASSERT_TRUE(t.setValue("../../evil", png));
    ASSERT_TRUE(t.setValue(QString::fromUtf8("фото x"), png));
    const QString out = path("out.docx");
    ASSERT_TRUE(t.save(out));
    const QStringList names = entryNames(out);
    // Each character that may not stand in a name becomes one underscore. "../../evil" has six of
    // them, and with the underscore that belongs to the prefix that makes seven before "evil".
    EXPECT_TRUE(names.contains("word/media/tag_image_______evil_0.png"));
    for (const QString& n : names) {
        EXPECT_FALSE(n.contains("..")) << n.toStdString();
        EXPECT_FALSE(n.contains(' ')) << n.toStdString();
    }
    const QDomDocument doc = readXml(out, "word/document.xml");
    QStringList embeds;
    for (const QDomElement& b : DocxXml::descendants(doc.documentElement(), "a:blip"))
        embeds << b.attribute("r:embed");
    // Relationship ids go through the same replacement: four Cyrillic letters and the blank give
    // five underscores, plus the one from the prefix.
    EXPECT_EQ(embeds, (QStringList{"rId_tag_______evil_0", "rId_tag______x_0"}));
}

// Duplicates become unique, and the ids no longer depend on how many pictures
// the process made before: the same document is saved the same every time.
TEST_F(DocxTemplateTest, DrawingIdsAreNumberedInDocumentOrderOnSave)
{
    // Ids 7, 7 and 2 hold a duplicate and are out of order, so neither keeping them nor changing
    // just the duplicate would give 1, 2, 3.
    const QString body = pictureControl("p1", "rId5", 7) + pictureControl("p2", "rId5", 7) + pictureControl("p3", "rId5", 2);
    DocxTemplate t;
    ASSERT_TRUE(t.open(makeTemplate(body, imageRelationship("rId5", "media/image1.png"),
                                    {{"word/media/image1.png", pngBytes(4, 4)}})));
    // No value is set, which shows that the numbering belongs to save and does not depend on a
    // control being filled.
    ASSERT_TRUE(t.save(path("out.docx")));
    QStringList ids;
    for (const QDomElement& e : DocxXml::descendants(readXml(path("out.docx"), "word/document.xml").documentElement(), "wp:docPr"))
        ids << e.attribute("id");
    EXPECT_EQ(ids, (QStringList{"1", "2", "3"}));
}

TEST_F(DocxTemplateTest, TemplateWithoutControlsOpensAndCopiesEveryPart)
{
    DocxTemplate t;
    const QString source = makeTemplate(paragraph("<w:r><w:t>plain</w:t></w:r>"), QString(),
                                        {{"word/styles.xml", "<w:styles/>"}});
    ASSERT_TRUE(t.open(source));
    EXPECT_TRUE(t.tags().isEmpty());
    ASSERT_TRUE(t.save(path("out.docx")));
    // Compares names, number and order of the entries, so a part the template code knows nothing
    // about, such as the styles, must be passed on as well.
    EXPECT_EQ(entryNames(path("out.docx")), entryNames(source));
    EXPECT_EQ(readPart(path("out.docx"), "word/styles.xml"), QByteArray("<w:styles/>"));
}

TEST_F(DocxTemplateTest, SaveReportsAnOutputThatCannotBeWrittenAndKeepsTheOldFile)
{
    DocxTemplate t;
    // Nothing has been opened yet, so there is nothing to write.
    EXPECT_FALSE(t.save(path("closed.docx")));
    ASSERT_TRUE(t.open(makeTemplate(paragraph(textControl("A", {"x"})))));
    // A missing folder is not created, and a path that is itself a folder is refused. After both
    // failures the template is still open and usable, as the later save shows.
    EXPECT_FALSE(t.save(path("no/such/folder/out.docx")));
    EXPECT_FALSE(t.save(dir.path()));
    // A successful save replaces an earlier output in one step.
    QFile old(path("out.docx"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    // Closing flushes the old content to disk, so the save really finds an earlier output to
    // replace.
    old.close();
    ASSERT_TRUE(t.setValue("A", "new"));
    ASSERT_TRUE(t.save(path("out.docx")));
    EXPECT_EQ(texts(readXml(path("out.docx"), "word/document.xml").documentElement()), QStringList{"new"});
    // Names starting with a dot are where a temporary copy would show up; one left behind by a
    // save, failed or not, is caught here.
    const QStringList leftovers = QDir(dir.path()).entryList(QStringList{".*"}, QDir::Files | QDir::Hidden);
    EXPECT_TRUE(leftovers.isEmpty()) << leftovers.join(',').toStdString();
}

TEST_F(DocxTemplateTest, BadPackagesDoNotOpen)
{
    QFile notZip(path("not.docx"));
    ASSERT_TRUE(notZip.open(QIODevice::WriteOnly));
    notZip.write("this is not a zip archive");
    notZip.close();

    Parts noDocument = minimalPackage(QString());
    // Positions follow the order in minimalPackage: entry 2 is the document and entry 3 its
    // relationships. A change of that order would make these cases test something else.
    noDocument.removeAt(2);
    Parts damaged = minimalPackage(QString());
    damaged[2].second = "<w:document><w:body>";
    Parts noRels = minimalPackage(QString());
    noRels.removeAt(3);
    // The relationship is well formed, but the part it names is not in the package.
    const Parts missingImage = minimalPackage(pictureControl("p", "rId5"), imageRelationship("rId5", "media/gone.png"));

    struct Case { const char* name; QString file; };
    QList<Case> cases = {{"not a zip", notZip.fileName()}, {"missing file", path("absent.docx")}};
    const QList<QPair<const char*, Parts>> packages = {
        {"no document", noDocument}, {"damaged document", damaged},
        {"no relationships", noRels}, {"missing image", missingImage}};
    for (const auto& p : packages) {
        // The case name becomes the name on disk: "no document" is written as no_document.docx.
        const QString file = path(QString::fromLatin1(p.first).replace(' ', '_') + ".docx");
        ASSERT_TRUE(writePackage(file, p.second));
        cases.append({p.first, file});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DocxTemplate t;
        EXPECT_FALSE(t.open(c.file));
        // A failed open must leave the same state as a closed template: no tags, and a save that
        // returns false without creating anything.
        EXPECT_FALSE(t.isOpen());
        EXPECT_TRUE(t.tags().isEmpty());
        EXPECT_FALSE(t.save(path("never.docx")));
        EXPECT_FALSE(QFile::exists(path("never.docx")));
    }
}

TEST_F(DocxTemplateTest, FuzzedPackagesNeverCrashOpenOrSave)
{
    const QString source = makeTemplate(paragraph(textControl("A", {"Hello", "World"})) + pictureControl("p", "rId5"),
                                        imageRelationship("rId5", "media/image1.png"),
                                        {{"word/media/image1.png", pngBytes(4, 4)}});
    QFile f(source);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray original = f.readAll();
    // A fixed seed gives the same sequence of changes on every run, so a failing round can be
    // repeated from its number.
    QRandomGenerator random(20261212);
    const QString output = path("fuzz-out.docx");
    int opened = 0, filled = 0;
    for (int round = 0; round < 150; ++round) {
        SCOPED_TRACE(round);
        QByteArray bytes = original;
        // bounded(8) yields 0 to 7, so between one and eight bytes are overwritten; a random byte
        // may happen to equal the one it replaces.
        const int flips = 1 + random.bounded(8);
        for (int i = 0; i < flips; ++i)
            bytes[random.bounded(bytes.size())] = char(random.bounded(256));
        // Every fifth round, 30 of the 150, also cuts the end off, leaving anything from nothing
        // to all but one byte.
        if (round % 5 == 0)
            bytes.truncate(random.bounded(bytes.size()));
        const QString file = path("fuzz.docx");
        QFile out(file);
        // The same path is used in each round, so Truncate is needed to keep the tail of a longer
        // earlier package from remaining.
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
        out.close();
        // An output from an earlier round would make the existence check after save meaningless.
        QFile::remove(output);
        DocxTemplate t;
        if (!t.open(file)) {
            EXPECT_FALSE(t.isOpen());
            EXPECT_TRUE(t.tags().isEmpty());
            continue;
        }
        ++opened;
        const QStringList tags = t.tags();
        // Damage may change the control's kind or cost it its value while the tag survives; only
        // an intact text control can be expected to return "v".
        const bool textA = tags.contains("A") && t.kind("A") == TextControl && t.m_tag_values.contains("A");
        EXPECT_EQ(t.setValue("A", "v"), tags.contains("A"));
        const bool saved = t.save(output);
        // Save has two outcomes only: true with an output in place, or false with none.
        EXPECT_EQ(saved, QFile::exists(output));
        if (!saved)
            continue;
        // What a damaged but readable template gives is a package that opens
        // again with the same controls and the value in place.
        ++filled;
        // Reads the output with a new object, so the result cannot come from state kept in memory.
        DocxTemplate back;
        ASSERT_TRUE(back.open(output));
        EXPECT_EQ(back.tags(), tags);
        if (textA) {
            EXPECT_EQ(back.m_tag_values.value("A"), "v");
        }
    }
    // Some damage leaves a package readable: the checks above ran.
    EXPECT_GT(opened, 0);
    // If every round failed early, the loop would prove nothing, so at least one package must have
    // been opened and saved.
    EXPECT_GT(filled, 0);
}

} // namespace
