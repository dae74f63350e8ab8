// Where a real file dialog starts: never in the folder the program was started
// from, but in the project's folder (or the user's documents before there is
// a project); a path the caller gives stands, a bare file name is put there.

#include "nrxhostgate/hostfiledialogs.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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
