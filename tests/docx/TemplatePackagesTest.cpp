// Templates that are not what they look like: packages whose parts leave the
// package, repeat, carry macros or whole embedded documents, lack their
// content types, and templates whose fields lost their tags (saved by
// LibreOffice). Each is refused with the reason, and no report is written.

#include "DocxFixture.h"
#include "OfficeConversion.h"
#include "ReportTemplateSupport.h"
#include "support/RequiredTools.h"

#include "docx/DocxTemplate.h"
#include "docx/ExportTemplateClass.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace fixture;

namespace {

class TemplatePackages : public ReportTemplateTest
{
protected:
    QString write(const QString& name, const Parts& parts)
    {
        const QString file = inFolder(name + QStringLiteral(".docx"));
        EXPECT_TRUE(writePackage(file, parts));
        return file;
    }

    // A report of the title-page kind from the template: the reason it was refused, empty when written.
    QString exportRefusal(const QString& docx, const StringMap& variables = {{"A", "00_project_name"}})
    {
        ExportTemplateClass kind;
        kind.m_docx_path = docx;
        kind.m_tag_variables = variables;
        const QString out = elsewhere.filePath(QFileInfo(docx).completeBaseName() + "-report.docx");
        kind.exportTo(out);
        EXPECT_EQ(QFileInfo::exists(out), kind.lastExportWritten());
        return kind.lastExportWritten() ? QString() : kind.lastExportError();
    }
};

Parts withEntry(Parts parts, const QString& name, const QByteArray& bytes)
{
    parts.append({name, bytes});
    return parts;
}

} // namespace

