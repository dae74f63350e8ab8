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
// ("Проект/Объект/Подобъект/Позиция 1") current, an empty catalogue, the
// module folder with its icon library and a temporary working folder. Every
// modal dialog must be answered by the test.
class TsgDbTest : public ::testing::Test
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
        ctx.CurrentTsgCatalogID = 1;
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

    // A catalogue entry with the given id; other columns as the defaults of a new record.
    void addEntry(int id, const QString& name, const QString& note, const QString& heat = QString())
    {
        m_db->exec(QStringLiteral("insert into tsg_catalog (catalog_id, name, note, condensator_area, condensator_radius,"
                                  " condensatot_eff, vaporizer_area, vaporizer_length, vaporizer_radius, vaporizer_eff,"
                                  " exchanger_area, exchanger_length, exchanger_radius, exchanger_switch,"
                                  " heat_exchange_params) overriding system value values (%1, '%2', '%3', 0.5, 0.05, 0.9,"
                                  " 1.25, 3, 0.0123456789, 1, 2, 4, 0.02, 1, '%4')")
                       .arg(id)
                       .arg(name, note, heat));
        m_db->exec("select setval(pg_get_serial_sequence('tsg_catalog', 'catalog_id'), (select max(catalog_id) from tsg_catalog))");
    }

    // Stabilisers 7 «ТСГ.100» and 8 «ТСГ.101» in position 1; cycle 1 (2024-03-01..2024-03-31);
    // device 1 SN1; performer 1 «Иванов Иван» / «Иванов И.».
    void addMeasureLookups()
    {
        m_db->exec(
            "insert into tsg_elements (element_id, type_id, element_name, state_id, position_id, x, y, z, h, e, catalog_id)"
            " overriding system value values (7, 'tsg', 'ТСГ.100', 'exist', 1, 0, 0, 0, 1, 5, 1),"
            " (8, 'tsg_g', 'ТСГ.101', 'exist', 1, 1, 1, 0, 1, 5, 1);"
            "insert into cycles (cycle_id, number, date_start, date_end, description) overriding system value values"
            " (1, 1, '2024-03-01', '2024-03-31', 'весна');"
            "insert into devices (device_id, name, serial, description) overriding system value values (1, 'Термометр', 'SN1', '');"
            "insert into performers (performer_id, fullname, name, post) overriding system value values"
            " (1, 'Иванов Иван', 'Иванов И.', 'техник');"
            "select setval(pg_get_serial_sequence(t, c), 100) from (values ('tsg_elements', 'element_id'),"
            " ('cycles', 'cycle_id'), ('devices', 'device_id'), ('performers', 'performer_id')) s(t, c);");
    }

    QString writeFile(const QString& text, const QString& name = QStringLiteral("temps.csv"))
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
