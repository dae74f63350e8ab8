/*
 * Checks how one JSON record of an exchange file becomes a plan for one database row, and how that
 * plan becomes SQL text. The tests build a record, hand it to planInspectionRecord with a group
 * and the cycle to write, and compare the plan's columns, values, photo and refusal, or the
 * statements made from it. Where a map of column types is passed as well, each field is also held
 * against its column. The last test starts a step earlier, at readExchangeJson, to follow an
 * oversized number from the file's text to the refusal of its record.
 */
#include "exchange/InspectionImportPlan.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

// Text that does not parse, or whose top level is no object, comes back as an empty object and not
// as an error. A slip in a literal therefore shows up as a refusal for the lacking element_id.
QJsonObject object(const char* json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

} // namespace

TEST(InspectionImportPlan, ReplacesTheCycleDropsTheSheetIdAndSortsTheColumns)
{
    // The record carries its own inspect_id and cycle_id on purpose: the first must vanish and the
    // second give way to the 3 passed as the last argument.
    const InspectionRecordPlan plan = planInspectionRecord(
        QStringLiteral("dm"),
        object(R"({"note": "it's", "inspect_id": "5", "cycle_id": 7, "element_id": 1234567, "railset": true,
                   "markmark": 12.5, "state_id": null, "extra": {"a": [1, 2]}, "photos": ""})"),
        3);
    ASSERT_TRUE(plan.valid);
    EXPECT_EQ(plan.elementId, 1234567);
    // The names come out sorted, whatever their order in the file. plan.values runs parallel to
    // this list, so the order here also fixes the order of the texts below.
    EXPECT_EQ(plan.columns, (QStringList{"cycle_id", "element_id", "extra", "markmark", "note", "railset", "state_id"}));
    QStringList texts;
    for (const PlannedValue& v : plan.values)
        texts << sqlValueText(nullptr, v);
    // Position by position: 3 replaces the file's 7, the nested object becomes compact JSON in a
    // quoted literal, the apostrophe in the note is doubled, true is written as 1 and null as a
    // bare NULL.
    EXPECT_EQ(texts, (QStringList{"3", "1234567", "'{\"a\":[1,2]}'", "12.5", "'it''s'", "1", "NULL"}));
    // An empty photos text counts as no photo, not as one that fails to decode.
    EXPECT_EQ(plan.photo, InspectionRecordPlan::NoPhoto);
    EXPECT_TRUE(plan.wellColumns.isEmpty());
    EXPECT_EQ(insertSheetStatement(nullptr, plan),
              QStringLiteral("INSERT INTO \"public\".\"dm_inspection\" (\"cycle_id\", \"element_id\", \"extra\", \"markmark\", "
                             "\"note\", \"railset\", \"state_id\") VALUES (3, 1234567, '{\"a\":[1,2]}', 12.5, 'it''s', 1, NULL) "
                             "RETURNING inspect_id;"));
    // The update leaves cycle_id and element_id out of SET: the row is found by the sheet id given
    // as the last argument, here 9, and keeps its place in its cycle. The columns without a value,
    // such as state_id, are still set to NULL.
    EXPECT_EQ(updateSheetStatement(nullptr, plan, 9),
              QStringLiteral("UPDATE \"public\".\"dm_inspection\" SET \"extra\" = '{\"a\":[1,2]}', \"markmark\" = 12.5, "
                             "\"note\" = 'it''s', \"railset\" = 1, \"state_id\" = NULL WHERE inspect_id = 9 RETURNING inspect_id;"));
}

