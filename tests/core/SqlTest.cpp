/*
 * Checks the sql helpers mostly by a round trip through a real server: values go out as quoted
 * text, parameters or binary arrays, and the server's answer is compared with what was sent. Later
 * tests cover rows delivered one by one, numbers read from result text, host names and connecting.
 * Tests that use the server start with VELKA_REQUIRE_DB and then create their own TestDatabase, so
 * no rows or tables are shared between them.
 */
#include "core/PgPassFile.h"
#include "core/Sql.h"
#include "core/SqlBinaryArray.h"
#include "support/ScopedPassFile.h"
#include "support/TestDatabase.h"

#include <QTemporaryDir>

#include <cmath>
#include <cstring>
#include <limits>

// Texts from outside reach the server as data, whatever they contain.
TEST(Sql, LiteralsAndIdentifiersRoundTrip)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    // The "%1 %2" text would be altered if a helper built its statement with QString::arg, and the
    // one with DROP TABLE would end the statement early if its quoting failed.
    const QStringList texts = {"plain", "O'Brien", "a''b", "back\\slash'", "%1 %2", "x); DROP TABLE projects; --",
                               "Кириллица 'в кавычках'", "\"quoted\"", ""};
    for (const QString& t : texts) {
        EXPECT_EQ(sql::exec(db.conn(), "SELECT " + sql::literal(db.conn(), t)).text(0, 0), t) << t.toStdString();
        // With no connection at all, exec answers with a fatal status that the caller can test
        // like any other failure.
        EXPECT_EQ(sql::exec(nullptr, "SELECT 1").status(), PGRES_FATAL_ERROR);
        // Without a connection the fallback quoting must be just as safe.
        EXPECT_EQ(sql::exec(db.conn(), "SELECT " + sql::literal(nullptr, t)).text(0, 0), t) << t.toStdString();
    }
    for (const QString& name : {QStringLiteral("Table 'x'"), QStringLiteral("a\"b"), QStringLiteral("Схема")}) {
        db.exec("CREATE TABLE " + sql::identifier(db.conn(), name) + " (v int)");
        // The catalog holds the name without quotes, so one match shows that the table got exactly
        // this name. Unquoted, "Table 'x'" would not parse and capitals would be folded to lower
        // case.
        EXPECT_EQ(db.scalar("SELECT count(*) FROM pg_class WHERE relname = " + sql::literal(db.conn(), name)), "1");
        EXPECT_EQ(sql::identifier(nullptr, name), sql::identifier(db.conn(), name));
    }
    // This would fail had the DROP TABLE text above run as a statement, since the table must still
    // exist to be counted.
    EXPECT_EQ(db.scalar("SELECT count(*) FROM projects"), "0");
}

// A text[] parameter carries every text as it is, the word NULL and an empty text too.
TEST(Sql, TextArrayParameterKeepsEveryText)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    const QStringList texts = {"plain", "a,b", "\"quoted\"", "back\\slash", "{braces}", "", "NULL", " spaced ",
                               "Кириллица 'в кавычках'"};
    // The second column tells the text "NULL" from a real null: in PostgreSQL's array notation an
    // unquoted NULL is a null element, so that text has to arrive quoted.
    const sql::Result r = sql::execParams(db.conn(), "SELECT t, t IS NULL FROM unnest($1::text[]) AS t",
                                          {sql::textArray(texts)});
    ASSERT_TRUE(r.tuplesOk());
    ASSERT_EQ(r.rows(), texts.size());
    for (int i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(r.text(i, 0), texts[i]);
        EXPECT_EQ(r.text(i, 1), "f") << texts[i].toStdString();
    }
    // cardinality gives 0 for an empty array but null for a null one, which unnest could not tell
    // apart, as both yield no rows.
    EXPECT_EQ(sql::execParams(db.conn(), "SELECT cardinality($1::text[])", {sql::textArray({})}).text(0, 0), "0");
}

