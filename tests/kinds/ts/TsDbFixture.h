#pragma once

#include "../KindDbFixture.h"

inline constexpr const char* kTsSeed =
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
        " ('cycles', 'cycle_id'), ('devices', 'device_id'), ('performers', 'performer_id'), ('positions', 'position_id')) s(t, c);";

// The kind's database (KindDbTest) with position 1 current:
//   "Позиция 1" and "Позиция 2";
//   wells 21 «TS-1», 22 «TS-2» in position 1 and 23 «TS-3» in position 2;
//   cycles 1 (2023-03-01..2023-03-05) and 2 (2023-03-06..2023-03-31);
//   device 1 «Логгер» SN-7; performer 1 «Иванов Иван Иванович» / «Иванов И.И.».
class TsDbTest : public KindDbTest
{
protected:
    TsDbTest() : KindDbTest({kTsSeed, QStringLiteral("ts.csv")}) {}
};
