#include "exchange/InspectionImportPlan.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

QJsonObject object(const char* json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

} // namespace

TEST(InspectionImportPlan, ReplacesTheCycleDropsTheSheetIdAndSortsTheColumns)
{
    const InspectionRecordPlan plan = planInspectionRecord(
        QStringLiteral("dm"),
        object(R"({"note": "it's", "inspect_id": "5", "cycle_id": 7, "element_id": 1234567, "railset": true,
                   "markmark": 12.5, "state_id": null, "extra": {"a": [1, 2]}, "photos": ""})"),
        3);
    ASSERT_TRUE(plan.valid);
    EXPECT_EQ(plan.elementId, 1234567);
    EXPECT_EQ(plan.columns, (QStringList{"cycle_id", "element_id", "extra", "markmark", "note", "railset", "state_id"}));
    QStringList texts;
    for (const PlannedValue& v : plan.values)
        texts << sqlValueText(nullptr, v);
    EXPECT_EQ(texts, (QStringList{"3", "1234567", "'{\"a\":[1,2]}'", "12.5", "'it''s'", "1", "NULL"}));
    EXPECT_EQ(plan.photo, InspectionRecordPlan::NoPhoto);
    EXPECT_TRUE(plan.wellColumns.isEmpty());
    EXPECT_EQ(insertSheetStatement(nullptr, plan),
              QStringLiteral("INSERT INTO \"public\".\"dm_inspection\" (\"cycle_id\", \"element_id\", \"extra\", \"markmark\", "
                             "\"note\", \"railset\", \"state_id\") VALUES (3, 1234567, '{\"a\":[1,2]}', 12.5, 'it''s', 1, NULL) "
                             "RETURNING inspect_id;"));
    EXPECT_EQ(updateSheetStatement(nullptr, plan, 9),
              QStringLiteral("UPDATE \"public\".\"dm_inspection\" SET \"extra\" = '{\"a\":[1,2]}', \"markmark\" = 12.5, "
                             "\"note\" = 'it''s', \"railset\" = 1, \"state_id\" = NULL WHERE inspect_id = 9 RETURNING inspect_id;"));
}

TEST(InspectionImportPlan, WellValuesOfTsRecords)
{
    const InspectionRecordPlan ts = planInspectionRecord(
        QStringLiteral("ts"), object(R"({"element_id": 21, "h": 1.5, "depth": null, "depth_proj": 12.25, "note": "x"})"), 2);
    EXPECT_EQ(ts.columns, (QStringList{"cycle_id", "depth", "element_id", "h", "note"}));
    EXPECT_EQ(ts.wellColumns, (QStringList{"h", "depth_proj"}));
    EXPECT_EQ(wellUpdateStatement(ts), QStringLiteral("UPDATE public.ts_elements SET h = 1.5, depth_proj = 12.25 WHERE element_id = 21"));

    const InspectionRecordPlan dm = planInspectionRecord(QStringLiteral("dm"), object(R"({"element_id": 11, "depth_proj": 3})"), 2);
    EXPECT_TRUE(dm.columns.contains(QStringLiteral("depth_proj")));
    EXPECT_TRUE(wellUpdateStatement(dm).isEmpty());
}

TEST(InspectionImportPlan, ElementIdsThatAreNoWholeNumbersAreRefused)
{
    for (const char* json : {R"({"note": 1})", R"({"element_id": "11"})", R"({"element_id": 1.5})",
                             R"({"element_id": 3000000000})", R"({"element_id": null})", R"({"element_id": 1e400})"}) {
        const InspectionRecordPlan plan = planInspectionRecord(QStringLiteral("dm"), object(json), 2);
        EXPECT_FALSE(plan.valid) << json;
        EXPECT_EQ(plan.elementId, 0) << json;
    }
    EXPECT_TRUE(planInspectionRecord(QStringLiteral("dm"), object(R"({"element_id": -0})"), 2).valid);
    EXPECT_EQ(planInspectionRecord(QStringLiteral("dm"), object(R"({"note": 1})"), 2).refusal,
              QStringLiteral("element_id не является целым числом"));
    // No SQL text can carry a NUL character: such a record is refused as a whole.
    for (const char* json : {R"({"element_id": 5, "note": "a\u0000b"})", R"({"element_id": 5, "a\u0000": 1})"}) {
        const InspectionRecordPlan plan = planInspectionRecord(QStringLiteral("dm"), object(json), 2);
        EXPECT_FALSE(plan.valid) << json;
        EXPECT_EQ(plan.elementId, 5) << json;
        EXPECT_EQ(plan.refusal, QStringLiteral("запись содержит символ NUL")) << json;
        EXPECT_TRUE(plan.columns.isEmpty()) << json;
    }
    // Nested values are written as JSON text, where the character stays escaped.
    EXPECT_TRUE(planInspectionRecord(QStringLiteral("dm"), object(R"({"element_id": 5, "x": ["\u0000"]})"), 2).valid);
}

