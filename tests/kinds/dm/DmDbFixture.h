#pragma once

#include "../KindDbFixture.h"

inline constexpr const char* kDmSeed =
    "insert into positions (position_id, subobject_id, position, appearence) overriding system value values"
        " (1, 1, 'Позиция 1', 1), (2, 1, 'Позиция 2', 2);"
    "insert into positions_attributes (position_id, averagediff) values (1, 2);"
    "insert into dm_elements (element_id, type_id, element_name, state_id, position_id) overriding system value values"
        " (11, 'dm', 'ДМ.001', 'exist', 1), (12, 'dm', 'ДМ.002', 'exist', 1), (13, 'dm', 'ДМ.003', 'exist', 2);"
    "insert into cycles (cycle_id, number, date_start, date_end, description) overriding system value values"
        " (1, 1, '2024-01-01', '2024-01-31', ''), (2, 2, '2024-03-01', '2024-03-31', '');"
    "insert into devices (device_id, name, serial, description) overriding system value values (1, 'Нивелир', '1234', '');"
    "insert into performers (performer_id, fullname, name, post) overriding system value values (1, 'Иванов Иван', 'Иванов И.', '');"
    "insert into dm_meas (element_id, cycle_id, device_id, date, meas, performer_id) values"
        " (11, 1, 1, '2024-01-15', 100.000, 1), (13, 1, 1, '2024-01-15', 50.000, 1);"
    "select setval(pg_get_serial_sequence(t, c), 100) from (values ('dm_elements', 'element_id'),"
        " ('cycles', 'cycle_id'), ('devices', 'device_id'), ('performers', 'performer_id'), ('positions', 'position_id')) s(t, c);";

// The kind's database (KindDbTest) with position 1 current:
//   "Позиция 1" (averagediff 2 cm) and "Позиция 2" (no attributes row);
//   marks 11 «ДМ.001», 12 «ДМ.002» in position 1 and 13 «ДМ.003» in position 2;
//   cycle 1 (2024-01-01..2024-01-31) with ДМ.001 at 100.000 and ДМ.003 at 50.000, cycle 2 (2024-03-01..2024-03-31);
//   device 1 «Нивелир» 1234; performer 1 «Иванов Иван» / «Иванов И.».
class DmDbTest : public KindDbTest
{
protected:
    DmDbTest() : KindDbTest({kDmSeed, QStringLiteral("measures.csv")}) {}
};
