#pragma once

#include "support/QtPrinting.h"
#include "support/TestDatabase.h"

#include <QString>
#include <gtest/gtest.h>
#include <memory>

// Points the module's project context at a fresh test database holding one
// project, object, subobject and two positions, and makes the first position
// current. Everything is put back afterwards.
class ElementDbFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    TestDatabase& db() { return *m_db; }
    int position() const { return m_position; }
    int otherPosition() const { return m_otherPosition; }

private:
    std::unique_ptr<TestDatabase> m_db;
    int m_position = -1;
    int m_otherPosition = -1;
    QString m_host, m_port, m_user, m_pass, m_database;
    int m_savedPosition = -1;
    bool m_changed = false;
};
