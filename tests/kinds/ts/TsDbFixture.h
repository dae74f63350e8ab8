#pragma once

#include "../../measures/MeasuresFixture.h"

#include <QFile>
#include <QTemporaryDir>

// A fresh database with the module's context connected and position 1 current:
//   "Проект/Объект/Подобъект/Позиция 1" and "Позиция 2";
//   wells 21 «TS-1», 22 «TS-2» in position 1 and 23 «TS-3» in position 2;
//   cycles 1 (2023-03-01..2023-03-05) and 2 (2023-03-06..2023-03-31);
//   device 1 «Логгер» SN-7; performer 1 «Иванов Иван Иванович» / «Иванов И.И.».
class TsDbTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VELKA_REQUIRE_DB();
        m_restore = std::make_unique<ContextRestorer>();
        m_db = std::make_unique<TestDatabase>();
        m_db->exec(
            "insert into projects (project_id, name) overriding system value values (1, 'Проект');"
            "insert into objects (object_id, project_id, object, appearence) overriding system value values (1, 1, 'Объект', 1);"
            "insert into subobjects (subobject_id, object_id, subobject, appearence) overriding system value values (1, 1, 'Подобъект', 1);"
            "insert into positions (position_id, subobject_id, position, appearence) overriding system value values"
            " (1, 1, 'Позиция 1', 1), (2, 1, 'Позиция 2', 2);"
            "insert into ts_elements (element_id, type_id, element_name, state_id, position_id) overriding system value values"
            " (21, 'ts', 'TS-1', 'exist', 1), (22, 'ts', 'TS-2', 'exist', 1), (23, 'ts', 'TS-3', 'exist', 2);"
            "insert into cycles (cycle_id, number, date_start, date_end, description) overriding system value values"
            " (1, 1, '2023-03-01', '2023-03-05', ''), (2, 2, '2023-03-06', '2023-03-31', '');"
            "insert into devices (device_id, name, serial, description) overriding system value values (1, 'Логгер', 'SN-7', '');"
            "insert into performers (performer_id, fullname, name, post) overriding system value values"
            " (1, 'Иванов Иван Иванович', 'Иванов И.И.', '');"
            "select setval(pg_get_serial_sequence(t, c), 100) from (values ('ts_elements', 'element_id'),"
            " ('cycles', 'cycle_id'), ('devices', 'device_id'), ('performers', 'performer_id'), ('positions', 'position_id')) s(t, c);");
        m_db->pointAt(projectContext());
        ASSERT_TRUE(projectContext().reconnect());
        projectContext().Connected = true;
        projectContext().PositionID = 1;
    }
    void TearDown() override
    {
        m_restore.reset();
        m_db.reset();
    }

    TestDatabase& db() { return *m_db; }

    // A file in the temporary folder with these bytes.
    QString writeFile(const QByteArray& bytes, const QString& name = QStringLiteral("ts.csv"))
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }

private:
    std::unique_ptr<ContextRestorer> m_restore;
    std::unique_ptr<TestDatabase> m_db;
    QTemporaryDir m_dir;
};
