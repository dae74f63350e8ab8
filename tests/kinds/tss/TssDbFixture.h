#pragma once

#include "../../measures/MeasuresFixture.h"
#include "hostqt/iconlibrary.h"
#include "nrxhostgate/hostdialogdriver.h"
#include "nrxhostgate/hostfiledialogs.h"

#include <QDialog>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>

// A fresh database with the module's context connected to it, position 1
// ("Проект/Объект/Подобъект/Позиция 1") current, the
// module folder with its icon library and a temporary working folder. Every
// modal dialog must be answered by the test.
class TssDbTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VELKA_REQUIRE_DB();
        m_restore = std::make_unique<ContextRestorer>();
        m_workDir = projectContext().WorkDir;
        m_db = std::make_unique<TestDatabase>();
        m_db->exec(
            "insert into projects (project_id, name) overriding system value values (1, 'Проект');"
            "insert into objects (object_id, project_id, object, appearence) overriding system value values (1, 1, 'Объект', 1);"
            "insert into subobjects (subobject_id, object_id, subobject, appearence) overriding system value values (1, 1, 'Подобъект', 1);"
            "insert into positions (position_id, subobject_id, position, appearence) overriding system value values"
            " (1, 1, 'Позиция 1', 1);"
            "select setval(pg_get_serial_sequence('positions', 'position_id'), 100);");
        m_db->pointAt(projectContext());
        ASSERT_TRUE(projectContext().reconnect());
        ProjectContext& ctx = projectContext();
        ctx.Connected = true;
        ctx.PositionID = 1;
        ctx.ModuleDir = QStringLiteral(VELKA_MODULE_DIR "/");
        ctx.WorkDir = m_dir.path();
        HostDialogDriver::instance().resetUnanswered();
        HostFileAnswers::instance().clearRequests();
    }
    void TearDown() override
    {
        if (m_restore) {
            EXPECT_EQ(HostDialogDriver::instance().pendingAnswers(), 0);
            EXPECT_EQ(HostDialogDriver::instance().unanswered(), 0);
            EXPECT_FALSE(HostFileAnswers::instance().hasAnswer());
            projectContext().WorkDir = m_workDir;
        }
        HostDialogDriver::instance().clearAnswers();
        HostFileAnswers::instance().clear();
        setIconLibrariesMissing(false);
        m_restore.reset();
        m_db.reset();
    }

    TestDatabase& db() { return *m_db; }
    QString dirPath(const QString& name) const { return m_dir.filePath(name); }

    // Points 7 «Т.1» (tss_p) and 8 «Т.2» (tss_h) in position 1; cycle 1 (2024-03-01..2024-03-31);
    // device 1 SN1; performer 1 «Иванов Иван» / «Иванов И.».
    void addMeasureLookups()
    {
        m_db->exec(
            "insert into tss_elements (element_id, type_id, element_name, state_id, position_id, x, y, z, h)"
            " overriding system value values (7, 'tss_p', 'Т.1', 'exist', 1, 0, 0, 0, 1),"
            " (8, 'tss_h', 'Т.2', 'exist', 1, 1, 1, 0, 1);"
            "insert into cycles (cycle_id, number, date_start, date_end, description) overriding system value values"
            " (1, 1, '2024-03-01', '2024-03-31', 'весна');"
            "insert into devices (device_id, name, serial, description) overriding system value values (1, 'Плотномер', 'SN1', '');"
            "insert into performers (performer_id, fullname, name, post) overriding system value values"
            " (1, 'Иванов Иван', 'Иванов И.', 'техник');"
            "select setval(pg_get_serial_sequence(t, c), 100) from (values ('tss_elements', 'element_id'),"
            " ('cycles', 'cycle_id'), ('devices', 'device_id'), ('performers', 'performer_id')) s(t, c);");
    }

    QString writeFile(const QString& text, const QString& name = QStringLiteral("snow.csv"))
    {
        QFile f(m_dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(text.toUtf8());
        return f.fileName();
    }

    // Answers the next message box, keeping its title and text.
    void answerMessageBox(QString* seen)
    {
        HostDialogDriver::instance().answerNext([seen](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            *seen = box ? box->windowTitle() + QLatin1Char('|') + box->text() : QStringLiteral("no message box");
            if (box)
                box->accept();
            else
                static_cast<QDialog*>(w)->reject();
        });
    }

private:
    std::unique_ptr<ContextRestorer> m_restore;
    std::unique_ptr<TestDatabase> m_db;
    QTemporaryDir m_dir;
    QString m_workDir;
};
