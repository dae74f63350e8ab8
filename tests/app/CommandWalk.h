#pragma once

// A loaded project with its position drawing open, on which the walks over
// the module's command table run every command: three DM marks in rows and
// in the stored drawing (the UCS turned), a closed polyline round them, one
// cycle and one type of thermal stabiliser. And what the walks compare before and after a command.

#include "support/TestDatabase.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

// Each table of the project's schema, its rows as text in one order.
QMap<QString, QStringList> tableRows(TestDatabase& db);
QString dumpTables(TestDatabase& db);

// How many items differ between two lists taken as multisets: an item
// changed counts once (gone from one, new in the other), an item added or
// removed once.
int itemsChanged(QStringList before, QStringList after);

// The entities of the drawing's model space, each with its attributes and
// properties, as the host's dump writes them; and of them the block
// references.
QStringList drawnEntities();
QStringList drawnBlocks();

// The working drawing as DXF bytes; empty when none is open.
QByteArray drawingBytes();

// The handle of the block of the element of that id in the working drawing; 0 when none.
std::int64_t elementBlockHandle(const QString& elementId);

class CommandWalk : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Opens the project with its position drawing, as the host's user would.
    void loadProject();

    std::unique_ptr<TestDatabase> db;
    QTemporaryDir dir;
    QString projectFile;
    int position = -1;
    int dummyHandle = 0;
};
