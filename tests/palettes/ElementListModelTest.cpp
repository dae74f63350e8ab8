/*
 * Checks the table model of the element list on its own, with no database and no view. TwoRows
 * fills a model the way a load does: name maps first, then rows appended between beginLoad and
 * endLoad, with repeated strings stored as indexes from textIndex. The first test reads each role
 * straight from those rows. The second sets values over them and checks that the read values, the
 * other row and the cellChanged signal behave, until a new load drops everything.
 */
#include "palettes/ElementListModel.h"
#include "palettes/ElementMaps.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <cmath>

namespace {

using M = ElementListModel;

// Two marks as the list reads them: one with every field, one with null coordinates and files
// of a kind that keeps none.
struct TwoRows
{
    M model;
    TwoRows()
    {
        // Runs before the maps below are wrapped in QVariants and later taken out again with
        // value<StringMap>() and value<ComboData>().
        registerElementMapTypes();
        // Type names are given per element table. Only dm_elements gets a map here, so row a
        // resolves "dm" to "Марка".
        model.setTypeNames(QStringLiteral("dm_elements"), QVariant::fromValue(StringMap{{"dm", "Марка"}}));
        model.setStateNames(QVariant::fromValue(StringMap{{"exist", "Существующий"}}));
        model.setPositionNames(QVariant::fromValue(ComboData{{1, "Поз.1"}}));
        model.beginLoad();
        M::Row a;
        a.id = 11;
        a.positionId = 1;
        a.version = 7;
        a.name = QStringLiteral("ДМ2");
        // Slots 0, 1 and 3 are X, Y and H. Slot 2, Z, is left alone and has to read as "0.0000".
        a.coordinates[0] = 10.1234;
        a.coordinates[1] = 20.5678;
        a.coordinates[3] = 1;
        a.table = model.textIndex(QStringLiteral("dm_elements"));
        a.type = model.textIndex(QStringLiteral("dm"));
        a.state = model.textIndex(QStringLiteral("exist"));
        a.measures = model.textIndex(QStringLiteral("Цикл: 1,2"));
        a.files[0] = M::FileLoaded;
        a.files[1] = M::FileMissing;
        model.append(std::move(a));
        M::Row b;
        b.id = 12;
        b.name = QStringLiteral("ИГС1");
        // One bit per coordinate, so 0xf marks all four as null. Display still gives "0.00", while
        // UserRole + 3 gives an invalid QVariant.
        b.nullCoordinates = 0xf;
        b.table = model.textIndex(QStringLiteral("igs_elements"));
        // The state names hold only "exist". This id has to show as empty text and still come back
        // whole from UserRole.
        b.state = model.textIndex(QStringLiteral("gone"));
        b.measures = model.textIndex(QStringLiteral("Нет"));
        model.append(std::move(b));
        model.endLoad();
    }
};

// The display text is rounded and the exact number is kept under UserRole + 3: 10.1234 shows as
// "10.12" but is still read as 10.1234. X has two decimals, Z and H four.
TEST(ElementListModel, CellsAnswerEachRoleFromTheRow)
{
    TwoRows t;
    const M& m = t.model;
    ASSERT_EQ(m.rowCount(), 2);
    ASSERT_EQ(m.columnCount(), int(M::ColumnCount));
    const struct {
        int row, column, role;
        QVariant expected;
    } cases[] = {
        {0, M::IdCol, Qt::DisplayRole, "11"},
        {0, M::IdCol, Qt::UserRole, 11},
        {0, M::IdCol, Qt::UserRole + 1, "dm_elements"},
        {0, M::IdCol, Qt::UserRole + 2, "position_id"},
        {0, M::IdCol, Qt::UserRole + 3, qint64(7)},
        {0, M::NameCol, Qt::EditRole, "ДМ2"},
        {0, M::NameCol, Qt::UserRole, "ДМ2"},
        {0, M::TypeCol, Qt::DisplayRole, "Марка"},
        {0, M::TypeCol, Qt::UserRole, "dm"},
        {0, M::StateCol, Qt::DisplayRole, "Существующий"},
        {1, M::StateCol, Qt::DisplayRole, ""},  // an id the names lack
        {1, M::StateCol, Qt::UserRole, "gone"},
        {0, M::PositionCol, Qt::DisplayRole, "Поз.1"},
        {0, M::PositionCol, Qt::UserRole, 1},
        {0, M::PositionCol, Qt::UserRole + 1, 1},
        {0, M::XCol, Qt::DisplayRole, "10.12"},
        {0, M::XCol, Qt::UserRole, "10.12"},
        {0, M::XCol, Qt::UserRole + 3, 10.1234},
        {0, M::ZCol, Qt::DisplayRole, "0.0000"},
        {0, M::HCol, Qt::DisplayRole, "1.0000"},
        {1, M::XCol, Qt::DisplayRole, "0.00"},
        {1, M::XCol, Qt::UserRole + 3, QVariant()},  // null stays null, not 0
        {0, M::XCol, Qt::TextAlignmentRole, int(Qt::AlignCenter)},
        {0, M::NameCol, Qt::TextAlignmentRole, QVariant()},
        {0, M::MeasuresCol, Qt::DisplayRole, "Цикл: 1,2"},
        {1, M::MeasuresCol, Qt::DisplayRole, "Нет"},
        {0, M::PhotoCol, Qt::DisplayRole, "загр."},
        {0, M::AbrisCol, Qt::DisplayRole, "нет"},
        {1, M::GeocolCol, Qt::DisplayRole, "-"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(m.cell(c.row, c.column, c.role), c.expected) << c.row << "," << c.column << " role " << c.role;
    // UserRole + 2 carries the whole map of choices behind the cell, not just the entry of this
    // row.
    EXPECT_EQ(m.cell(0, M::TypeCol, Qt::UserRole + 2).value<StringMap>().value("dm"), "Марка");
    EXPECT_EQ(m.cell(0, M::PositionCol, Qt::UserRole + 2).value<ComboData>().value(1), "Поз.1");
    for (int column : {int(M::IdCol), int(M::MeasuresCol), int(M::PhotoCol)})
        EXPECT_FALSE(m.index(0, column).flags() & Qt::ItemIsEditable) << column;
    for (int column : {int(M::NameCol), int(M::TypeCol), int(M::PositionCol), int(M::HCol)})
        EXPECT_TRUE(m.index(0, column).flags() & Qt::ItemIsEditable) << column;
}

TEST(ElementListModel, WhatIsSetIsKeptPerRoleAndEachChangeIsTold)
{
    TwoRows t;
    M& m = t.model;
    QSignalSpy changed(&m, &M::cellChanged);
    // setData without a role means EditRole. The comma is kept as typed, since the model neither
    // parses nor reformats the text.
    ASSERT_TRUE(m.setData(m.index(0, M::XCol), QStringLiteral("12,5")));
    EXPECT_EQ(m.text(0, M::XCol), "12,5");
    EXPECT_EQ(m.cell(0, M::XCol, Qt::UserRole), "10.12");  // the text as read stays
    EXPECT_EQ(m.cell(0, M::XCol, Qt::UserRole + 3), 10.1234);
    EXPECT_EQ(m.text(1, M::XCol), "0.00");  // another row keeps its own
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0], (QList<QVariant>{0, int(M::XCol)}));
    // An equal value is no change; a null set on a role is kept as null.
    m.setData(m.index(0, M::XCol), QStringLiteral("12,5"), Qt::EditRole);
    EXPECT_EQ(changed.size(), 1);
    // An invalid QVariant counts as a set value here: it hides the 10.1234 read from the row
    // rather than uncovering it again.
    m.setData(m.index(0, M::XCol), QVariant(), Qt::UserRole + 3);
    EXPECT_EQ(changed.size(), 2);
    EXPECT_FALSE(m.cell(0, M::XCol, Qt::UserRole + 3).isValid());
    // A reload forgets what was set.
    m.beginLoad();
    m.endLoad();
    EXPECT_EQ(m.rowCount(), 0);
}

} // namespace
