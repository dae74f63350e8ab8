#include "DocxFixture.h"
#include "OfficeConversion.h"
#include "PackageCheck.h"
#include "ReportTemplateSupport.h"

#include "docx/DocxTable.h"
#include "docx/DocxTemplate.h"
#include "docx/DocxXml.h"
#include "docx/ExportTemplateClass.h"
#include "support/OutsideProgramWait.h"
#include "support/RequiredTools.h"

#include <QDir>
#include <QFile>
#include <QProcess>

using namespace fixture;

namespace {

const QString ShippedFolder = QStringLiteral(VELKA_MODULE_DIR "/templates");
const QString SourceFolder = QStringLiteral(VELKA_SOURCE_DIR "/resources/templates");

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The templates beside the module, as a new project copies them.
class ShippedTemplatesTest : public ReportTemplateTest
{
protected:
    void SetUp() override
    {
        ReportTemplateTest::SetUp();
        folder = ShippedFolder;
    }

    // The title page filled for the fixture's project and position.
    QString filledTitlePage()
    {
        ExportTemplateClass common;
        const QMap<int, QString> names = common.templateNames();
        const int index = names.key(QStringLiteral("Титульный лист"), -1);
        EXPECT_NE(index, -1) << "no title page among the shipped templates";
        EXPECT_TRUE(common.selectTemplate(index));
        const QString out = elsewhere.filePath("title.docx");
        common.exportTo(out);
        return out;
    }
};

} // namespace

TEST_F(ShippedTemplatesTest, EveryDescriptionBindsTagsOfItsTemplate)
{
    const QStringList descriptions = QDir(ShippedFolder).entryList({"*.xml"}, QDir::Files);
    ASSERT_FALSE(descriptions.isEmpty()) << "the build put no templates beside the module";
    // The common kind's; the report kinds' descriptions are checked with the reports.
    ExportTemplateClass common;
    ASSERT_FALSE(common.m_descriptions.isEmpty());
    for (int i = 0; i < common.m_descriptions.size(); ++i) {
        ASSERT_TRUE(common.selectTemplate(i)) << common.m_descriptions.value(i).toStdString();
        EXPECT_TRUE(QFile::exists(common.m_docx_path));
        EXPECT_EQ(packageProblems(common.m_docx_path), QStringList());
        DocxTemplate docx;
        ASSERT_TRUE(docx.open(common.m_docx_path));
        for (const QString& tag : common.m_substituted_tags) {
            EXPECT_TRUE(docx.tags().contains(tag)) << tag.toStdString();
            EXPECT_EQ(docx.kind(tag), TextControl) << tag.toStdString();
            const QString variable = common.m_tag_variables.value(tag);
            EXPECT_TRUE(variable.isEmpty() || common.m_kinds.contains(variable)) << variable.toStdString();
        }
        docx.close();
    }
    EXPECT_EQ(printed, QStringList());
}

// A template saved by LibreOffice keeps only the fields' titles: two fields of
// one title would be one field there, and only one of them filled.
TEST_F(ShippedTemplatesTest, EveryFieldHasATitleOfItsOwn)
{
    const QStringList packages = QDir(ShippedFolder).entryList({"*.docx"}, QDir::Files);
    ASSERT_FALSE(packages.isEmpty());
    for (const QString& package : packages) {
        DocxTemplate docx;
        ASSERT_TRUE(docx.open(QDir(ShippedFolder).filePath(package))) << package.toStdString();
        QMap<QString, QString> tagOfTitle;
        for (const QString& tag : docx.tags()) {
            const QString title = docx.alias(tag);
            if (title.isEmpty())
                continue;
            EXPECT_FALSE(tagOfTitle.contains(title))
                << package.toStdString() << ": " << tag.toStdString() << " and " << tagOfTitle.value(title).toStdString()
                << " are both titled " << title.toStdString();
            tagOfTitle.insert(title, tag);
        }
        docx.close();
    }
}

// LibreOffice saves a field's title and drops its tag (a picture field loses
// both). A report finds a table by the field inside it: in every shipped
// template saved so, each table's fields are found in that table by their
// titles, which is what the template editor binds the variables to, and the
// picture fields are counted as found by nothing (a report of pictures then
// refuses the template).
TEST_F(ShippedTemplatesTest, TheTablesOfATemplateSavedByLibreOfficeAreFoundByTheirFieldsTitles)
{
    if (officeProgram().isEmpty())
        VELKA_SKIP_OR_FAIL("LibreOffice or pdftotext is not installed");
    QStringList packages;
    for (const QString& name : QDir(ShippedFolder).entryList({"*.docx"}, QDir::Files))
        packages << QDir(ShippedFolder).filePath(name);
    ASSERT_FALSE(packages.isEmpty());
    const QMap<QString, QString> saved = officeConvertedAll(packages, QStringLiteral("docx"), elsewhere.path());
    for (const QString& package : packages) {
        SCOPED_TRACE(package.toStdString());
        DocxTemplate word;
        ASSERT_TRUE(word.open(package));
        ASSERT_TRUE(saved.contains(package));
        DocxTemplate office;
        ASSERT_TRUE(office.open(saved.value(package)));
        const QList<QDomElement> wordTables = DocxXml::descendants(word.m_document.documentElement(), "w:tbl");
        const QList<QDomElement> officeTables = DocxXml::descendants(office.m_document.documentElement(), "w:tbl");
        ASSERT_EQ(officeTables.size(), wordTables.size());
        int pictures = 0;
        for (const QString& tag : word.tags()) {
            if (word.kind(tag) == PictureControl) {
                ++pictures;
                continue;
            }
            EXPECT_TRUE(office.keysFromTitles().contains(word.alias(tag))) << tag.toStdString();
            for (int i = 0; i < wordTables.size(); ++i) {
                if (DocxTable(wordTables.at(i)).hasTag(tag))
                    EXPECT_TRUE(DocxTable(officeTables.at(i)).hasTag(word.alias(tag))) << tag.toStdString() << " table " << i;
            }
        }
        EXPECT_EQ(office.untitledPictures(), pictures);
    }
}

