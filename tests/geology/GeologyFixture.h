/*
 * Gives each geology test its own database with a small chain of project, object, subobject,
 * position and two wells, and turns the global project context to it. SetUp saves the context's
 * settings before changing them, and TearDown puts them back, so tests must reach the database
 * through this fixture. The helpers add catalogue entries and layers by direct SQL, without the
 * code under test. answerBox queues the reply to a message box before the call that opens it.
 */
#pragma once

#include "core/ProjectContext.h"
#include "support/QtPrinting.h"
#include "kinds/geology/HatchPatterns.h"
#include "nrxhostgate/hostdialogdriver.h"
#include "support/TestDatabase.h"

#include <QMessageBox>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

// Lets gtest print a list readably when a comparison fails.
inline void PrintTo(const QStringList& list, std::ostream* out) { *out << '[' << list.join(" | ").toStdString() << ']'; }

// A fresh database holding a project, a position and one geology well and
// one thermometric well in it; the module's context points at it, with the
// module folder of the build (whose pats/ holds the shipped patterns).
class GeologyFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VELKA_REQUIRE_DB();
        m_db = std::make_unique<TestDatabase>();
        ProjectContext& ctx = projectContext();
        // TearDown restores these by index, so the order here and there must stay the same.
        m_saved = QStringList{ctx.SQLHost, ctx.SQLPort, ctx.SQLUser, ctx.SQLPass, ctx.SQLDatabase, ctx.ModuleDir};
        m_savedProject = ctx.ProjectID;
        m_savedPosition = ctx.PositionID;
        m_db->pointAt(ctx);
        ASSERT_TRUE(ctx.reconnect());
        ctx.Connected = true;
        ctx.ModuleDir = QStringLiteral(VELKA_MODULE_DIR "/");
        clearHatchPatterns();
        m_project = m_db->scalar("INSERT INTO projects (name) VALUES ('Проект') RETURNING project_id").toInt();
        const QString object = m_db->scalar(
            QStringLiteral("INSERT INTO objects (project_id, object) VALUES (%1, 'Объект') RETURNING object_id").arg(m_project));
        const QString subobject = m_db->scalar(
            QStringLiteral("INSERT INTO subobjects (object_id, subobject) VALUES (%1, 'Подобъект') RETURNING subobject_id")
                .arg(object));
        m_position = m_db->scalar(QStringLiteral("INSERT INTO positions (subobject_id, position) VALUES (%1, 'Позиция') "
                                                 "RETURNING position_id").arg(subobject)).toInt();
        ctx.ProjectID = m_project;
        ctx.PositionID = m_position;
        m_well = m_db->scalar(QStringLiteral("INSERT INTO igs_elements (element_name, position_id) VALUES ('C-1', %1) "
                                             "RETURNING element_id").arg(m_position)).toInt();
        m_tsWell = m_db->scalar(QStringLiteral("INSERT INTO ts_elements (element_name, position_id) VALUES ('T-1', %1) "
                                               "RETURNING element_id").arg(m_position)).toInt();
        // Set last, so TearDown restores the context only after a SetUp that ran to its end.
        m_active = true;
    }

    void TearDown() override
    {
        // Done before the m_active check, so answers a test left unused do not reach the next one,
        // even after a SetUp that stopped early.
        HostDialogDriver::instance().clearAnswers();
        clearHatchPatterns();
        if (!m_active)
            return;
        ProjectContext& ctx = projectContext();
        // The context reconnects with an empty host while m_db still exists, before the database
        // object is destroyed. The saved settings are then put back without another reconnect.
        ctx.SQLHost.clear();
        ctx.reconnect();
        ctx.Connected = false;
        ctx.SQLHost = m_saved[0];
        ctx.SQLPort = m_saved[1];
        ctx.SQLUser = m_saved[2];
        ctx.SQLPass = m_saved[3];
        ctx.SQLDatabase = m_saved[4];
        ctx.ModuleDir = m_saved[5];
        ctx.ProjectID = m_savedProject;
        ctx.PositionID = m_savedPosition;
        m_db.reset();
    }

    TestDatabase& db() { return *m_db; }
    // The connection the code under test uses. It is separate from db().conn(), so a test can hold
    // locks on one while it imports over the other.
    PGconn* conn() { return projectContext().connection(); }

    // A catalogue entry; returns its ege_id.
    int addEge(const QString& code, const QString& name, const QString& pattern = QString(),
               const QString& color = QStringLiteral("#C8B48C"), int project = -2)
    {
        // -2 stands for the fixture's own project; any other number is written as given.
        const QString p = project == -2 ? QString::number(m_project) : QString::number(project);
        return m_db->scalar(QStringLiteral("INSERT INTO geology_ege_catalog (project_id, code, name, hatch_pattern_name, "
                                           "hatch_scale, color_hex) VALUES (%1, %2, %3, %4, 1, %5) RETURNING ege_id")
                                .arg(p, quote(code), quote(name), pattern.isNull() ? "NULL" : quote(pattern), quote(color)))
            .toInt();
    }
    void addLayer(const QString& table, int well, int ege, double from, double to, const QString& description = QString())
    {
        // A null description is stored as NULL, an empty one as ''. It is the last arg(), so a %1
        // inside it is not replaced.
        m_db->exec(QStringLiteral("INSERT INTO %1 (element_id, ege_id, depth_from, depth_to, description) "
                                  "VALUES (%2, %3, %4, %5, %6)")
                       .arg(table).arg(well).arg(ege).arg(from).arg(to)
                       .arg(description.isNull() ? QStringLiteral("NULL") : quote(description)));
    }
    // Doubles single quotes for an SQL literal: a'b becomes 'a''b'.
    static QString quote(const QString& s) { return "'" + QString(s).replace("'", "''") + "'"; }

    int m_project = -1, m_position = -1, m_well = -1, m_tsWell = -1;

private:
    std::unique_ptr<TestDatabase> m_db;
    QStringList m_saved;
    int m_savedProject = -1, m_savedPosition = -1;
    bool m_active = false;
};

// Answers the next message box with a button and records "title: text".
inline void answerBox(QStringList* seen, const QString& button)
{
    // The handler runs later, when the dialog opens, and writes through the pointer, so the list
    // must still exist then.
    HostDialogDriver::instance().answerNext([seen, button](QWidget* d) {
        auto* box = qobject_cast<QMessageBox*>(d);
        if (box)
            *seen << box->windowTitle() + ": " + box->text();
        else
            *seen << QStringLiteral("(not a message box) ") + d->windowTitle();
        // The button is clicked for other dialogs too; the marker recorded above then makes the
        // test's text comparison fail.
        HostDialogActions::click(d, button);
    });
}
