#pragma once

#include "../KindDbFixture.h"

inline constexpr const char* kGgsSeed =
    "insert into positions (position_id, subobject_id, position, appearence) overriding system value values"
        " (1, 1, 'Позиция 1', 1), (2, 1, 'Позиция 2', 2);"
    "insert into ggs_elements (element_id, type_id, element_name, state_id, position_id, x, y, z, h)"
        " overriding system value values (21, 'ggs', 'G1', 'exist', 1, 10, 20, 5, 1),"
        " (22, 'ggs', 'ГГС.2', 'exist', 1, 30, 40, 6, 1.5), (23, 'ggs', 'G3', 'exist', 2, 0, 0, 0, 0);"
    "insert into cycles (cycle_id, number, date_start, date_end, description) overriding system value values"
        " (1, 1, '2024-01-01', '2024-01-31', 'зима'), (2, 2, '2024-03-01', '2024-03-31', 'весна');"
    "insert into devices (device_id, name, serial, description) overriding system value values (1, 'Уровнемер', 'SN1', '');"
    "insert into performers (performer_id, fullname, name, post) overriding system value values"
        " (1, 'Иванов Иван', 'Иванов И.', 'техник'), (2, 'Петров Петр', 'Петров П.', 'инженер');"
    "insert into ggs_meas (meas_id, element_id, cycle_id, device_id, date, meas, performer_id)"
        " overriding system value values (1, 21, 1, 1, '2024-01-15', -2.5, 1);"
    "select setval(pg_get_serial_sequence(t, c), 100) from (values ('ggs_elements', 'element_id'),"
        " ('cycles', 'cycle_id'), ('devices', 'device_id'), ('performers', 'performer_id'),"
        " ('positions', 'position_id'), ('ggs_meas', 'meas_id')) s(t, c);";

// The kind's database (KindDbTest) with position 1 current:
//   "Позиция 1" and "Позиция 2";
//   wells 21 «G1», 22 «ГГС.2» in position 1 and 23 «G3» in position 2;
//   cycle 1 (2024-01-01..2024-01-31) with G1 at -2.5 (measurement 1), cycle 2 (2024-03-01..2024-03-31);
//   device 1 «Уровнемер» SN1; performers 1 «Иванов Иван» / «Иванов И.» and 2 «Петров Петр» / «Петров П.».
class GgsDbTest : public KindDbTest
{
protected:
    GgsDbTest() : KindDbTest({kGgsSeed, QStringLiteral("levels.csv")}) {}
};