TEST_F(ShippedTemplatesTest, TitlePageIsFilledWithTheProject)
{
    const QString out = filledTitlePage();
    EXPECT_EQ(packageProblems(out), QStringList());
    const QStringList all = texts(readXml(out, "word/document.xml").documentElement());
    for (const QString& value : {QStringLiteral("Проект"), QStringLiteral("P-1"), QStringLiteral("Owner"),
                                 QStringLiteral("Place"), QStringLiteral("Obj"), QStringLiteral("Sub"), QStringLiteral("Pos"),
                                 QStringLiteral("Отчет о геотехническом мониторинге")})
        EXPECT_TRUE(all.contains(value)) << value.toStdString();
    EXPECT_TRUE(all.filter("[").isEmpty()) << all.join('|').toStdString();
}

// The project's organisation and description are printed under the words the
// project wizard asks them with ("Организация", "Описание"), not as the client
// or the location of the project.
TEST_F(ShippedTemplatesTest, TheProjectsOrganisationAndDescriptionKeepTheWizardsWords)
{
    const QStringList packages = QDir(ShippedFolder).entryList({"*.docx"}, QDir::Files);
    ASSERT_FALSE(packages.isEmpty());
    for (const QString& name : packages) {
        SCOPED_TRACE(name.toStdString());
        DocxTemplate docx;
        ASSERT_TRUE(docx.open(QDir(ShippedFolder).filePath(name)));
        const QString shown = texts(docx.m_document.documentElement()).join('|');
        for (const char* misleading : {"Заказчик", "Местоположение"})
            EXPECT_FALSE(shown.contains(QString::fromUtf8(misleading))) << misleading;
        for (const QString& tag : docx.tags()) {
            if (tag.endsWith(QLatin1String("project_owner")))
                EXPECT_EQ(docx.alias(tag), QStringLiteral("Организация"));
            if (tag.endsWith(QLatin1String("project_location")))
                EXPECT_TRUE(docx.alias(tag).startsWith(QStringLiteral("Описание"))) << docx.alias(tag).toStdString();
        }
        EXPECT_TRUE(!docx.tags().filter("project_owner").isEmpty() == shown.contains(QStringLiteral("Организация")));
    }
}

TEST_F(ShippedTemplatesTest, LibreOfficeShowsTheFilledTitlePage)
{
    if (officeProgram().isEmpty())
        VELKA_SKIP_OR_FAIL("LibreOffice or pdftotext is not installed");
    const QString content = officeText(filledTitlePage(), elsewhere.path());
    for (const QString& value : {QStringLiteral("Проект"), QStringLiteral("Шифр: P-1"), QStringLiteral("Подобъект"),
                                 QStringLiteral("Pos")})
        EXPECT_TRUE(content.contains(value)) << value.toStdString() << "\n" << content.toStdString();
}

// The packages beside the module are made from the unpacked sources, and the
// same sources always give the same bytes.
TEST_F(ShippedTemplatesTest, PackagesArePackedReproduciblyFromTheirSources)
{
    const QStringList sources = QDir(SourceFolder).entryList({"*.docx"}, QDir::Dirs);
    ASSERT_FALSE(sources.isEmpty());
    for (const QString& name : sources) {
        for (const char* copy : {"a", "b"}) {
            const QString out = elsewhere.filePath(QLatin1String(copy) + "/" + name);
            QProcess pack;
            pack.start(QStringLiteral(DOCX_PACK_PROGRAM), {SourceFolder + "/" + name, out});
            ASSERT_TRUE(pack.waitForFinished(kOutsideProgramMs));
            ASSERT_EQ(pack.exitCode(), 0) << pack.readAllStandardError().toStdString();
        }
        const QByteArray shipped = readAll(ShippedFolder + "/" + name);
        EXPECT_FALSE(shipped.isEmpty()) << name.toStdString();
        EXPECT_EQ(readAll(elsewhere.filePath("a/" + name)), shipped) << name.toStdString();
        EXPECT_EQ(readAll(elsewhere.filePath("b/" + name)), shipped) << name.toStdString();
        EXPECT_EQ(entryNames(ShippedFolder + "/" + name).value(0), "[Content_Types].xml");
        EXPECT_TRUE(QFile::exists(ShippedFolder + "/" + name + ".xml")) << "no description of " << name.toStdString();
    }
}
