/*
 * Checks the report templates delivered with the module from two sides. The first test runs on the
 * database fixture and goes from each document kind through its descriptions to the tags of the
 * matching document. The second needs no database and compares each packed document with the
 * folder of parts it is built from.
 */
#include "ReportsFixture.h"

#include "PackageCheck.h"
#include "docx/DocxTemplate.h"
#include "docx/ExportTemplateClass.h"
#include "reports/ReportKinds.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <algorithm>

using ShippedReportTemplatesTest = ReportsDbTest;

// Every description beside the module belongs to a document kind of the
// generator and binds tags of its .docx to variables of that kind.
TEST_F(ShippedReportTemplatesTest, EveryDescriptionBelongsToAKindAndBindsItsVariables)
{
    const QStringList descriptions = QDir(ctx().TemplateDir).entryList({"*.xml"}, QDir::Files);
    ASSERT_FALSE(descriptions.isEmpty());
    // Counts the descriptions over all kinds. A file that no kind claims leaves the total short,
    // and one claimed by two kinds makes it too large.
    int listed = 0;
    for (const auto& kind : makeReportTemplates()) {
        EXPECT_FALSE(kind->m_descriptions.isEmpty()) << "no template of " << kind->m_type.toStdString();
        for (int i = 0; i < kind->m_descriptions.size(); ++i, ++listed) {
            // Selecting comes first, because the path, tags and variables read below belong to the
            // selected template.
            ASSERT_TRUE(kind->selectTemplate(i)) << kind->m_descriptions.value(i).toStdString();
            EXPECT_EQ(packageProblems(kind->m_docx_path), QStringList());
            DocxTemplate docx;
            ASSERT_TRUE(docx.open(kind->m_docx_path));
            for (const QString& tag : kind->m_substituted_tags) {
                EXPECT_TRUE(docx.tags().contains(tag)) << tag.toStdString();
                const QString variable = kind->m_tag_variables.value(tag);
                // A tag may be left without a variable, in which case value gives an empty string.
                // A variable that is named has to be known to the kind.
                EXPECT_TRUE(variable.isEmpty() || kind->m_kinds.contains(variable))
                    << kind->m_type.toStdString() << ": " << variable.toStdString();
            }
            docx.close();
        }
    }
    EXPECT_EQ(listed, descriptions.size());
}

// Each packed template holds exactly its source parts, byte for byte, in a
// fixed order, deflated.
TEST(ShippedReportTemplatePackages, EveryEntryEqualsItsSourceFile)
{
    const QDir sources(QStringLiteral(VELKA_SOURCE_DIR "/resources/templates"));
    const QDir shipped(QStringLiteral(VELKA_MODULE_DIR "/templates"));
    // In the source tree each .docx is a folder holding the unpacked parts, hence the filter for
    // directories.
    const QStringList packages = sources.entryList({"*.docx"}, QDir::Dirs);
    ASSERT_GE(packages.size(), 9);
    for (const QString& name : packages) {
        const QString package = shipped.filePath(name);
        const QStringList entries = fixture::entryNames(package);
        ASSERT_FALSE(entries.isEmpty()) << name.toStdString();
        EXPECT_EQ(entries.first(), "[Content_Types].xml");
        QStringList rest = entries.mid(1);
        // The sort compares character codes and ignores language rules, so "_rels/.rels" comes
        // before "docProps/app.xml" on every machine.
        QStringList sorted = rest;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(rest, sorted) << name.toStdString();
        QStringList files;
        // Hidden files have to be included: "_rels/.rels" starts with a dot, and on Unix it would
        // otherwise be missing from the list.
        QDirIterator it(sources.filePath(name), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << QDir(sources.filePath(name)).relativeFilePath(it.next());
        files.sort();
        QStringList names = entries;
        names.sort();
        // Both lists are sorted, so this fails on a part missing from the package as well as on an
        // extra one.
        EXPECT_EQ(names, files) << name.toStdString();
        for (const QString& entry : entries) {
            QFile source(sources.filePath(name + "/" + entry));
            ASSERT_TRUE(source.open(QIODevice::ReadOnly)) << entry.toStdString();
            EXPECT_EQ(fixture::readPart(package, entry), source.readAll()) << name.toStdString() << " " << entry.toStdString();
        }
        // In the zip format method 8 is deflate; an entry stored without compression would give 0.
        for (int method : fixture::entryMethods(package))
            EXPECT_EQ(method, 8) << name.toStdString();
    }
}