// An array sent in binary reaches the server value for value: integers,
// reals to the bit (either zero, the largest, the smallest, not finite) and
// texts as they are, a NULL in its place; an empty array is empty.
TEST(Sql, BinaryArrayParameterKeepsEveryValue)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    const QVector<qint32> integers = {0, 1, -1, std::numeric_limits<qint32>::max(), std::numeric_limits<qint32>::min()};
    const QVector<double> reals = {0.0, -0.0, 0.1, -6000000.123456789, 1e300, std::numeric_limits<double>::denorm_min(),
                                   std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
    const QStringList texts = {"plain", "a,b", "\"quoted\"", "back\\slash", "{braces}", "", "NULL", "Кириллица 'в кавычках'"};
    // The element type is fixed when the array is made and has to agree with the cast in the
    // statement, such as Real with double precision[].
    sql::BinaryArray i(sql::BinaryArray::Integer), r(sql::BinaryArray::Real), t(sql::BinaryArray::Text);
    for (qint32 v : integers)
        i.add(v);
    for (double v : reals)
        r.add(v);
    for (const QString& v : texts)
        t.add(v);
    // The server prints the numbers itself, ordered by their position in the array, so a lost or
    // swapped element changes the string. The texts are compared on the server with the textArray
    // form of the same list.
    const sql::Result got = sql::execParams(
        db.conn(), "SELECT (SELECT string_agg(v::text, ' ' ORDER BY n) FROM unnest($1::integer[]) WITH ORDINALITY AS a(v, n)), "
                   "(SELECT string_agg(v::text, ' ' ORDER BY n) FROM unnest($2::double precision[]) WITH ORDINALITY AS a(v, n)), "
                   "$3::text[] = $4::text[], cardinality($3::text[])",
        {i.bytes(), r.bytes(), t.bytes(), sql::textArray(texts)});
    ASSERT_TRUE(got.tuplesOk()) << got.error().toStdString();
    EXPECT_EQ(got.text(0, 0), "0 1 -1 2147483647 -2147483648");
    // 5e-324 is the shortest text of the smallest denormal, and "-0" shows that the sign of zero
    // survived.
    EXPECT_EQ(got.text(0, 1), "0 -0 0.1 -6000000.123456789 1e+300 5e-324 Infinity -Infinity");
    EXPECT_EQ(got.text(0, 2), "t");
    // Equality alone would also hold if both forms lost the same elements, so the length is
    // checked against the list too.
    EXPECT_EQ(got.text(0, 3), QString::number(texts.size()));
    sql::BinaryArray big(sql::BinaryArray::BigInteger);
    // The casts give every item the type qint64, without which the braced list would have no
    // single type to deduce.
    for (qint64 v : {qint64(0), qint64(-1), std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::min()})
        big.add(v);
    EXPECT_EQ(sql::execParams(db.conn(), "SELECT array_to_string($1::bigint[], ' ')", {big.bytes()}).text(0, 0),
              "0 -1 9223372036854775807 -9223372036854775808");
    // A NULL keeps its place among the values.
    sql::BinaryArray withNull(sql::BinaryArray::Real), onlyNull(sql::BinaryArray::Real);
    // The null stands between two values, so one dropped or moved to an end would show in the
    // printed order.
    withNull.add(1.5);
    withNull.addNull();
    withNull.add(-2.0);
    onlyNull.addNull();
    EXPECT_EQ(sql::execParams(db.conn(), "SELECT array_to_string($1::double precision[], ' ', 'NULL') || ' ' || "
                                         "array_to_string($2::double precision[], ' ', 'NULL')",
                              {withNull.bytes(), onlyNull.bytes()})
                  .text(0, 0),
              "1.5 NULL -2 NULL");
    // Arrays to which nothing was added must still be valid parameters of their element type, and
    // not turn into nulls.
    const sql::Result empty = sql::execParams(db.conn(), "SELECT cardinality($1::text[]), cardinality($2::double precision[])",
                                              {sql::BinaryArray(sql::BinaryArray::Text).bytes(),
                                               sql::BinaryArray(sql::BinaryArray::Real).bytes()});
    ASSERT_TRUE(empty.tuplesOk()) << empty.error().toStdString();
    EXPECT_EQ(empty.text(0, 0), "0");
    EXPECT_EQ(empty.text(0, 1), "0");
}

