/*
 * Checks how a catalogue record turns its map, keyed by speed, into text and back, and how its
 * insert, load, update and remove agree with the tsg_catalog table. The text tests use bare
 * records and no database; the rest run on the fixture's database and compare the record with rows
 * read through db(). Where the wording or the absence of a statement matters, a trace or a counter
 * sits on the record's connection inside an inner block, so that it is gone before the later
 * queries run.
 */
#include "TsgDbFixture.h"

#include "kinds/tsg/TSGCatalogRecord.h"
#include "support/StatementCounter.h"

#include <QTemporaryFile>
#include <cstdio>

namespace {

using Map = QMap<double, double>;

// The statements a connection sends while it lives, as libpq traces them.
class StatementTrace
{
public:
    explicit StatementTrace(PGconn* conn) : m_conn(conn), m_file(std::tmpfile()) { PQtrace(m_conn, m_file); }
    // Tracing has to stop before the file is closed, or libpq would keep a stream that no longer
    // exists. Closing a tmpfile() also deletes it.
    ~StatementTrace()
    {
        PQuntrace(m_conn);
        std::fclose(m_file);
    }
    // May be called again and again on a live trace: each call returns everything sent so far, not
    // just what is new since the last call.
    QString text()
    {
        // libpq writes through this same stream, so its buffered output must be flushed before the
        // stream turns from writing to reading.
        std::fflush(m_file);
        std::rewind(m_file);
        QByteArray all;
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, m_file)) > 0)
            all.append(buf, int(n));
        // C requires a positioning call between reading and writing on one stream; seeking to the
        // end also makes libpq append after the lines already traced.
        std::fseek(m_file, 0, SEEK_END);
        return QString::fromUtf8(all);
    }

private:
    PGconn* m_conn;
    FILE* m_file;
};

} // namespace

// Each record starts with the pair 9:9. A refused text must leave exactly that pair, and an
// accepted one must replace it, not add to it.
TEST(TSGCatalogRecordText, HeatExchangeTextsAreReadAllOrNothing)
{
    struct Case
    {
        QString text;
        bool ok;
        Map result;
    };
    const Map before{{9, 9}};
    // A repeated speed keeps its last value, so 5:1|5:2 gives the single pair 5 to 2. In
    // 1:2|0,5:12.50 the first pair is well formed, yet the decimal comma in the second refuses the
    // whole text and 1:2 is not kept either.
    const Case cases[] = {
        {"0.00:12.50|5.00:20.00", true, {{0, 12.5}, {5, 20}}},
        {"5:1|5:2", true, {{5, 2}}},
        {" 1 : 2 |3:4", true, {{1, 2}, {3, 4}}},
        {"0.00:12.50|", false, before},
        {"0,5:12.50", false, before},
        {"1:2|0,5:12.50", false, before},
        {"", false, before},
        {"||", false, before},
        {"1:2:3", false, before},
        {"1", false, before},
        {"a:1", false, before},
    };
    for (const Case& c : cases) {
        TSGCatalogRecord r;
        r.heatExchange = before;
        EXPECT_EQ(r.parseHeatExchange(c.text), c.ok) << c.text.toStdString();
        EXPECT_EQ(r.heatExchange, c.result) << c.text.toStdString();
    }
}

TEST(TSGCatalogRecordText, HeatExchangeTextHasAtLeastTwoDecimalsInAscendingSpeed)
{
    TSGCatalogRecord r;
    EXPECT_EQ(r.heatExchangeText(), "");
    // Inserted as 5 and then 0, written as 0 and then 5: QMap iterates by key, so the order of
    // insertion has no effect on the text.
    r.heatExchange.insert(5, 20);
    r.heatExchange.insert(0, 12.5);
    EXPECT_EQ(r.heatExchangeText(), "0.00:12.50|5.00:20.00");
    // Values with more places are stored with all of them and read back the same.
    r.heatExchange = {{0.004, 1}, {-1.005, 2.345}, {6.125, 16.995}};
    // Two decimals are a minimum, not a rounding: 1 becomes 1.00 while 0.004 keeps its third
    // place. Cut to two places, 0.004 would be stored as 0.00 and the map read back below would
    // differ.
    EXPECT_EQ(r.heatExchangeText(), "-1.005:2.345|0.004:1.00|6.125:16.995");
    TSGCatalogRecord back;
    ASSERT_TRUE(back.parseHeatExchange(r.heatExchangeText()));
    EXPECT_EQ(back.heatExchange, r.heatExchange);
}

