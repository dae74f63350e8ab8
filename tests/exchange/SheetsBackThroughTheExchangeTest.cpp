// A sheet exported for the field and given back to the import is written as
// it was: every text the same text ("true" stays "true", "007" stays "007"),
// a NULL stays NULL, a boolean column's value its boolean, and the measured
// values the export puts beside GGS and TSS sheets refuse nothing.

#include "exchange/ExchangeValues.h"
#include "exchange/InspectionImportPlan.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

// The texts every door is tried with.
const QStringList& texts()
{
    static const QStringList all{
        QStringLiteral("true"),  QStringLiteral("false"), QStringLiteral("t"),    QStringLiteral("f"),
        QStringLiteral("TRUE"),  QStringLiteral("007"),   QStringLiteral("1.50"), QStringLiteral("-0"),
        QStringLiteral("100"),   QStringLiteral("1.5"),   QStringLiteral("null"), QStringLiteral("две\nстроки"),
        QStringLiteral("a;b,c"), QStringLiteral("\"в кавычках\""), QStringLiteral("=1+2"), QString()};
    return all;
}

// A record as the export writes it and the file carries it back.
QJsonObject throughTheFile(const QJsonObject& exported)
{
    const QByteArray file = QJsonDocument(QJsonArray{exported}).toJson(QJsonDocument::Compact);
    return readExchangeJson(file).array().at(0).toObject();
}

} // namespace

TEST(SheetsBackThroughTheExchange, EveryTextComesBackAsTheSameText)
{
    const InspectionColumnTypes types{{QStringLiteral("element_id"), QStringLiteral("integer")},
                                      {QStringLiteral("cycle_id"), QStringLiteral("integer")},
                                      {QStringLiteral("note"), QStringLiteral("text")},
                                      {QStringLiteral("checked"), QStringLiteral("boolean")}};
    for (const char* kind : {"dm", "ggs", "rp", "ts", "tsg", "tss"}) {
        for (const QString& text : texts()) {
            SCOPED_TRACE(std::string(kind) + " «" + text.toStdString() + "»");
            QJsonObject sheet;
            sheet.insert(QStringLiteral("note"), exportValue(QStringLiteral("note"), text.toUtf8(), text.isNull()));
            sheet.insert(QStringLiteral("checked"), exportValue(QStringLiteral("checked"), "t", false, false, true));
            // The element id as the export writes it (a string) is a number in an import record.
            sheet.insert(QStringLiteral("element_id"), 7);
            const InspectionRecordPlan plan =
                planInspectionRecord(QString::fromLatin1(kind), throughTheFile(sheet), 1, &types);
            ASSERT_TRUE(plan.valid) << plan.refusal.toStdString();
            const int note = plan.columns.indexOf(QStringLiteral("note"));
            ASSERT_GE(note, 0);
            if (text.isNull()) {
                EXPECT_EQ(plan.values[note].kind, PlannedValue::Null);
            } else {
                EXPECT_EQ(plan.values[note].text, text);
            }
            const int checked = plan.columns.indexOf(QStringLiteral("checked"));
            ASSERT_GE(checked, 0);
            EXPECT_EQ(plan.values[checked].kind, PlannedValue::Number);
            EXPECT_EQ(plan.values[checked].text, QStringLiteral("1"));
        }
    }
}

// The members the export joins from the measurements go back without a
// refusal and are written into no sheet column.
TEST(SheetsBackThroughTheExchange, MeasuredValuesBesideASheetRefuseNothing)
{
    const InspectionColumnTypes types{{QStringLiteral("element_id"), QStringLiteral("integer")},
                                      {QStringLiteral("cycle_id"), QStringLiteral("integer")},
                                      {QStringLiteral("note"), QStringLiteral("text")}};
    const struct {
        const char* kind;
        QStringList members;
    } kinds[] = {
        {"ggs", {QStringLiteral("water_level")}},
        {"tss", {QStringLiteral("snow_density"), QStringLiteral("snow_height")}},
    };
    for (const auto& k : kinds) {
        QJsonObject sheet{{QStringLiteral("element_id"), 7}, {QStringLiteral("note"), QStringLiteral("x")}};
        for (const QString& m : k.members)
            sheet.insert(m, exportValue(m, "1.25", false, true));
        const InspectionRecordPlan plan = planInspectionRecord(QString::fromLatin1(k.kind), throughTheFile(sheet), 1, &types);
        EXPECT_TRUE(plan.valid) << k.kind << ": " << plan.refusal.toStdString();
        EXPECT_EQ(plan.columns, (QStringList{QStringLiteral("cycle_id"), QStringLiteral("element_id"), QStringLiteral("note")}))
            << k.kind;
    }
    // Another kind's table has no such column: still refused there.
    const InspectionRecordPlan dm = planInspectionRecord(
        QStringLiteral("dm"), QJsonObject{{QStringLiteral("element_id"), 7}, {QStringLiteral("water_level"), 1.25}}, 1, &types);
    EXPECT_FALSE(dm.valid);
}