TEST(InspectionImportPlan, WellValuesOfTsRecords)
{
    // Three well fields, three outcomes: h has a number and goes both to the sheet and to the
    // well, depth is null and stays a sheet column only, depth_proj goes to the well and is no
    // sheet column.
    const InspectionRecordPlan ts = planInspectionRecord(
        QStringLiteral("ts"), object(R"({"element_id": 21, "h": 1.5, "depth": null, "depth_proj": 12.25, "note": "x"})"), 2);
    EXPECT_EQ(ts.columns, (QStringList{"cycle_id", "depth", "element_id", "h", "note"}));
    EXPECT_EQ(ts.wellColumns, (QStringList{"h", "depth_proj"}));
    // A null never reaches the well: depth is absent from SET, so the stored value is not wiped by
    // a record that leaves it blank.
    EXPECT_EQ(wellUpdateStatement(ts), QStringLiteral("UPDATE public.ts_elements SET h = 1.5, depth_proj = 12.25 WHERE element_id = 21"));

    // The same field in a dm record is an ordinary column, and the well statement comes back
    // empty, which a caller must take as nothing to run.
    const InspectionRecordPlan dm = planInspectionRecord(QStringLiteral("dm"), object(R"({"element_id": 11, "depth_proj": 3})"), 2);
    EXPECT_TRUE(dm.columns.contains(QStringLiteral("depth_proj")));
    EXPECT_TRUE(wellUpdateStatement(dm).isEmpty());
}

TEST(InspectionImportPlan, ElementIdsThatAreNoWholeNumbersAreRefused)
{
    // One case for each way to fail: no field, a number inside a text, a fraction, a value above
    // 2147483647, null, and a number too large for a double.
    for (const char* json : {R"({"note": 1})", R"({"element_id": "11"})", R"({"element_id": 1.5})",
                             R"({"element_id": 3000000000})", R"({"element_id": null})", R"({"element_id": 1e400})"}) {
        const InspectionRecordPlan plan = planInspectionRecord(QStringLiteral("dm"), object(json), 2);
        EXPECT_FALSE(plan.valid) << json;
        // The id stays 0 on these refusals, so it must not be used before valid has been looked
        // at.
        EXPECT_EQ(plan.elementId, 0) << json;
    }
    // Negative zero is a whole number and is accepted. An id of 0 is therefore no sign of a
    // refusal by itself; only valid tells the two apart.
    EXPECT_TRUE(planInspectionRecord(QStringLiteral("dm"), object(R"({"element_id": -0})"), 2).valid);
    // The refusal names the field and the value as the file gives it.
    const struct {
        const char* json;
        const char* refusal;
        // What elementText must hold: a text value stands in «», a number or null stands bare, and
        // a lacking field reads «нет».
        const char* element;
    } refusals[] = {
        {R"({"note": 1})", "нет поля element_id", "нет"},
        {R"({"element_id": "11"})", "поле element_id: значение «11» не является целым числом", "«11»"},
        {R"({"element_id": 1.5})", "поле element_id: значение 1.5 не является целым числом", "1.5"},
        {R"({"element_id": 4294967297})",
         "поле element_id: значение 4294967297 вне диапазона целых чисел поля (от -2147483648 до 2147483647)", "4294967297"},
        {R"({"element_id": 2147483648})",
         "поле element_id: значение 2147483648 вне диапазона целых чисел поля (от -2147483648 до 2147483647)", "2147483648"},
        {R"({"element_id": null})", "поле element_id: значение null не является целым числом", "null"},
    };
    for (const auto& c : refusals) {
        // Two of the values guard against narrowing: 2147483648 is one past the top of the range,
        // and 4294967297 is 2^32 + 1, which would pass as element 1 if it were cut to 32 bits
        // before the check.
        const InspectionRecordPlan plan = planInspectionRecord(QStringLiteral("dm"), object(c.json), 2);
        EXPECT_EQ(plan.refusal, QString::fromUtf8(c.refusal)) << c.json;
        EXPECT_EQ(plan.elementText, QString::fromUtf8(c.element)) << c.json;
    }
    // Both ends of the range belong to it, so the check must not be a strict comparison.
    EXPECT_TRUE(planInspectionRecord(QStringLiteral("dm"), object(R"({"element_id": -2147483648})"), 2).valid);
    EXPECT_TRUE(planInspectionRecord(QStringLiteral("dm"), object(R"({"element_id": 2147483647})"), 2).valid);
    // No SQL text can carry a NUL character: such a record is refused as a whole.
    for (const char* json : {R"({"element_id": 5, "note": "a\u0000b"})", R"({"element_id": 5, "a\u0000": 1})"}) {
        // The NUL stands once in a value and once in a field name, since both end up in the SQL
        // text.
        const InspectionRecordPlan plan = planInspectionRecord(QStringLiteral("dm"), object(json), 2);
        EXPECT_FALSE(plan.valid) << json;
        // The element id is kept although the record is refused, so a report can still say which
        // element it was about. This differs from a refusal of the id itself, which leaves 0.
        EXPECT_EQ(plan.elementId, 5) << json;
        EXPECT_EQ(plan.refusal, QStringLiteral("запись содержит символ NUL")) << json;
        // No half-built column list is left behind that could be turned into a statement.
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
        // Stays empty in every case but PhotoBytes, so a photo that cannot be decoded must not
        // leave partial bytes in the plan.
        QByteArray bytes;
    };
    // The sample decodes in two groups: iVBO gives 89 50 4E and Rw== gives 47, the four bytes of
    // "\x89PNG". Line breaks may fall inside a group or at the end. A lone line break is not empty
    // but yields no bytes, so it is undecodable where "" is no photo; a stray * must not be
    // skipped as the line breaks are.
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
        // Holds for all outcomes, also the undecodable ones: the base64 text must never slip into
        // the sheet as an ordinary column.
        EXPECT_FALSE(plan.columns.contains(QStringLiteral("photos")));
    }
}

