/*
 * Checks the parts the audit log viewer is built from, without a database or the viewer itself.
 * The digit-aware comparison is tested on pairs of strings and again through the proxy model that
 * sorts with it, so a failure in the proxy test alone points to the proxy. The JSON filler and the
 * calendar styling are each run on a fresh Qt object and read back through Qt's own accessors.
 * Both must also accept a null target without doing anything.
 */
#include "core/AuditLogViewerProxyModel.h"
#include "core/CalendarStyle.h"
#include "core/JsonFieldModel.h"
#include "core/NaturalOrder.h"

#include <QCalendarWidget>
#include <QDateTimeEdit>
#include <QStandardItemModel>
#include <QTextCharFormat>
#include <gtest/gtest.h>

TEST(NaturalOrder, DigitRunsCompareByValue)
{
    // The first differing run decides: for "x10y1" and "x9y2" 10 is greater than 9, so the later 1
    // and 2 do not count. The equal pair must give false, as sorting needs a strict order.
    const struct {
        const char* left;
        const char* right;
        bool less;
    } cases[] = {
        {"9", "10", true},
        {"10", "9", false},
        {"a9", "a10", true},
        {"ДМ.9", "ДМ.10", true},
        {"ДМ.100", "ДМ.99", false},
        {"x2y9", "x2y10", true},
        {"x10y1", "x9y2", false},
        {"a", "b", true},
        {"b", "a", false},
        {"a", "B", true},  // letters by the collation, not by code
        {"а", "б", true},
        {"", "a", true},
        {"same", "same", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(naturalLessThan(QString::fromUtf8(c.left), QString::fromUtf8(c.right)), c.less)
            << c.left << " < " << c.right;
}

namespace {

// An audit log with one row per (table, operation).
QStandardItemModel* logModel(QObject* parent, const QList<QPair<QString, QString>>& rows)
{
    // The parent owns the model, because a proxy does not take ownership of its source.
    auto* model = new QStandardItemModel(parent);
    for (const auto& row : rows)
        model->appendRow({new QStandardItem(row.first), new QStandardItem(row.second)});
    return model;
}

QStringList shownTables(const QSortFilterProxyModel& proxy)
{
    QStringList out;
    for (int i = 0; i < proxy.rowCount(); ++i)
        out << proxy.index(i, 0).data().toString();
    return out;
}

} // namespace

TEST(AuditLogViewerProxyModel, SortsInNaturalOrder)
{
    // Declared before the proxy and so destroyed after it: the source model lives as long as the
    // proxy that reads it.
    QObject owner;
    AuditLogViewerProxyModel proxy;
    proxy.setSourceModel(logModel(&owner, {{"ДМ.10", ""}, {"ДМ.9", ""}, {"ДМ.100", ""}, {"ДМ.2", ""}}));
    proxy.sort(0, Qt::AscendingOrder);
    EXPECT_EQ(shownTables(proxy), QStringList({"ДМ.2", "ДМ.9", "ДМ.10", "ДМ.100"}));
    proxy.sort(0, Qt::DescendingOrder);
    EXPECT_EQ(shownTables(proxy), QStringList({"ДМ.100", "ДМ.10", "ДМ.9", "ДМ.2"}));
}

TEST(FillJsonModel, OneRowPerFieldInKeyOrder)
{
    QStandardItemModel model;
    // The keys are given out of order on purpose, and the null shows as a row with an empty value,
    // not as a missing row.
    fillJsonModel(R"({"name": "ДМ.1", "a": null, "z": 12.5, "flag": true, "n": 3})", &model);
    ASSERT_EQ(model.rowCount(), 5);
    QStringList rows;
    for (int i = 0; i < model.rowCount(); ++i)
        rows << model.item(i, 0)->text() + "=" + model.item(i, 1)->text();
    EXPECT_EQ(rows, QStringList({"a=", "flag=true", "n=3", "name=ДМ.1", "z=12.5"}));
    // The mask drops the vertical flags, so only left or right is compared.
    EXPECT_EQ(model.item(0, 0)->textAlignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    EXPECT_EQ(model.item(0, 1)->textAlignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    EXPECT_FALSE(model.item(0, 0)->isEditable());
    EXPECT_FALSE(model.item(0, 1)->isEditable());

    // Empty text, plain words, a cut-off object and a bare null hold no JSON object, so each
    // leaves the model without rows.
    for (const char* nothing : {"", "not json", "{\"a\": 1", "null"}) {
        QStandardItemModel empty;
        fillJsonModel(QString::fromUtf8(nothing), &empty);
        EXPECT_EQ(empty.rowCount(), 0) << nothing;
    }
    fillJsonModel("{\"a\": 1}", nullptr);  // no model: nothing happens
}

TEST(CalendarStyle, StylesThePopupCalendar)
{
    // A null editor must be let through; returning from the call is the whole check.
    styleCalendarPopup(nullptr);
    QDateTimeEdit editor;
    // Without the popup switched on calendarWidget() returns null, so this has to come before the
    // styling.
    editor.setCalendarPopup(true);
    styleCalendarPopup(&editor);
    QCalendarWidget* calendar = editor.calendarWidget();
    ASSERT_NE(calendar, nullptr);
    const QString sheet = calendar->styleSheet();
    EXPECT_TRUE(sheet.contains("QWidget#qt_calendar_navigationbar { min-height: 48px !important; max-height: 48px "
                               "!important; }"));
    EXPECT_TRUE(sheet.contains("QWidget#qt_calendar_yearbutton,QWidget#qt_calendar_monthbutton"));
    EXPECT_TRUE(sheet.contains("QToolButton { width: 44px; height: 44px; }"));
    const QTextCharFormat header = calendar->headerTextFormat();
    EXPECT_EQ(header.background().color(), QColor("#e0f0ff"));
    EXPECT_EQ(header.foreground().color(), QColor("#003366"));
    // A brush can carry a colour and still paint nothing, so the solid pattern is checked as well.
    EXPECT_EQ(header.background().style(), Qt::SolidPattern);
}
