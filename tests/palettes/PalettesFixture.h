#pragma once

#include "measures/MeasuresFixture.h"

#include <memory>

// A fresh database with the module's context connected to it:
//   "Проект/Объект/Подобъект" with positions 1 "Поз.1" (current) and 2 "Поз.2";
//   marks 11 «ДМ2», 12 «ДМ10» in Поз.1 and 13 «ДМ1a» in Поз.2; a well 31 «ИГС1» in Поз.1;
//   a benchmark 41 «Р1» in Поз.2; cycles 1 (number 1) and 2 (number 2).
class PalettesDbTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    TestDatabase& db() { return *m_db; }

private:
    std::unique_ptr<ContextRestorer> m_restore;
    std::unique_ptr<TestDatabase> m_db;
};