TEST(InspectionImportPlan, HostileNamesStayInsideQuotedIdentifiers)
{
    // The group closes a quoted name and the field name contains a quote; after JSON decoding the
    // value is x, a backslash, an apostrophe and the rest.
    const InspectionRecordPlan plan = planInspectionRecord(
        QStringLiteral("dm\"; DROP TABLE cycles; --"), object(R"({"element_id": 1, "a\"b": "x\\'; --"})"), 2);
    // The suffix _inspection is joined to the group before quoting, so it lands inside the quotes,
    // and the quote within the group is doubled.
    EXPECT_EQ(inspectionTableName(nullptr, plan.group), QStringLiteral("\"public\".\"dm\"\"; DROP TABLE cycles; --_inspection\""));
    // The backslash turns the value into an E literal, in which both the backslash and the
    // apostrophe are doubled. A doubled apostrophe alone would not do there, because a single
    // backslash would escape the first one.
    EXPECT_EQ(insertSheetStatement(nullptr, plan),
              QStringLiteral("INSERT INTO \"public\".\"dm\"\"; DROP TABLE cycles; --_inspection\" (\"a\"\"b\", \"cycle_id\", "
                             "\"element_id\") VALUES ( E'x\\\\''; --', 2, 1) RETURNING inspect_id;"));
}

// A note or other text up to the limit is imported; one longer is refused with the limit named.
TEST(InspectionImportPlan, TextsLongerThanTheLimitAreRefused)
{
    // The limit itself, one character more, and about ten million characters.
    for (const int length : {kImportTextLimit, kImportTextLimit + 1, 10 * 1024 * 1024}) {
        const QJsonObject record{{"element_id", 5}, {"note", QString(length, QLatin1Char('x'))}};
        const InspectionRecordPlan plan = planInspectionRecord("dm", record, 2);
        EXPECT_EQ(plan.valid, length <= kImportTextLimit) << length;
        // The expected text spells the limit out as 100000, so a change of kImportTextLimit needs
        // a change here too.
        if (!plan.valid)
            EXPECT_EQ(plan.refusal, QStringLiteral("поле note длиннее 100000 символов (%1): такие заметки не импортируются")
                                        .arg(length));
    }
    // The inner text is just within the limit, but the field is written as JSON text: brackets and
    // quotes add four characters, which takes it over.
    const QJsonObject nested{{"element_id", 5}, {"list", QJsonArray{QString(kImportTextLimit, QLatin1Char('y'))}}};
    EXPECT_FALSE(planInspectionRecord("dm", nested, 2).valid);
}