TEST(Sql, ParametersTextNullAndBinary)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    // The length is given because the data starts with a zero byte, where a plain C string would
    // end. The five bytes are 00, 01, ff, a quote and a backslash.
    const QByteArray blob("\x00\x01\xff'\\", 5);
    const sql::Result r = sql::execParams(db.conn(), "SELECT $1::text, $2::text IS NULL, $3::bytea, $4::float8",
                                          {QStringLiteral("it's"), QVariant(), blob, 1.5}, true);
    ASSERT_TRUE(r.tuplesOk()) << r.error().toStdString();
    EXPECT_EQ(r.bytes(0, 0), QByteArray("it's"));
    EXPECT_EQ(r.bytes(0, 2), blob);

    // Only an invalid QVariant becomes an SQL NULL; a null QString or QByteArray is sent as an
    // empty value.
    const sql::Result t = sql::execParams(db.conn(), "SELECT $1::text IS NULL, $2::float8, $3::text IS NULL, $4::bytea IS NULL",
                                          {QVariant(), qInf(), QString(), QByteArray()});
    EXPECT_EQ(t.text(0, 0), "t");
    EXPECT_EQ(t.text(0, 1), "Infinity");
    EXPECT_EQ(t.text(0, 2), "f");  // a null text is the empty text
    EXPECT_EQ(t.text(0, 3), "f");

    const sql::Result bad = sql::exec(db.conn(), "SELECT * FROM no_such_table");
    EXPECT_FALSE(bad.ok());
    EXPECT_TRUE(bad.error().contains("no_such_table"));
}

// Rows come one at a time in the order sent; a statement failing after some rows ends with its failure,
// and the connection takes the next statement.
TEST(Sql, EachRowComesAloneAndTheEndSaysHowTheStatementEnded)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    QStringList rows;
    // The three statements below share this callback and its list, so the list is cleared before
    // each further run.
    const auto collect = [&](const sql::Result& row) {
        EXPECT_EQ(row.rows(), 1);
        rows << row.text(0, 0);
    };
    const sql::Result done = sql::execEachRow(db.conn(), "SELECT g::text || $1 FROM generate_series(1, 3) g",
                                              {QStringLiteral("x")}, false, collect);
    EXPECT_TRUE(done.tuplesOk()) << done.error().toStdString();
    // The final result carries only the outcome, since the rows have already gone to the callback.
    EXPECT_EQ(done.rows(), 0);
    EXPECT_EQ(rows, QStringList({"1x", "2x", "3x"}));

    rows.clear();
    // For g = 1 and 2 this gives 10 / 2 = 5 and 10 / 1 = 10, then g = 3 divides by zero. Rows
    // delivered before a failure are not taken back, so a caller can rely on them only once the
    // final result is good.
    const sql::Result failed =
        sql::execEachRow(db.conn(), "SELECT (10 / (3 - g))::text FROM generate_series(1, 5) g", {}, false, collect);
    EXPECT_FALSE(failed.ok());
    EXPECT_TRUE(failed.error().contains("division by zero")) << failed.error().toStdString();
    EXPECT_EQ(rows, QStringList({"5", "10"}));
    EXPECT_EQ(sql::exec(db.conn(), "SELECT 7").text(0, 0), "7");

    rows.clear();
    // This statement fails before producing a row, so the callback must not run.
    EXPECT_FALSE(sql::execEachRow(db.conn(), "SELECT * FROM no_such_table", {}, false, collect).ok());
    EXPECT_TRUE(rows.isEmpty());
}

