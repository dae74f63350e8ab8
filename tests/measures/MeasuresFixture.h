#pragma once

#include "core/ProjectContext.h"
#include "support/TestDatabase.h"

#include <QString>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

// Puts back what a test changed of the module's one context, and closes a
// connection the test opened.
struct ContextRestorer
{
    ProjectContext& ctx = projectContext();
    QString host = ctx.SQLHost, port = ctx.SQLPort, user = ctx.SQLUser, pass = ctx.SQLPass, database = ctx.SQLDatabase;
    int position = ctx.PositionID, base = ctx.BaseCycleID, current = ctx.CurrentCycleID;
    QMap<int, QStringList> cycles = ctx.Cycles;
    QVector<int> order = ctx.CycleOrder;
    QMap<QString, QString> states = ctx.StateNotes;
    QString moduleDir = ctx.ModuleDir;

    ~ContextRestorer()
    {
        ctx.SQLHost.clear();
        ctx.reconnect();  // closes the connection: the database is about to go
        ctx.Connected = false;
        ctx.SQLHost = host;
        ctx.SQLPort = port;
        ctx.SQLUser = user;
        ctx.SQLPass = pass;
        ctx.SQLDatabase = database;
        ctx.PositionID = position;
        ctx.BaseCycleID = base;
        ctx.CurrentCycleID = current;
        ctx.Cycles = cycles;
        ctx.CycleOrder = order;
        ctx.StateNotes = states;
        ctx.ModuleDir = moduleDir;
    }
};

// A fresh database with the module's context connected to it and the first
// position current:
//   positions 1 "Позиция 1" (current) and 2 "Позиция 2" of "Проект/Объект/Подобъект";
//   marks 11 «ДМ.001», 12 «ДМ.002» in position 1 and 13 «ДМ.003» in position 2;
//   cycles 1 (1–31 Mar 2023, «весна») and 2 (1 Sep–30 Sep 2023, «осень»);
//   devices 1 serial «1234» (нивелир) and 2 «5678» (тахеометр);
//   performers 1 «Иванов И.И.» / «Иванов» (геодезист) and 2 «Петров П.П.» / «Петров» (техник).
class MeasuresDbTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    TestDatabase& db() { return *m_db; }
    ProjectContext& ctx() { return projectContext(); }
    // Closes the module's connection and points it nowhere, so that every
    // connection check fails.
    void dropConnection();

private:
    std::unique_ptr<ContextRestorer> m_restore;
    std::unique_ptr<TestDatabase> m_db;
};
