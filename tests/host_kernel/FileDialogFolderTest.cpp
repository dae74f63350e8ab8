// Where a real file dialog starts: never in the folder the program was started
// from, but in the project's folder (or the user's documents before there is
// a project); a path the caller gives stands, a bare file name is put there.

#include "nrxhostgate/hostfilecolumns.h"
#include "nrxhostgate/hostfiledialogs.h"
#include "support/OutsideProgramWait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLocale>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

TEST(FileDialogFolder, StartsInTheProjectsFolderOrTheUsersDocuments)
{
    QTemporaryDir settings, project;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    using Kind = HostFileAnswers::Kind;

    hostSetDocumentFolder(QString());
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString before = QDir(documents).exists() ? documents : QDir::homePath();
    EXPECT_EQ(hostFileDialogFolder(Kind::Open, QString(), "*.velka"), before);
    EXPECT_NE(hostFileDialogFolder(Kind::Open, QString(), "*.velka"), QDir::currentPath());

    hostSetDocumentFolder(project.path());
    EXPECT_EQ(hostFileDialogFolder(Kind::Open, QString(), "*.csv"), project.path());
    EXPECT_EQ(hostFileDialogFolder(Kind::Save, "Отчет.docx", "*.docx"), QDir(project.path()).filePath("Отчет.docx"));
    EXPECT_EQ(hostFileDialogFolder(Kind::Directory, QString(), QString()), project.path());
    // What the caller names in full stands.
    EXPECT_EQ(hostFileDialogFolder(Kind::Open, "/srv/data/dm.csv", "*.csv"), "/srv/data/dm.csv");
    hostSetDocumentFolder(QString());
}

// The file list of the host's dialogs writes sizes and dates in the host's
// locale, not the process's (English under LANG=C).
TEST(FileDialogFolder, TheFileListSpeaksTheHostsLocale)
{
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    QTemporaryDir dir;
    {
        QFile f(dir.filePath("data.csv"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(3000, 'x'));
    }
    QFileSystemModel files;
    const QModelIndex root = files.setRootPath(dir.path());
    // The folder is read in the background: as long as a loaded machine may take.
    ASSERT_TRUE(QTest::qWaitFor([&] { return files.rowCount(root) > 0; }, kOutsideProgramMs))
        << "the folder's file was never listed";
    ASSERT_EQ(files.rowCount(root), 1);
    std::unique_ptr<QAbstractProxyModel> columns(hostLocaleFileColumns(nullptr));
    columns->setSourceModel(&files);
    const QModelIndex row = columns->mapFromSource(files.index(0, 0, root));
    const QString size = columns->index(row.row(), 1, row.parent()).data().toString();
    const QString date = columns->index(row.row(), 3, row.parent()).data().toString();
    EXPECT_FALSE(size.contains(QRegularExpression("[A-Za-z]"))) << size.toStdString();
    EXPECT_TRUE(size.startsWith("2,9")) << size.toStdString();
    EXPECT_EQ(date, QLocale().toString(QFileInfo(dir.filePath("data.csv")).lastModified(), QLocale::ShortFormat));
    EXPECT_FALSE(date.contains(QRegularExpression("[A-Za-z]"))) << date.toStdString();
    QLocale::setDefault(before);
}