// Numbers are read from the server's text of them: every value the text reading took gives the same
// number, and what it refused gives the fallback.
TEST(Sql, NumbersReadAsTheirTextReads)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    const QStringList expressions = {
        "0", "-0", "42", "-2147483648", "2147483647", "2147483648", "007", "' 5'", "'+5'", "'5 '", "'1e3'", "'0x10'",
        "''", "'-'", "NULL", "0.1::float8", "(-0.0)::float8", "1e300::float8", "1e-310::float8", "'NaN'::float8",
        "'Infinity'::float8", "'-Infinity'::float8", "123456.789::numeric", "1234567890123456789.25::numeric",
        "(1::float8 / 3)", "'.5'", "'5.'", "'1e'", "'1e+'", "'--1'", "'1-'", "'1.2.3'", "'١٢'"};
    QString select = "SELECT ";
    // Column i belongs to expression i. The parentheses matter because :: binds tighter than a
    // minus sign: without them -2147483648::text would try to negate a text.
    for (int i = 0; i < expressions.size(); ++i)
        select += (i ? ", (" : "(") + expressions[i] + ")::text";
    const sql::Result r = sql::exec(db.conn(), select);
    ASSERT_TRUE(r.tuplesOk()) << r.error().toStdString();
    for (int i = 0; i < expressions.size(); ++i) {
        SCOPED_TRACE(expressions[i].toStdString() + " -> " + r.text(0, i).toStdString());
        bool intOk = false, realOk = false;
        const int asInt = r.text(0, i).toInt(&intOk);
        const double asReal = r.text(0, i).toDouble(&realOk);
        // None of the expressions equals -7 or -7.5, so a fallback cannot be mistaken for a number
        // that was read.
        EXPECT_EQ(r.toInt(0, i, -7), intOk ? asInt : -7);
        const double got = r.toDouble(0, i, -7.5), expected = realOk ? asReal : -7.5;
        // NaN never compares equal, so it is tested by kind. Other values are compared by their
        // bytes, because == would accept 0 for -0.
        if (std::isnan(expected))
            EXPECT_TRUE(std::isnan(got));
        else
            EXPECT_EQ(std::memcmp(&got, &expected, sizeof got), 0) << got << " " << expected;
    }
}

TEST(Sql, ServerFieldTakesAddressesAndHostNames)
{
    // A name that cannot be resolved gives an empty address, as does an empty field. Names under
    // .invalid are reserved and never resolve.
    const struct { const char* field; const char* address; } cases[] = {
        {"127.0.0.1", "127.0.0.1"}, {"::1", "::1"}, {"localhost", "127.0.0.1"}, {"no-such-host.invalid", ""}, {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sql::numericHostAddress(QString::fromLatin1(c.field)), QString::fromLatin1(c.address)) << c.field;
}

TEST(Sql, ConnectsToAServerNamedByItsHostName)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    const TestDatabase::Server& s = db.srv();
    {
        PGconn* conn = sql::connect(QStringLiteral("localhost"), s.port, db.name(), s.user, s.password);
        EXPECT_EQ(PQstatus(conn), CONNECTION_OK) << PQerrorMessage(conn);
        PQfinish(conn);
    }
    {
        // The password file is matched by the name typed, as the module stores it.
        QTemporaryDir dir;
        // Declared after the directory, so it is destroyed first, while the directory still
        // exists.
        const ScopedPassFile passFile(dir.filePath("pgpass"));
        ASSERT_TRUE(pgpass::store(QStringLiteral("localhost"), s.port, db.name(), s.user, s.password));
        // The empty password leaves it to the password file, whose entry was stored under
        // "localhost" and not under the resolved address.
        PGconn* conn = sql::connect(QStringLiteral("localhost"), s.port, db.name(), s.user, QString());
        EXPECT_EQ(PQstatus(conn), CONNECTION_OK) << PQerrorMessage(conn);
        PQfinish(conn);
    }
    PGconn* conn = sql::connect(QStringLiteral("no-such-host.invalid"), s.port, db.name(), s.user, s.password, 3);
    EXPECT_NE(PQstatus(conn), CONNECTION_OK);
    // The message belongs to the connection, so it is copied before PQfinish frees it.
    const QString error = QString::fromUtf8(PQerrorMessage(conn));
    EXPECT_TRUE(error.contains("no-such-host.invalid")) << error.toStdString();
    // libpq reports this when a name is passed where a numeric address is required; the user
    // should see the unknown host instead.
    EXPECT_FALSE(error.contains("could not parse network address")) << error.toStdString();
    // A failed connection still has an object to release.
    PQfinish(conn);
}
