#pragma once

#include "../KindDbFixture.h"

inline constexpr const char* kTsgSeed =
    "insert into positions (position_id, subobject_id, position, appearence) overriding system value values"
        " (1, 1, 'Позиция 1', 1);"
    "select setval(pg_get_serial_sequence('positions', 'position_id'), 100);";

// Position 1 ("Позиция 1") current, an empty catalogue, the module folder with
// its icon library and a temporary working folder; every dialog must be
// answered by the test.
class TsgDbTest : public KindDbTest
{
protected:
    TsgDbTest() : KindDbTest({kTsgSeed, QStringLiteral("temps.csv"), true}) {}
    void SetUp() override
    {
        KindDbTest::SetUp();
        projectContext().CurrentTsgCatalogID = 1;
    }

    // A catalogue entry with the given id; other columns as the defaults of a new record.
    void addEntry(int id, const QString& name, const QString& note, const QString& heat = QString())
    {
        db().exec(QStringLiteral("insert into tsg_catalog (catalog_id, name, note, condensator_area, condensator_radius,"
                                 " condensatot_eff, vaporizer_area, vaporizer_length, vaporizer_radius, vaporizer_eff,"
                                 " exchanger_area, exchanger_length, exchanger_radius, exchanger_switch,"
                                 " heat_exchange_params) overriding system value values (%1, '%2', '%3', 0.5, 0.05, 0.9,"
                                 " 1.25, 3, 0.0123456789, 1, 2, 4, 0.02, 1, '%4')")
                      .arg(id)
                      .arg(name, note, heat));
        db().exec("select setval(pg_get_serial_sequence('tsg_catalog', 'catalog_id'), (select max(catalog_id) from tsg_catalog))");
    }

    // Stabilisers 7 «ТСГ.100» and 8 «ТСГ.101» in position 1; cycle 1 (2024-03-01..2024-03-31);
    // device 1 SN1; performer 1 «Иванов Иван» / «Иванов И.».
    void addMeasureLookups()
    {
        db().exec(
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
};