TEST(TSGCatalogRecordText, ANewRecordHasTheDefaults)
{
    const TSGCatalogRecord r;
    EXPECT_EQ(r.catalog_id, -1);
    EXPECT_EQ(r.vaporizer_eff, 1.0);
    EXPECT_EQ(r.exchanger_switch, 1.0);
    EXPECT_EQ(r.condensator_area + r.condensator_radius + r.condensatot_eff + r.vaporizer_area + r.vaporizer_length +
                  r.vaporizer_radius + r.exchanger_area + r.exchanger_length + r.exchanger_radius,
              0.0);
    EXPECT_TRUE(r.heatExchange.isEmpty());
}

TEST_F(TsgDbTest, InsertLoadUpdateRoundTripWithEveryDigit)
{
    TSGCatalogRecord r;
    // The quotes here and the backslash and semicolons in the note must arrive in the row as plain
    // characters, which shows that the texts are escaped on their way into the statement.
    r.name = QStringLiteral("Тип 'А'");
    r.note = QStringLiteral("back\\slash; drop table tsg_catalog; --");
    r.condensator_area = 0.1;
    r.vaporizer_radius = 0.12345678;
    r.heatExchange = {{5, 20}, {0, 12.5}};
    int id = -1;
    {
        StatementTrace trace(projectContext().connection());
        id = r.insert();
        const QString sent = trace.text();
        EXPECT_TRUE(sent.contains(QStringLiteral(" insert into tsg_catalog  (name, note,   condensator_area, condensator_radius, "
                                                 "condensatot_eff,  vaporizer_area, vaporizer_length, vaporizer_radius, "
                                                 "vaporizer_eff,   exchanger_area, exchanger_length, exchanger_radius, "
                                                 "exchanger_switch,  heat_exchange_params) VALUES(")))
            << sent.toStdString();
        // Read against the column list: 0.1 is condensator_area, 0.12345678 is vaporizer_radius,
        // and the two values of 1 are the defaults of vaporizer_eff and exchanger_switch. The map
        // was filled with 5 first but is sent with 0 first.
        EXPECT_TRUE(sent.contains(QStringLiteral(", 0.1, 0, 0, 0, 0, 0.12345678, "
                                                 "1, 0, 0, 0, 1, '0.00:12.50|5.00:20.00') "
                                                 "returning catalog_id")))
            << sent.toStdString();
    }
    ASSERT_GT(id, 0);
    EXPECT_EQ(r.catalog_id, id);
    EXPECT_EQ(db().rows("select name, note, condensator_area, vaporizer_radius, vaporizer_eff, heat_exchange_params from tsg_catalog"),
              QStringList{QStringLiteral("Тип 'А'|back\\slash; drop table tsg_catalog; --|0.1|0.12345678|1|0.00:12.50|5.00:20.00")});

    TSGCatalogRecord read;
    ASSERT_TRUE(read.load(id));
    EXPECT_EQ(read.name, r.name);
    EXPECT_EQ(read.note, r.note);
    EXPECT_EQ(read.heatExchange, (Map{{0, 12.5}, {5, 20}}));
    EXPECT_EQ(read.vaporizer_radius, 0.12345678);

    read.name = QStringLiteral("Тип \"Б\"");
    read.exchanger_length = 2.5;
    // An empty map is written as an empty text, not as NULL, as the end of the traced update
    // shows.
    read.heatExchange.clear();
    {
        StatementTrace trace(projectContext().connection());
        ASSERT_TRUE(read.update());
        EXPECT_TRUE(trace.text().contains(QStringLiteral(" update  tsg_catalog set  (name, note,   condensator_area,")));
        EXPECT_TRUE(trace.text().contains(QStringLiteral("heat_exchange_params) =  (")));
        EXPECT_TRUE(trace.text().contains(QStringLiteral(", 1, '') where catalog_id=%1").arg(id)));
    }
    EXPECT_EQ(db().rows("select name, exchanger_length, heat_exchange_params from tsg_catalog"),
              QStringList{QStringLiteral("Тип \"Б\"|2.5|")});
}

