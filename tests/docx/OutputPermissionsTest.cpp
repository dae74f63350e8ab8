/*
 * Runs a template save and a merge through one loop, each wrapped as a callable that takes the
 * output path. Every writer first creates a new file, whose permissions are compared with those of
 * a probe made by plain QFile, then overwrites a file whose permissions were set beforehand. The
 * source documents and outputs share the fixture's temporary folder.
 */
#include "DocxFixture.h"

#include "docx/DocxMerger.h"
#include "docx/DocxTemplate.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

using namespace fixture;

namespace {

// Documents are written beside the output and renamed into place; the result
// must carry the permissions a plainly written file would: those of a new file
// for a new output, the old file's own when it replaces one.
class OutputPermissionsTest : public ::testing::Test
{
protected:
    QString path(const QString& name) const { return dir.filePath(name); }

    // Measured instead of hard-coded, because on Unix a new file's mode depends on the umask of
    // the process running the tests.
    QFileDevice::Permissions newFilePermissions()
    {
        QFile probe(path("probe.txt"));
        EXPECT_TRUE(probe.open(QIODevice::WriteOnly));
        probe.close();
        const QFileDevice::Permissions permissions = QFileInfo(probe.fileName()).permissions();
        QFile::remove(probe.fileName());
        return permissions;
    }

    QString makeDocument(const QString& name, const QString& text)
    {
        EXPECT_TRUE(writePackage(path(name), minimalPackage(paragraph(textControl("A", {text})))));
        return path(name);
    }

    QTemporaryDir dir;
};

TEST_F(OutputPermissionsTest, WrittenDocumentsKeepOrdinaryPermissions)
{
    const QString source = makeDocument("template.docx", "x");
    const QString second = makeDocument("second.docx", "y");
    const std::function<bool(const QString&)> writers[] = {
        [&](const QString& out) {
            DocxTemplate t;
            const bool saved = t.open(source) && t.setValue("A", "filled") && t.save(out);
            t.close();
            return saved;
        },
        [&](const QString& out) { return DocxMerger::merge({source, second}, out, true); },
    };
    const QFileDevice::Permissions fresh = newFilePermissions();
    // Qt reports the current user's rights as User bits beside the Owner bits, so both sets are
    // needed for the equality below. On Unix this is mode 0660, which differs from the 0644 a new
    // file gets under the common umask 022.
    const QFileDevice::Permissions kept = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
        | QFileDevice::WriteUser | QFileDevice::ReadGroup | QFileDevice::WriteGroup;
    // Numbers the outputs (new0, old0, new1, old1), so the second writer's new file does not
    // already exist.
    int n = 0;
    for (const auto& write : writers) {
        SCOPED_TRACE(n);
        const QString created = path(QStringLiteral("new%1.docx").arg(n));
        ASSERT_TRUE(write(created));
        EXPECT_EQ(QFileInfo(created).permissions(), fresh);

        const QString replaced = path(QStringLiteral("old%1.docx").arg(n));
        QFile old(replaced);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.close();
        ASSERT_TRUE(QFile::setPermissions(replaced, kept));
        ASSERT_TRUE(write(replaced));
        EXPECT_EQ(QFileInfo(replaced).permissions(), kept);
        ++n;
    }
}

} // namespace
