#pragma once

#include "support/ElementDrawing.h"
#include "support/HostProject.h"
#include "support/TestDatabase.h"

#include "nrxdbgate/NrxDbGate.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// A project file on a test database with one position, as a user's project is
// found by the host; the position's drawing is kept in the project's "tmp" folder.
struct PositionProject
{
    TestDatabase db;
    QTemporaryDir dir;
    QString position;
    QString projectFile;

    bool make()
    {
        const QString project = db.scalar("INSERT INTO projects (name) VALUES ('Проект') RETURNING project_id");
        const QString object = db.scalar(QStringLiteral("INSERT INTO objects (project_id, object) VALUES (%1, 'О') RETURNING object_id").arg(project));
        const QString sub = db.scalar(QStringLiteral("INSERT INTO subobjects (object_id, subobject) VALUES (%1, 'П') RETURNING subobject_id").arg(object));
        position = db.scalar(QStringLiteral("INSERT INTO positions (subobject_id, position) VALUES (%1, 'Позиция') RETURNING position_id").arg(sub));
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
