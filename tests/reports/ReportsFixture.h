#pragma once

#include "DocxFixture.h"
#include "core/ProjectContext.h"
#include "support/TestDatabase.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDomElement>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QToolButton>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

struct ReportsContextRestorer;

// A named child widget of a form; fails the test when there is none.
template <typename T>
T* child(QObject& parent, const char* name)
{
    T* found = parent.findChild<T*>(QString::fromLatin1(name));
    EXPECT_TRUE(found) << name;
    return found;
}

// A fresh database with the module's context connected, the shipped report
// templates and an output folder:
//   project 1 "Проект" / object 1 "Объект" / subobject 1 "Подобъект" with
//   positions 1 "Позиция 1" (current) and 2 "Позиция 2";
//   DM marks in position 1: 11 ДМ.10, 12 ДМ.2, 13 ДМ.1; in position 2: 14 ДМ.3;
//   RP point 21 "Рп.1" in position 1 at x 37.5, y 55.5 (spatial reference
//   9999 is plain longitude/latitude, so it reads N55°30'0.00");
//   cycles 1 (01.03.23 - 31.03.23), 2 (01.06.24 - 30.06.24), 3 (01.09.24 - 30.09.24).
class ReportsDbTest : public ::testing::Test
{
protected:
    ReportsDbTest();
    ~ReportsDbTest() override;
    void SetUp() override;
    void TearDown() override;

    TestDatabase& db() { return *m_db; }
    ProjectContext& ctx() { return projectContext(); }
    void dropConnection();
    QString out(const QString& name) const { return m_out.filePath(name); }
    QString outFolder() const { return m_out.path(); }

    // The rows of the table holding the text, each row as its cells' texts
    // joined by '|' (a cell's paragraphs joined by blanks).
    static QStringList tableRows(const QString& docx, const QString& text);
    static QDomElement tableWith(const QString& docx, const QString& text);

private:
    std::unique_ptr<ReportsContextRestorer> m_restore;
    std::unique_ptr<TestDatabase> m_db;
    QTemporaryDir m_out;
};
