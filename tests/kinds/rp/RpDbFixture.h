#pragma once

#include "../KindDbFixture.h"

inline constexpr const char* kRpSeed =
    "insert into positions (position_id, subobject_id, position, appearence) overriding system value values"
        " (1, 1, 'P1', 1), (2, 1, 'P2', 2);"
    "insert into rp_elements (element_id, type_id, element_name, state_id, position_id, x, y, z, h) overriding system value values"
        " (21, 'rp_gl', 'RP1', 'exist', 1, 10, 20, 152.34567, 0.5), (22, 'rp_gl', 'RP2', 'exist', 1, 30, 40, 100, 0),"
        " (23, 'rp_gl', 'RP3', 'exist', 2, 50, 60, 0, 0);"
    "insert into cycles (cycle_id, number, date_start, date_end, description) overriding system value values"
        " (1, 1, '2024-05-01', '2024-05-31', 'C1'), (2, 2, '2024-06-01', '2024-06-30', 'C2');"
    "insert into devices (device_id, name, serial, description) overriding system value values (1, 'Нивелир', 'SN1', '');"
    "insert into states (state_id, note, colorindex) values ('broken', 'Поврежден', 1);"
    "insert into performers (performer_id, fullname, name, post) overriding system value values (1, 'Иванов Иван', 'Иванов И.', '');"
    "select setval(pg_get_serial_sequence(t, c), 100) from (values ('rp_elements', 'element_id'),"
        " ('cycles', 'cycle_id'), ('devices', 'device_id'), ('performers', 'performer_id'), ('positions', 'position_id')) s(t, c);";

// The kind's database (KindDbTest) with position 1 current:
//   "P1" and "P2";
//   RP 21 «RP1», 22 «RP2» (rp_gl, exist) in P1 and 23 «RP3» in P2;
//   cycle 1 «C1» (2024-05-01..2024-05-31) and 2 «C2» (2024-06-01..2024-06-30);
//   states exist and broken (colour 1); device 1 «Нивелир» SN1; performer 1 «Иванов Иван» / «Иванов И.».
class RpDbTest : public KindDbTest
{
protected:
    RpDbTest() : KindDbTest({kRpSeed, QStringLiteral("rp.csv")}) {}
    void SetUp() override
    {
        KindDbTest::SetUp();
        EXPECT_TRUE(projectContext().loadCycles());
        EXPECT_TRUE(projectContext().loadStates());
    }
};