TEST(InspectionImportPlan, PhotoCases)
{
    struct Case {
        const char* json;
        InspectionRecordPlan::Photo photo;
        QByteArray bytes;
    };
    const Case cases[] = {
        {R"({"element_id": 1, "photos": "iVBORw=="})", InspectionRecordPlan::PhotoBytes, QByteArray("\x89PNG")},
        // Base64 broken into lines (RFC 2045, as mail tools and encoders write it).
        {R"({"element_id": 1, "photos": "iVBO\nRw=="})", InspectionRecordPlan::PhotoBytes, QByteArray("\x89PNG")},
        {R"({"element_id": 1, "photos": "iV\r\nBO\r\nRw==\r\n"})", InspectionRecordPlan::PhotoBytes, QByteArray("\x89PNG")},
        {R"({"element_id": 1, "photos": "\n"})", InspectionRecordPlan::PhotoUndecodable, {}},
        {R"({"element_id": 1, "photos": ""})", InspectionRecordPlan::NoPhoto, {}},
        {R"({"element_id": 1, "photos": []})", InspectionRecordPlan::NoPhoto, {}},
        {R"({"element_id": 1, "photos": null})", InspectionRecordPlan::NoPhoto, {}},
        {R"({"element_id": 1, "photos": "не base64"})", InspectionRecordPlan::PhotoUndecodable, {}},
        {R"({"element_id": 1, "photos": "iVBO*Rw=="})", InspectionRecordPlan::PhotoUndecodable, {}},
        {R"({"element_id": 1, "photos": "===="})", InspectionRecordPlan::PhotoUndecodable, {}},
    };
    for (const Case& c : cases) {
        const InspectionRecordPlan plan = planInspectionRecord(QStringLiteral("dm"), object(c.json), 2);
        EXPECT_EQ(plan.photo, c.photo) << c.json;
        EXPECT_EQ(plan.photoBytes, c.bytes) << c.json;
        EXPECT_FALSE(plan.columns.contains(QStringLiteral("photos")));
    }
}

TEST(InspectionImportPlan, HostileNamesStayInsideQuotedIdentifiers)
{
    const InspectionRecordPlan plan = planInspectionRecord(
        QStringLiteral("dm\"; DROP TABLE cycles; --"), object(R"({"element_id": 1, "a\"b": "x\\'; --"})"), 2);
    EXPECT_EQ(inspectionTableName(nullptr, plan.group), QStringLiteral("\"public\".\"dm\"\"; DROP TABLE cycles; --_inspection\""));
    EXPECT_EQ(insertSheetStatement(nullptr, plan),
              QStringLiteral("INSERT INTO \"public\".\"dm\"\"; DROP TABLE cycles; --_inspection\" (\"a\"\"b\", \"cycle_id\", "
                             "\"element_id\") VALUES ( E'x\\\\''; --', 2, 1) RETURNING inspect_id;"));
}

// A note or other text up to the limit is imported; one longer is refused with the limit named.
TEST(InspectionImportPlan, TextsLongerThanTheLimitAreRefused)
{
    for (const int length : {kImportTextLimit, kImportTextLimit + 1, 10 * 1024 * 1024}) {
        const QJsonObject record{{"element_id", 5}, {"note", QString(length, QLatin1Char('x'))}};
        const InspectionRecordPlan plan = planInspectionRecord("dm", record, 2);
        EXPECT_EQ(plan.valid, length <= kImportTextLimit) << length;
        if (!plan.valid)
            EXPECT_EQ(plan.refusal, QStringLiteral("поле note длиннее 100000 символов (%1): такие заметки не импортируются")
                                        .arg(length));
    }
    const QJsonObject nested{{"element_id", 5}, {"list", QJsonArray{QString(kImportTextLimit, QLatin1Char('y'))}}};
    EXPECT_FALSE(planInspectionRecord("dm", nested, 2).valid);
}