// With the table's column types every field is checked against its column:
// a field the table lacks, an integer out of its type's range on either
// side, a text that is no number; the refusal names field and value.
TEST(InspectionImportPlan, FieldsAreCheckedAgainstTheirColumns)
{
    // Maps a column name to its type name. Passing it is what makes an unknown field a refusal;
    // without it, the first test's extra and markmark are taken as columns unseen.
    const InspectionColumnTypes types{{"element_id", "integer"}, {"cycle_id", "integer"}, {"marknumber", "integer"},
                                      {"small", "smallint"}, {"big", "bigint"}, {"h", "double precision"},
                                      {"note", "text"}, {"photos", "bytea"}};
    // The range cases sit on the edges: 32768 is one above smallint, -2147483649 one below
    // integer. 9007199254740993 is 2^53 + 1, which a double cannot hold exactly; here it only has
    // to be accepted for a bigint. The text " 12 " shows that outer spaces are ignored, and "1e3"
    // that an exponent may still give a whole number.
    const struct {
        const char* json;
        const char* refusal;  // "" : valid
    } cases[] = {
        {R"({"element_id": 1, "marknumber": 2147483647, "h": "2.5", "note": 5, "photos": ""})", ""},
        {R"({"element_id": 1, "marknumber": -2147483648, "small": -32768, "big": 9007199254740993})", ""},
        {R"({"element_id": 1, "marknumber": true, "small": "12", "h": null})", ""},
        {R"({"element_id": 1, "marknumber": 2147483648})",
         "поле marknumber: значение 2147483648 вне диапазона целых чисел поля (от -2147483648 до 2147483647)"},
        {R"({"element_id": 1, "marknumber": -2147483649})",
         "поле marknumber: значение -2147483649 вне диапазона целых чисел поля (от -2147483648 до 2147483647)"},
        {R"({"element_id": 1, "small": 32768})",
         "поле small: значение 32768 вне диапазона целых чисел поля (от -32768 до 32767)"},
        {R"({"element_id": 1, "marknumber": "два"})", "поле marknumber: значение «два» не является целым числом"},
        {R"({"element_id": 1, "marknumber": [1]})", "поле marknumber: значение [1] не является целым числом"},
        // A text in an integer column too is read by the one rule.
        {R"({"element_id": 1, "marknumber": "1e3", "small": " 12 "})", ""},
        {R"({"element_id": 1, "marknumber": "1,5"})", "поле marknumber: значение «1,5» не является целым числом"},
        {R"({"element_id": 1, "marknumber": "inf"})", "поле marknumber: значение «inf» не является целым числом"},
        {R"({"element_id": 1, "marknumber": ""})", "поле marknumber: значение «» не является целым числом"},
        {R"({"element_id": 1, "marknumber": "5 мм"})", "поле marknumber: значение «5 мм» не является целым числом"},
        {R"({"element_id": 1, "marknumber": "1e10"})",
         "поле marknumber: значение «1e10» вне диапазона целых чисел поля (от -2147483648 до 2147483647)"},
        {R"({"element_id": 1, "h": "высоко"})", "поле h: значение «высоко» не является числом"},
        // A text in a number column is read as a file's number: never infinity or NaN.
        {R"({"element_id": 1, "h": "1,5"})", ""},
        {R"({"element_id": 1, "h": " -2.5e-3 "})", ""},
        {R"({"element_id": 1, "h": "inf"})", "поле h: значение «inf» не является числом"},
        {R"({"element_id": 1, "h": "-inf"})", "поле h: значение «-inf» не является числом"},
        {R"({"element_id": 1, "h": "nan"})", "поле h: значение «nan» не является числом"},
        {R"({"element_id": 1, "h": "NaN"})", "поле h: значение «NaN» не является числом"},
        {R"({"element_id": 1, "h": "Infinity"})", "поле h: значение «Infinity» не является числом"},
        {R"({"element_id": 1, "h": "1e400"})", "поле h: значение «1e400» не является числом"},
        {R"({"element_id": 1, "h": ""})", "поле h: значение «» не является числом"},
        {R"({"element_id": 1, "nocolumn": 1})", "поля nocolumn нет в таблице dm_inspection"},
    };
    for (const auto& c : cases) {
        const InspectionRecordPlan plan = planInspectionRecord(QStringLiteral("dm"), object(c.json), 2, &types);
        // An empty refusal starts with the terminating zero, so this expects valid exactly for the
        // cases that name no refusal.
        EXPECT_EQ(plan.valid, !*c.refusal) << c.json;
        EXPECT_EQ(plan.refusal, QString::fromUtf8(c.refusal)) << c.json;
    }
    // The number a text reads as is what is written.
    const InspectionRecordPlan plan =
        planInspectionRecord(QStringLiteral("dm"), object(R"({"element_id": 1, "h": "1,5"})"), 2, &types);
    const int h = plan.columns.indexOf("h");
    // indexOf gives -1 for a lacking column, and indexing values with that would be out of bounds,
    // so the test has to stop here.
    ASSERT_GE(h, 0);
    EXPECT_EQ(plan.values[h].kind, PlannedValue::Number);
    // The decimal comma has become a point. As the kind is Number, the text goes into the SQL
    // without quotes, where a comma would separate two values.
    EXPECT_EQ(plan.values[h].text, "1.5");
    const InspectionRecordPlan whole =
        planInspectionRecord(QStringLiteral("dm"), object(R"({"element_id": 1, "marknumber": "1e3"})"), 2, &types);
    const int marknumber = whole.columns.indexOf("marknumber");
    ASSERT_GE(marknumber, 0);
    EXPECT_EQ(whole.values[marknumber].kind, PlannedValue::Number);
    // The exponent is written out, so an integer column receives plain digits.
    EXPECT_EQ(whole.values[marknumber].text, "1000");
}

