/*
 * Tests for ExportTemplateClass, which lists the template descriptions of a folder, loads and
 * saves them as XML, and fills a .docx from values bound to its tags. Constructing the object
 * reads the project data and scans the folder, so the tests write files or change the shared info
 * and folder first and only then create the object under test. Loading is checked through
 * selectTemplate or loadDescription, saving by reading the XML back or constructing a second
 * object, and export by reading the produced document. Messages collect in printed, which is
 * cleared just before a call whose output is compared.
 */
#include "DocxFixture.h"
#include "ReportTemplateSupport.h"

#include "docx/DocxTemplate.h"
#include "docx/DocxXml.h"
#include "docx/ExportTemplateClass.h"

#include <QDir>
#include <QFile>
#include <QTextCodec>

using namespace fixture;

namespace {

// Writes the bytes as given, replacing any older file. The file closes when f leaves scope, so an
// object constructed afterwards sees the whole text. A failed ASSERT leaves only this helper, not
// the calling test.
void writeText(const QString& path, const QByteArray& text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

// Builds a minimal description. The values go in as raw XML text with no escaping, so callers pass
// names free of markup, while substitutions is expected to hold ready-made elements. The
// four-argument arg() replaces all markers in one pass, so a marker inside one value is not
// expanded by the next.
QByteArray description(const QString& type, const QString& name, const QString& docx, const QString& substitutions = QString())
{
    return QStringLiteral("<template><meta><template_type value=\"%1\"/><template_name value=\"%2\"/>"
                          "<template_path value=\"x.xml\"/><template_docx_path value=\"%3\"/></meta>"
                          "<substitutions>%4</substitutions></template>")
        .arg(type, name, docx, substitutions)
        .toUtf8();
}

// Returns the raw bytes, which lets a test check the encoding itself; a file that cannot be opened
// gives an empty array, so the comparison after it fails.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

class ExportTemplateClassTest : public ReportTemplateTest
{
protected:
    // Writes a package of four paragraphs, each one text control: tag A holds "a", and so on to D
    // with "d". The distinct texts show after an export which controls were replaced. EXPECT is
    // used because ASSERT cannot stand in a function that returns a value.
    QString makeDocx(const QString& path)
    {
        const QString body = paragraph(textControl("A", {"a"})) + paragraph(textControl("B", {"b"}))
            + paragraph(textControl("C", {"c"})) + paragraph(textControl("D", {"d"}));
        EXPECT_TRUE(writePackage(path, minimalPackage(body)));
        return path;
    }
};

TEST_F(ExportTemplateClassTest, CommonVariablesAndTheirKinds)
{
    ExportTemplateClass t;
    // keys() of a QMap come sorted, so the numeric prefixes fix the order of the variables
    // whatever the order of insertion.
    EXPECT_EQ(t.m_captions.keys(), (QStringList{"00_project_name", "01_project_code", "02_project_owner", "03_project_location",
                                                "04_object_name", "05_subobject_name", "06_position_name", "07_separator"}));
    EXPECT_EQ(t.m_captions.value("00_project_name"), QStringLiteral("Наименование проекта"));
    EXPECT_EQ(t.m_captions.value("06_position_name"), QStringLiteral("Наименование позиции"));
    EXPECT_EQ(t.m_values.value("00_project_name"), QStringLiteral("Проект"));
    EXPECT_EQ(t.m_values.value("06_position_name"), "Pos");
    EXPECT_EQ(t.m_kinds.value("07_separator"), SeparatorVariable);
    EXPECT_EQ(t.m_type, "common");
    EXPECT_EQ(t.m_title, QStringLiteral("Основной шаблон"));
    EXPECT_EQ(t.m_current_index, -1);
    EXPECT_EQ(t.m_condition_mask, 0);
    EXPECT_EQ(t.m_element_kind, 3);

    t.addVariable("10_table", "Table", "", TableVariable);
    // Adding a key that exists changes nothing: the caption stays "Table", and the kind stays
    // TableVariable, which is why setText on it is refused below.
    t.addVariable("10_table", "Other", "x", TextVariable);
    t.addVariable("11_photo", "Photo", "", ImageVariable);
    EXPECT_EQ(t.m_captions.value("10_table"), "Table");
    EXPECT_FALSE(t.setText("10_table", "x"));
    // setText accepts text variables only. A table, a separator and an unknown key each return
    // false.
    EXPECT_FALSE(t.setText("07_separator", "x"));
    EXPECT_FALSE(t.setText("missing", "x"));
    EXPECT_TRUE(t.setText("01_project_code", "P-2"));
    EXPECT_EQ(t.m_values.value("01_project_code"), "P-2");
    QPixmap picture(4, 4);
    EXPECT_FALSE(t.setImage("01_project_code", picture));
    EXPECT_TRUE(t.setImage("11_photo", picture));
    // An image variable keeps its picture apart from m_values, where the word "image" only marks
    // that one is set.
    EXPECT_EQ(t.m_values.value("11_photo"), "image");

    // Values are taken from info at construction, so the id must change before the next object is
    // made. Without a position the object, subobject and position names are blank but the project
    // values remain. The code is "P-1" again because "P-2" was set on the other instance only.
    info.positionId = -1;
    ExportTemplateClass noPosition;
    for (const char* key : {"04_object_name", "05_subobject_name", "06_position_name"})
        EXPECT_TRUE(noPosition.m_values.value(key).isEmpty()) << key;
    EXPECT_EQ(noPosition.m_values.value("01_project_code"), "P-1");
}

TEST_F(ExportTemplateClassTest, ScanListsDescriptionsOfTheKindInNameOrder)
{
    {
        // The scan runs in the constructor, here over a folder without descriptions, so even index
        // 0 is out of range.
        ExportTemplateClass empty;
        EXPECT_TRUE(empty.m_descriptions.isEmpty());
        EXPECT_TRUE(empty.templateNames().isEmpty());
        EXPECT_FALSE(empty.selectTemplate(0));
    }
    // Of the six files written next only A.XML and b.xml are listed. c.xml is of another kind,
    // d.xml has no kind, e.xml is broken XML and f.txt has the wrong extension; the capitals in
    // A.XML do not matter.
    const QString docx = makeDocx(inFolder("r.docx"));
    writeText(inFolder("b.xml"), description("common", "Bee", "r.docx"));
    writeText(inFolder("A.XML"), description("common", QStringLiteral("Альфа"), "r.docx"));
    writeText(inFolder("c.xml"), description("other", "C", "r.docx"));
    writeText(inFolder("d.xml"), "<template><meta><template_type/></meta></template>");
    writeText(inFolder("e.xml"), "<template><meta");
    writeText(inFolder("f.txt"), description("common", "F", "r.docx"));
    ExportTemplateClass t;
    ASSERT_EQ(t.m_descriptions.size(), 2);
    EXPECT_EQ(QFileInfo(t.m_descriptions.value(0)).fileName(), "A.XML");
    EXPECT_EQ(QFileInfo(t.m_descriptions.value(1)).fileName(), "b.xml");
    // The order is that of the file names, not of the titles: sorted by title, the Latin "Bee"
    // would come before the Cyrillic one.
    EXPECT_EQ(t.templateNames(), (QMap<int, QString>{{0, QStringLiteral("Альфа")}, {1, "Bee"}}));
    EXPECT_TRUE(t.readTemplateName(5).isEmpty());
    // With two descriptions the valid indexes are 0 and 1. A refused index leaves m_current_index
    // as it was, here still -1.
    EXPECT_FALSE(t.selectTemplate(2));
    EXPECT_FALSE(t.selectTemplate(-1));
    EXPECT_EQ(t.m_current_index, -1);
    ASSERT_TRUE(t.selectTemplate(1));
    EXPECT_EQ(t.m_template_name, "Bee");
    // The description stores the bare name "r.docx", which is resolved against the templates
    // folder.
    EXPECT_EQ(t.m_docx_path, QDir(folder).filePath("r.docx"));
    EXPECT_EQ(t.m_current_index, 1);
    // The new entry goes to the end, index 2 after 0 and 1, and becomes current at once, although
    // no file was written at that path.
    t.addTemplate("/x/new.xml", true);
    EXPECT_EQ(t.m_current_index, 2);
    EXPECT_EQ(t.m_description_path, "/x/new.xml");
    // Neither the broken e.xml met during the scan nor the refused indexes print a message.
    EXPECT_TRUE(printed.isEmpty());
}

TEST_F(ExportTemplateClassTest, DescriptionsRoundTripAndStorePathsByFolder)
{
    const QString inside = makeDocx(inFolder("report.docx"));
    const QString outside = makeDocx(elsewhere.filePath("far.docx"));
    struct Case { const char* name; QString docx; QString stored; };
    // A .docx in the templates folder is stored by its bare name, one elsewhere by its full path.
    // Both must load back as the full path.
    const QList<Case> cases = {{"inside", inside, "report.docx"}, {"outside", outside, outside}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExportTemplateClass t;
        // The description lies in the templates folder even when its .docx does not: far.docx gets
        // far.docx.xml there.
        t.addTemplate(inFolder(QFileInfo(c.docx).fileName() + ".xml"), true);
        // Quotes, an ampersand and angle brackets in the name must be escaped on saving, or the
        // file would not parse again.
        t.m_template_name = QStringLiteral("Отчёт \"1\" & <2>");
        t.m_docx_path = c.docx;
        t.m_tag_variables = {{"A", "00_project_name"}};
        // Three cases that must survive the round trip: a tag with both a variable and a text, a
        // tag with an empty text, and a tag X that the .docx does not contain.
        t.m_tag_texts = {{"A", "fixed"}, {"B", ""}, {"X", QStringLiteral("нет в файле")}};
        t.m_substituted_tags = {"A", "B", "X"};
        ASSERT_TRUE(t.saveDescription());
        const QDomDocument saved = [&] { QDomDocument d; d.setContent(readAll(t.m_description_path)); return d; }();
        EXPECT_EQ(saved.elementsByTagName("template_docx_path").item(0).toElement().attribute("value"), c.stored);
        EXPECT_EQ(saved.elementsByTagName("template_path").item(0).toElement().attribute("value"),
                  QFileInfo(c.docx).fileName() + ".xml");
        EXPECT_FALSE(readAll(t.m_description_path).startsWith("<?xml"));

        ExportTemplateClass loaded;
        ASSERT_EQ(loaded.m_descriptions.size(), 1);
        ASSERT_TRUE(loaded.selectTemplate(0));
        EXPECT_EQ(loaded.m_template_name, t.m_template_name);
        EXPECT_EQ(loaded.m_docx_path, c.docx);
        EXPECT_EQ(loaded.m_tag_variables, t.m_tag_variables);
        EXPECT_EQ(loaded.m_tag_texts, t.m_tag_texts);
        EXPECT_EQ(loaded.m_substituted_tags, t.m_substituted_tags);
        // The next pass expects exactly one description in the folder, so this one has to go.
        QFile::remove(t.m_description_path);
    }

    // A templates folder moved with its files still finds its .docx.
    ExportTemplateClass t;
    t.addTemplate(inFolder("report.docx.xml"), true);
    t.m_docx_path = inside;
    t.m_template_name = "moved";
    ASSERT_TRUE(t.saveDescription());
    QTemporaryDir moved;
    for (const QString& name : QDir(folder).entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(inFolder(name), moved.filePath(name)));
    // With the original folder deleted the .docx can be found only through the new one, so a
    // stored absolute path would fail here.
    QDir(folder).removeRecursively();
    folder = moved.path();
    ExportTemplateClass after;
    ASSERT_TRUE(after.selectTemplate(0));
    EXPECT_EQ(after.m_docx_path, moved.filePath("report.docx"));
}

TEST_F(ExportTemplateClassTest, FailedLoadsKeepTheTemplateAndReportOnTheCommandLine)
{
    makeDocx(inFolder("r.docx"));
    const QString good = "<substitution tag=\"A\" var=\"00_project_name\"/>";
    struct Case { const char* name; QByteArray text; QString message; };
    // An empty message means that the load fails without printing anything. The missing .docx is
    // reported by its stored name, while an empty path resolves to the folder itself, so the
    // message names the folder. Several cases carry a valid substitution for tag A, so a load that
    // copied its data before all checks had passed would show up in m_tag_variables.
    const QList<Case> cases = {
        {"broken XML", "<template><meta>", QStringLiteral("Ошибка разбора файла %1").arg(inFolder("z.xml"))},
        {"missing docx", description("common", "n", "nowhere.docx", good),
         QStringLiteral("Ошибка файла шаблона nowhere.docx: файл не открывается как документ DOCX")},
        {"empty docx path", description("common", "n", "", good), QStringLiteral("Ошибка файла шаблона %1: файл не открывается как документ DOCX").arg(folder)},
        {"other kind", description("other", "n", "r.docx", good), QString()},
        {"substitution without tag", description("common", "n", "r.docx", good + "<substitution var=\"x\"/>"), QString()},
        {"missing meta", "<template><meta><template_type value=\"common\"/><template_docx_path value=\"r.docx\"/></meta></template>",
         QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExportTemplateClass t;
        t.m_template_name = "before";
        t.m_docx_path = "before.docx";
        t.m_tag_variables = {{"K", "v"}};
        t.m_substituted_tags = {"K"};
        // Written after construction, and loaded through m_description_path directly, so the scan
        // and its indexes play no part here.
        writeText(inFolder("z.xml"), c.text);
        t.m_description_path = inFolder("z.xml");
        printed.clear();
        EXPECT_FALSE(t.loadDescription());
        EXPECT_EQ(printed, c.message.isEmpty() ? QStringList() : QStringList{c.message});
        EXPECT_EQ(t.m_template_name, "before");
        EXPECT_EQ(t.m_docx_path, "before.docx");
        EXPECT_EQ(t.m_tag_variables.keys(), QStringList{"K"});
    }
    ExportTemplateClass t;
    t.m_description_path = inFolder("absent.xml");
    printed.clear();
    EXPECT_FALSE(t.loadDescription());
    // A file that cannot be read has its own message, different from that of a file that does not
    // parse.
    EXPECT_EQ(printed, QStringList{QStringLiteral("Ошибка загрузки файла %1").arg(inFolder("absent.xml"))});

    // Two substitutions of one tag: the later adds only what it carries.
    writeText(inFolder("z.xml"), description("common", "n", "r.docx",
                                             "<substitution tag=\"A\" var=\"01_project_code\"/><substitution tag=\"A\" text=\"t\"/>"));
    t.m_description_path = inFolder("z.xml");
    ASSERT_TRUE(t.loadDescription());
    EXPECT_EQ(t.m_tag_variables, (StringMap{{"A", "01_project_code"}}));
    EXPECT_EQ(t.m_tag_texts, (StringMap{{"A", "t"}}));
}

TEST_F(ExportTemplateClassTest, SelectFailureRestoresThePreviousTemplate)
{
    makeDocx(inFolder("r.docx"));
    writeText(inFolder("a.xml"), description("common", "good", "r.docx", "<substitution tag=\"A\" text=\"x\"/>"));
    writeText(inFolder("b.xml"), description("common", "bad", "missing.docx"));
    ExportTemplateClass t;
    ASSERT_TRUE(t.selectTemplate(0));
    // b.xml names a .docx that was not created. The failed selection must bring back the index,
    // path, name and texts of a.xml together, so that no mix of two templates remains.
    EXPECT_FALSE(t.selectTemplate(1));
    EXPECT_EQ(t.m_current_index, 0);
    EXPECT_EQ(t.m_description_path, t.m_descriptions.value(0));
    EXPECT_EQ(t.m_template_name, "good");
    EXPECT_EQ(t.m_tag_texts, (StringMap{{"A", "x"}}));
}

TEST_F(ExportTemplateClassTest, DescriptionsAreUtf8WhateverTheLocaleCodec)
{
    QTextCodec* before = QTextCodec::codecForLocale();
    // The locale codec is global to the process, so the previous one is kept and set again at the
    // end for the tests that follow.
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("Windows-1251"));
    makeDocx(inFolder("r.docx"));
    ExportTemplateClass t;
    t.addTemplate(inFolder("r.docx.xml"), true);
    t.m_docx_path = inFolder("r.docx");
    t.m_template_name = QStringLiteral("Паспорт скважины");
    ASSERT_TRUE(t.saveDescription());
    // Compares raw bytes: text written through the locale codec would be Windows-1251 here and
    // would not match.
    EXPECT_TRUE(readAll(inFolder("r.docx.xml")).contains(QStringLiteral("Паспорт скважины").toUtf8()));
    ExportTemplateClass loaded;
    ASSERT_TRUE(loaded.selectTemplate(0));
    EXPECT_EQ(loaded.m_template_name, QStringLiteral("Паспорт скважины"));
    EXPECT_EQ(loaded.templateNames().value(0), QStringLiteral("Паспорт скважины"));
    // Saving and loading must not get their UTF-8 by changing the global codec.
    EXPECT_EQ(QTextCodec::codecForLocale()->name(), QByteArray("windows-1251"));
    QTextCodec::setCodecForLocale(before);
}

TEST_F(ExportTemplateClassTest, ExportFillsBoundTagsVariablesFirst)
{
    ExportTemplateClass t;
    // With no template selected there is nothing to fill, and no output file may appear.
    t.exportTo(elsewhere.filePath("none.docx"));
    EXPECT_FALSE(QFile::exists(elsewhere.filePath("none.docx")));

    t.m_docx_path = makeDocx(inFolder("r.docx"));
    // A has both a variable and a text, and the variable wins, giving the project name instead of
    // "loses". B has only a text. C is bound to an unknown variable and becomes empty. D is not
    // bound and keeps its "d".
    t.m_tag_variables = {{"A", "00_project_name"}, {"C", "99_unknown"}};
    t.m_tag_texts = {{"A", "loses"}, {"B", "fixed"}};
    const QString out = elsewhere.filePath("out.docx");
    t.exportTo(out);
    EXPECT_EQ(texts(readXml(out, "word/document.xml").documentElement()),
              (QStringList{QStringLiteral("Проект"), "fixed", "", "d"}));
    // Passes if the call returns: a null argument must be tolerated.
    t.fill(nullptr);
}

} // namespace
