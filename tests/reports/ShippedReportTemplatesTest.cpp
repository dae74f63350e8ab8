#include "ReportsFixture.h"

#include "PackageCheck.h"
#include "docx/DocxTemplate.h"
#include "docx/ExportTemplateClass.h"
#include "reports/ReportKinds.h"

#include <QDir>

using ShippedReportTemplatesTest = ReportsDbTest;

// Every description beside the module belongs to a document kind of the
// generator and binds tags of its .docx to variables of that kind.
TEST_F(ShippedReportTemplatesTest, EveryDescriptionBelongsToAKindAndBindsItsVariables)
{
    const QStringList descriptions = QDir(ctx().TemplateDir).entryList({"*.xml"}, QDir::Files);
    ASSERT_FALSE(descriptions.isEmpty());
    int listed = 0;
    for (const auto& kind : makeReportTemplates()) {
        EXPECT_FALSE(kind->m_descriptions.isEmpty()) << "no template of " << kind->m_type.toStdString();
        for (int i = 0; i < kind->m_descriptions.size(); ++i, ++listed) {
            ASSERT_TRUE(kind->selectTemplate(i)) << kind->m_descriptions.value(i).toStdString();
            EXPECT_EQ(packageProblems(kind->m_docx_path), QStringList());
            DocxTemplate docx;
            ASSERT_TRUE(docx.open(kind->m_docx_path));
            for (const QString& tag : kind->m_substituted_tags) {
                EXPECT_TRUE(docx.tags().contains(tag)) << tag.toStdString();
                const QString variable = kind->m_tag_variables.value(tag);
                EXPECT_TRUE(variable.isEmpty() || kind->m_kinds.contains(variable))
                    << kind->m_type.toStdString() << ": " << variable.toStdString();
            }
            docx.close();
        }
    }
    EXPECT_EQ(listed, descriptions.size());
}