// A number beyond a double's range is no fault of the whole file: it reaches
// its record as the text it is written as, and the record is refused naming it.
TEST(InspectionImportPlan, NumbersBeyondADoubleReachTheirRecord)
{
    // Holds a number too large, one too small, one nested in an array, and one ordinary number
    // that must come through untouched.
    const QJsonDocument document = readExchangeJson(
        R"({"dm": [{"element_id": 1, "h": 1e400}, {"element_id": 2, "h": -1E-400, "n": [2.5e999]}, {"element_id": 3, "h": 1.5}]})");
    ASSERT_TRUE(document.isObject());
    const QJsonArray records = document.object().value("dm").toArray();
    ASSERT_EQ(records.size(), 3);
    // The number arrives as a text with the file's own spelling, as the capital E in the next
    // check shows, so a refusal can quote what the user wrote.
    EXPECT_EQ(records[0].toObject().value("h"), QJsonValue("1e400"));
    EXPECT_EQ(records[1].toObject().value("h"), QJsonValue("-1E-400"));
    EXPECT_EQ(records[1].toObject().value("n").toArray().at(0), QJsonValue("2.5e999"));
    EXPECT_EQ(records[2].toObject().value("h"), QJsonValue(1.5));
    const InspectionColumnTypes types{{"element_id", "integer"}, {"cycle_id", "integer"}, {"h", "double precision"}};
    const InspectionRecordPlan plan = planInspectionRecord(QStringLiteral("dm"), records[0].toObject(), 2, &types);
    // The value stands in «» because it is a text by now, and it is refused by the same rule as a
    // "1e400" that was quoted in the file.
    EXPECT_EQ(plan.refusal, QStringLiteral("поле h: значение «1e400» не является числом"));
    // A file that is no JSON stays refused whole.
    for (const char* broken : {"[1.2.3]", R"({"dm": [01]})", R"({"dm": [1e400)", "{"})
        EXPECT_TRUE(readExchangeJson(broken).isNull()) << broken;
}
