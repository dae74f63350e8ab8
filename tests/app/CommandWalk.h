#pragma once

// A loaded project with its position drawing open, on which the walks over
// the module's command table run every command: three DM marks in rows and
// in the stored drawing (the UCS turned), a closed polyline round them, one
// cycle and one type of thermal stabiliser. And what the walks compare before and after a command.

#include "support/TestDatabase.h"

#include "nrxhostgate/hostinput.h"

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

// Answers every prompt as a user who goes on would: a point (the first one
// given, then each a step further), the first element's block (or the
// polyline, where a contour or a line is asked), 1 for a number, the default
// where there is one, else the first keyword. After `answers` answers it gives
// Esc, which ends the repeating prompts (the next point of an insertion).
class GoingOnInput : public HostInputSource
{
public:
    GoingOnInput() = default;
    GoingOnInput(double x, double y, double stepX, double stepY, int answers)
        : m_x(x), m_y(y), m_stepX(stepX), m_stepY(stepY), m_answers(answers)
    {
    }
    HostAnswer read(const HostPrompt& prompt) override;
    bool asksAgain() const override { return false; }

    QStringList prompts;

private:
    double m_x = 47, m_y = 25, m_stepX = 7, m_stepY = 0;
    int m_answers = 6;
    int m_answered = 0;
};

// Ends a dialog as a user who goes on does: presses its OK (or the button
// that does its work), which may refuse and keep the dialog open, and then
// cancels it; a dialog without such a button is accepted; one whose button
// is disabled can only be cancelled.
void pressGoOn(QWidget* dialog);

class CommandWalk : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Opens the project with its position drawing, as the host's user would.
    void loadProject();

    // The database made out of the server's lists of databases (TestDatabase::OutOfServerLists).
    bool keptOutOfServerLists = false;
    std::unique_ptr<TestDatabase> db;
    QTemporaryDir dir;
    QString projectFile;
    int position = -1;
    int dummyHandle = 0;
};
