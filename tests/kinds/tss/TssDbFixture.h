#pragma once

#include "../KindDbFixture.h"

inline constexpr const char* kTssSeed =
    "insert into positions (position_id, subobject_id, position, appearence) overriding system value values"
        " (1, 1, 'Позиция 1', 1);"
    "select setval(pg_get_serial_sequence('positions', 'position_id'), 100);";

// Position 1 ("Позиция 1") current, the module folder with its icon library
// and a temporary working folder; every dialog must be answered by the test.
class TssDbTest : public KindDbTest
{
protected:
    TssDbTest() : KindDbTest({kTssSeed, QStringLiteral("snow.csv"), true}) {}

    // Points 7 «Т.1» (tss_p) and 8 «Т.2» (tss_h) in position 1; cycle 1 (2024-03-01..2024-03-31);
    // device 1 SN1; performer 1 «Иванов Иван» / «Иванов И.».
    void addMeasureLookups()
    {
        db().exec(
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
};
