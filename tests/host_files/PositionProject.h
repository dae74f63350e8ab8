#pragma once

#include "support/ElementDrawing.h"
#include "support/HostProject.h"
#include "support/TestDatabase.h"
#include "support/TwoPositionProject.h"

#include "nrxdbgate/NrxDbGate.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// A project file on a test database with its first position current, as a user's
// project is found by the host; the position's drawing is kept in the project's
// "tmp" folder.
struct PositionProject
{
    TestDatabase db;
    QTemporaryDir dir;
    QString position;
    QString projectFile;

    bool make()
    {
        insertTwoPositionProject(db);
        position = QStringLiteral("1000");
        projectFile = writeHostProject(db, dir.path(), position.toInt());
        return !projectFile.isEmpty();
    }

    QString drawingPath() const { return QDir(dir.filePath("tmp")).filePath(QStringLiteral("positionID%1.dwg").arg(position)); }

    // Loading the project and inserting two deformation marks, as a user does.
    QStringList loadAndInsertTwoMarks() const
    {
        return {"VELKA_LOADPROJECT", "@file " + projectFile, "VELKA_INSERT_DM", QStringLiteral("Да"), "", "1,2", "3,4", ""};
    }
};

// The block references in a drawing file's model space; -1 when it cannot be read.
inline int referencesIn(const QString& path)
{
    NcDbDatabase drawing(false, true);
    if (drawing.readDwgFile(path.toStdWString().c_str()) != Nc::eOk)
        return -1;
    return int(modelSpaceReferences(&drawing).size());
}

inline QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