TEST_F(TemplatePackages, HostilePackagesAreRefusedWithTheReason)
{
    const QString body = paragraph(textControl("A", {"[Проект]"}));
    const Parts sound = minimalPackage(body);
    Parts noTypes = sound;
    noTypes.removeAt(0);
    Parts macroType = sound;
    macroType[0].second = contentTypesXml(QStringLiteral(
        "<Override PartName=\"/word/document.xml\" "
        "ContentType=\"application/vnd.ms-word.document.macroEnabled.main+xml\"/>"));
    const struct {
        const char* name;
        Parts parts;
        const char* reason;
    } cases[] = {
        {"parent-entry", withEntry(sound, "../../../outside.txt", "x"), "имя части «../../../outside.txt» ведет за пределы пакета"},
        {"parent-inside", withEntry(sound, "word/../../evil.xml", "<x/>"), "имя части «word/../../evil.xml» ведет за пределы пакета"},
        {"absolute", withEntry(sound, "/tmp/evil.xml", "<x/>"), "имя части «/tmp/evil.xml» ведет за пределы пакета"},
        {"drive", withEntry(sound, "C:/evil.xml", "<x/>"), "имя части «C:/evil.xml» ведет за пределы пакета"},
        {"macro-part", withEntry(sound, "word/vbaProject.bin", "VBA"), "в нем есть макросы (часть «word/vbaProject.bin»)"},
        {"macro-type", macroType, "в нем есть макросы (тип application/vnd.ms-word.document.macroEnabled.main+xml)"},
        {"macro-link",
         minimalPackage(body, QStringLiteral("<Relationship Id=\"rId9\" Type=\"http://schemas.microsoft.com/office/2006/"
                                             "relationships/vbaProject\" Target=\"vba.dat\"/>")),
         "в нем есть макросы (связь с vba.dat)"},
        {"alt-chunk",
         withEntry(minimalPackage(body + QStringLiteral("<w:altChunk r:id=\"rId9\"/>"),
                                  QStringLiteral("<Relationship Id=\"rId9\" Type=\"http://schemas.openxmlformats.org/"
                                                 "officeDocument/2006/relationships/aFChunk\" Target=\"page.html\"/>")),
                   "word/page.html", "<html><body>injected</body></html>"),
         "в нем есть вложенный документ (altChunk, часть page.html)"},
        {"duplicate", withEntry(sound, "word/document.xml", documentXml(paragraph("<w:r><w:t>other</w:t></w:r>"))),
         "часть «word/document.xml» записана в пакете дважды"},
        {"no-types", noTypes, "в пакете нет части [Content_Types].xml"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = write(QString::fromLatin1(c.name), c.parts);
        DocxTemplate t;
        EXPECT_FALSE(t.open(file));
        EXPECT_TRUE(t.error().startsWith(QString::fromUtf8(c.reason))) << t.error().toStdString();
        EXPECT_FALSE(t.save(elsewhere.filePath("never.docx")));
        EXPECT_FALSE(QFileInfo::exists(elsewhere.filePath("never.docx")));
        const QString refusal = exportRefusal(file);
        EXPECT_TRUE(refusal.contains(QString::fromUtf8(c.reason))) << refusal.toStdString();
    }
    // The same package without the hostile part is a template.
    EXPECT_EQ(exportRefusal(write("sound", sound)), QString());
}

// LibreOffice keeps a field's title and drops its tag. A template it saved
// gives no report without a word: it is refused saying so; its fields are
// found by their titles, so that variables given to those fill them.
TEST_F(TemplatePackages, ATemplateSavedByLibreOfficeIsFoundByTitlesOrRefused)
{
    if (officeProgram().isEmpty())
        VELKA_SKIP_OR_FAIL("LibreOffice is not installed");
    const QString shipped = QStringLiteral(VELKA_MODULE_DIR "/templates/title_page.docx");
    ASSERT_TRUE(QFileInfo::exists(shipped));
    const QString saved = officeConverted(shipped, QStringLiteral("docx"), elsewhere.path());
    ASSERT_FALSE(saved.isEmpty());

    DocxTemplate document;
    ASSERT_TRUE(document.open(saved)) << document.error().toStdString();
    EXPECT_TRUE(document.tags().contains(QStringLiteral("Организация"))) << document.tags().join(',').toStdString();
    EXPECT_TRUE(document.keysFromTitles().contains(QStringLiteral("Организация")));
    document.close();

    // With the shipped description (its tags), nothing would be filled: refused.
    for (const char* name : {"title_page.docx", "title_page.docx.xml"})
        ASSERT_TRUE(QFile::copy(QStringLiteral(VELKA_MODULE_DIR "/templates/") + name, inFolder(name)));
    ExportTemplateClass kind;
    kind.m_type = QStringLiteral("common");
    kind.m_description_path = inFolder("title_page.docx.xml");
    ASSERT_TRUE(kind.loadDescription());
    kind.m_docx_path = saved;
    const QString out = elsewhere.filePath("title.docx");
    kind.exportTo(out);
    EXPECT_FALSE(kind.lastExportWritten());
    EXPECT_FALSE(QFileInfo::exists(out));
    EXPECT_TRUE(kind.lastExportError().contains(QStringLiteral("нет тегов, по которым отчет их заполняет, — так "
                                                               "сохраняет шаблон LibreOffice")))
        << kind.lastExportError().toStdString();

    // Given variables by the titles (as the template editor lists them), it is filled.
    EXPECT_EQ(exportRefusal(saved, {{QStringLiteral("Организация"), "02_project_owner"},
                                    {QStringLiteral("Наименование проекта"), "00_project_name"}}),
              QString());
    const QString report = elsewhere.filePath(QFileInfo(saved).completeBaseName() + "-report.docx");
    const QStringList filled = texts(readXml(report, "word/document.xml").documentElement());
    EXPECT_TRUE(filled.contains(QStringLiteral("Owner"))) << filled.join('|').toStdString();
    EXPECT_TRUE(filled.contains(QStringLiteral("Проект"))) << filled.join('|').toStdString();
}

// LibreOffice saves a picture field with neither tag nor title: no key finds
// it. A kind that fills pictures refuses such a template in words rather
// than make a report with the placeholders in their places; a kind without
// pictures takes it.
TEST_F(TemplatePackages, APictureFieldWithoutTagOrTitleIsRefusedByAKindOfPictures)
{
    Parts parts = minimalPackage(paragraph(textControl("A", {"[Проект]"})) + pictureControl(QString(), "rId9"),
                                 QStringLiteral("<Relationship Id=\"rId9\" Type=\"http://schemas.openxmlformats.org/"
                                                "officeDocument/2006/relationships/image\" Target=\"media/p.png\"/>"));
    parts.append({QStringLiteral("word/media/p.png"), pngBytes(4, 4)});
    const QString file = write("untitled-picture", parts);
    DocxTemplate document;
    ASSERT_TRUE(document.open(file));
    EXPECT_EQ(document.untitledPictures(), 1);
    document.close();
    for (const bool pictures : {false, true}) {
        SCOPED_TRACE(pictures);
        ExportTemplateClass kind;
        kind.m_docx_path = file;
        kind.m_tag_variables = {{"A", "00_project_name"}};
        if (pictures)
            kind.addVariable(QStringLiteral("17_picture"), QStringLiteral("Рисунок"), QString(), ImageVariable);
        const QString out = elsewhere.filePath("untitled-picture-report.docx");
        QFile::remove(out);
        kind.exportTo(out);
        EXPECT_EQ(kind.lastExportWritten(), !pictures);
        EXPECT_EQ(QFileInfo::exists(out), !pictures);
        EXPECT_EQ(kind.lastExportError().contains(QStringLiteral(
                      "у его полей для рисунков (1) нет ни тега, ни названия — так их сохраняет LibreOffice, и отчет не "
                      "может вставить в них рисунки. Сохраните шаблон в Word")),
                  pictures)
            << kind.lastExportError().toStdString();
    }
}

// A template with no field at all, or none its description names, is refused too.
TEST_F(TemplatePackages, ATemplateWithoutAFieldOfItsDescriptionIsRefused)
{
    const QString plain = write("plain", minimalPackage(paragraph("<w:r><w:t>текст</w:t></w:r>")));
    EXPECT_TRUE(exportRefusal(plain).contains(QStringLiteral("в нем нет ни одного поля"))) << exportRefusal(plain).toStdString();
    const QString other = write("other", minimalPackage(paragraph(textControl("Z", {"z"}))));
    EXPECT_TRUE(exportRefusal(other).contains(QStringLiteral("ни одно его поле («Z») не названо в описании шаблона")))
        << exportRefusal(other).toStdString();
}