TEST_F(TsgDbTest, LoadOfAMissingIdOrABadTextKeepsWhatTheRecordHeld)
{
    addEntry(1, "Тип 1", "X", "garbage");
    addEntry(2, "Тип 2", "", "");
    // The id column is generated by the database, hence the override to fix it at 3; the columns
    // not named here stay NULL.
    db().exec("insert into tsg_catalog (catalog_id, name) overriding system value values (3, 'Пустой')");

    TSGCatalogRecord r;
    r.name = "unchanged";
    r.heatExchange = {{1, 2}};
    EXPECT_FALSE(r.load(99));
    EXPECT_EQ(r.name, "unchanged");
    EXPECT_EQ(r.catalog_id, -1);

    ASSERT_TRUE(r.load(1));  // a malformed text keeps the map
    EXPECT_EQ(r.name, QStringLiteral("Тип 1"));
    EXPECT_EQ(r.heatExchange, (Map{{1, 2}}));
    // The malformed map text does not stop the load: the numeric columns of the same row still
    // arrive.
    EXPECT_DOUBLE_EQ(r.vaporizer_radius, 0.0123456789);

    TSGCatalogRecord fresh;
    ASSERT_TRUE(fresh.load(2));  // an empty text loads as an empty map
    EXPECT_TRUE(fresh.heatExchange.isEmpty());
    ASSERT_TRUE(fresh.load(3));  // NULL columns read as 0
    EXPECT_EQ(fresh.note, "");
    // A new record holds 1.0 here, so the 0.0 comes from the NULL column and not from the default.
    EXPECT_EQ(fresh.vaporizer_eff, 0.0);
    EXPECT_TRUE(fresh.heatExchange.isEmpty());
}

TEST_F(TsgDbTest, UpdateOfAMissingIdChangesNothing)
{
    addEntry(1, "Тип 1", "X");
    TSGCatalogRecord r;
    r.catalog_id = 42;
    r.name = "Другой";
    // An update that matches no row is no error for the database, so true means that the statement
    // ran, not that a row changed.
    EXPECT_TRUE(r.update());
    EXPECT_EQ(db().rows("select catalog_id, name from tsg_catalog"), QStringList{QStringLiteral("1|Тип 1")});
}

TEST_F(TsgDbTest, RemoveRefusesTheTemplateEntryWithoutAStatement)
{
    addEntry(1, "Тип 1", "X");
    addEntry(2, "Тип 2", "Y");
    TSGCatalogRecord templ;
    ASSERT_TRUE(templ.load(1));
    {
        // The count of 0 shows that entry 1 is refused before anything is sent, not by the
        // database.
        StatementCounter counter(projectContext().connection());
        EXPECT_FALSE(templ.remove());
        EXPECT_EQ(counter.count(), 0);
    }
    EXPECT_EQ(templ.catalog_id, 1);

    TSGCatalogRecord other;
    ASSERT_TRUE(other.load(2));
    EXPECT_TRUE(other.remove());
    // After a successful removal the id is back at -1, the value of a record that was never
    // stored.
    EXPECT_EQ(other.catalog_id, -1);
    EXPECT_EQ(db().scalar("select string_agg(catalog_id::text, ',') from tsg_catalog"), "1");
}

TEST_F(TsgDbTest, NameExistsForOneOrMoreRows)
{
    const TSGCatalogRecord r;
    EXPECT_FALSE(r.nameExists(QStringLiteral("Тип 'А'")));
    // The doubled quotes are SQL escaping; the stored name has single ones, as the lookup below
    // shows.
    addEntry(1, "Тип ''А''", "X");
    EXPECT_TRUE(r.nameExists(QStringLiteral("Тип 'А'")));
    // A second row of the same name must not turn the answer to false, as a test for exactly one
    // row would.
    addEntry(2, "Тип ''А''", "Y");
    EXPECT_TRUE(r.nameExists(QStringLiteral("Тип 'А'")));
    // The beginning of a stored name is not a match; the whole name is compared.
    EXPECT_FALSE(r.nameExists(QStringLiteral("Тип")));
}
