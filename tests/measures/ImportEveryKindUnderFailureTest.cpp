// Every measurement import, of every kind the managers cover,
// when the server refuses a row in the middle (by the refusal's class) and
// when another session keeps the kind's table beyond the bound.

#include "DoorsFixture.h"

#include "core/LockWaitBound.h"
#include "core/Sql.h"
#include "kinds/dm/DMMeasure.h"
#include "kinds/ggs/GGSMeasure.h"
#include "kinds/rp/RPMeasure.h"
#include "kinds/ts/TSMeasure.h"
#include "kinds/tsg/TSGMeasure.h"
#include "kinds/tss/TSSMeasure.h"
#include "measures/MeasureImportRun.h"
#include "measures/MeasureLookups.h"
#include "palettes/ManagerKinds.h"
#include "support/ServerRefusalClasses.h"

#include <QRegularExpression>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace {

// The record of each kind's measurements, by the managers' kind prefix; the
// walks take the kinds from the managers' table, so a kind without a record
// here fails them.
using MakeRecord = std::function<KindMeasure*(const MeasureLookupSet&)>;
const std::map<QString, MakeRecord>& recordMakers()
{
    static const std::map<QString, MakeRecord> makers = {
        {QStringLiteral("dm"), [](const MeasureLookupSet& l) { return new DMMeasure(l); }},
        {QStringLiteral("ts"), [](const MeasureLookupSet& l) { return new TSMeasure(l); }},
        {QStringLiteral("rp"), [](const MeasureLookupSet& l) { return new RPMeasure(l); }},
        {QStringLiteral("tss"), [](const MeasureLookupSet& l) { return new TSSMeasure(l); }},
        {QStringLiteral("ggs"), [](const MeasureLookupSet& l) { return new GGSMeasure(l); }},
        {QStringLiteral("tsg"), [](const MeasureLookupSet& l) { return new TSGMeasure(l); }},
    };
    return makers;
}

// The seed's element of each kind (kDoorsSeed).
int seededElement(const QString& prefix)
{
    static const std::map<QString, int> ids = {{QStringLiteral("dm"), 11},  {QStringLiteral("ggs"), 12},
                                                {QStringLiteral("rp"), 13},  {QStringLiteral("ts"), 14},
                                                {QStringLiteral("tsg"), 15}, {QStringLiteral("tss"), 16}};
    return ids.count(prefix) ? ids.at(prefix) : -1;
}

struct Kind
{
    QString prefix, elements, meas;
};

class ImportEveryKind : public DoorsTest
{
protected:
    void SetUp() override
    {
        DoorsTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        db().exec("insert into cycles (cycle_id, number, date_start, date_end, description) overriding system value"
                  " values (2, 2, '2024-02-01', '2024-02-28', ''), (3, 3, '2024-03-01', '2024-03-31', ''),"
                  " (4, 4, '2024-04-01', '2024-04-30', '')");
    }

    // The kinds the managers cover, each with its record.
    std::vector<Kind> kinds()
    {
        std::vector<Kind> out;
        for (const ManagerKind& kind : managerKinds()) {
            EXPECT_TRUE(recordMakers().count(kind.prefix) && seededElement(kind.prefix) > 0)
                << kind.measTable.toStdString() << ": no record in the walk";
            if (recordMakers().count(kind.prefix) && seededElement(kind.prefix) > 0)
                out.push_back({kind.prefix, kind.elementTable, kind.measTable});
        }
        EXPECT_GE(out.size(), 6u);
        return out;
    }

    // Three rows of the kind's element, in cycles 2, 3 and 4, every value given.
    QList<BaseMeasure*> rows(const Kind& kind, MeasureLookupSet& lookups, std::vector<std::unique_ptr<KindMeasure>>* owned)
    {
        EXPECT_TRUE(lookups.load(kind.elements, 1));
        QList<BaseMeasure*> records;
        for (int cycle = 2; cycle <= 4; ++cycle) {
            KindMeasure* m = recordMakers().at(kind.prefix)(lookups);
            owned->emplace_back(m);
            m->setElementById(seededElement(kind.prefix));
            m->setCycleById(cycle);
            m->setDeviceById(1);
            m->setPerformerById(1);
            m->date = QDateTime(QDate(2024, cycle, 15), QTime(0, 0));
            for (int i = 0; i < m->valueCount(); ++i)
                m->setValueText(i, kind.meas == QLatin1String("ts_meas") && i == 1
                                       ? QStringLiteral("0.50:-1.%1|1.00:-1.35").arg(cycle)
                                       : QStringLiteral("%1.%2").arg(10 + i).arg(cycle * 11));
            records << m;
        }
        return records;
    }

    // The run as a command runs it, each wait of the connection bounded to
    // 200 ms; what it printed meanwhile into `printed`.
    static QStringList runAsACommand(MeasureImportRun& run, const QList<BaseMeasure*>& records, QStringList* printed)
    {
        EXPECT_TRUE(sql::exec(projectContext().connection(), QStringLiteral("SET lock_timeout = 200")).commandOk());
        run.setPrinter([printed](const QString& text) { *printed << text; });
        const LockWaitBound command;
        return run.run(records);
    }

    // The kind's rows of cycles 2 to 4 as stored, every column but the id.
    QStringList stored(const Kind& kind)
    {
        return db().rows(QStringLiteral("select cycle_id, (to_jsonb(m) - (select a.attname from pg_attribute a "
                                        "join pg_index i on i.indrelid = a.attrelid and a.attnum = any(i.indkey) "
                                        "where i.indisprimary and i.indrelid = '%1'::regclass))::text from %1 m "
                                        "where cycle_id between 2 and 4 order by 1")
                             .arg(kind.meas));
    }
};

// What a user must never read: the server's own lines, its function's code, the statements sent.
void expectNoServerText(const QString& out)
{
    for (const char* raw : kServerRawTexts)
        EXPECT_FALSE(out.contains(QLatin1String(raw))) << raw << "\n" << out.toStdString();
}

} // namespace

// A trigger refuses the middle of three rows, by each class of refusal the
// translator tells apart. The refused row is named with the reason in words
// and the others land; a failure of the server itself, or a wait beyond the
// bound, stops the import there.
// The last line's count is what the database holds, and every row stored is
// the row given, whole.
TEST_F(ImportEveryKind, AServerRefusalAtTheMiddleRowIsSaidInWordsAndTheCountIsTrue)
{
    for (const Kind& kind : kinds()) {
        MeasureLookupSet lookups;
        std::vector<std::unique_ptr<KindMeasure>> owned;
        const QList<BaseMeasure*> records = rows(kind, lookups, &owned);
        const QString middle = records[1]->elementName;
        // The rows as a clean import stores them.
        MeasureImportRun clean(projectContext().connection(), {"+%1", "-%1", "!%1"},
                               [](const QStringList&) { return MeasureImportRun::YesToAll; });
        clean.run(records);
        ASSERT_EQ(clean.written(), 3) << kind.meas.toStdString();
        const QStringList whole = stored(kind);
        ASSERT_EQ(whole.size(), 3);
        for (const ServerRefusalClass& r : kServerRefusalClasses) {
            db().exec(QStringLiteral("create or replace function refuse_row() returns trigger language plpgsql as "
                                     "$$begin if new.cycle_id = 3 then raise exception using errcode = '%1', "
                                     "message = 'строка запрещена'; end if; return new; end$$;"
                                     "drop trigger if exists refuse_row on %2;"
                                     "create trigger refuse_row before insert or update on %2 for each row "
                                     "execute function refuse_row()")
                          .arg(QLatin1String(r.state), kind.meas));
            for (const int batch : {1000, 1}) {
                SCOPED_TRACE(kind.meas.toStdString() + " " + r.state + " batch " + std::to_string(batch));
                db().exec(QStringLiteral("delete from %1 where cycle_id between 2 and 4").arg(kind.meas));
                MeasureImportRun run(projectContext().connection(), {"+%1", "-%1", "!%1"},
                                     [](const QStringList&) { return MeasureImportRun::YesToAll; }, batch);
                const QStringList lines = run.run(records);
                const QString out = lines.join(QLatin1Char('\n'));
                expectNoServerText(out);
                ASSERT_FALSE(lines.isEmpty());
                EXPECT_TRUE(out.contains(QString::fromUtf8(r.words))) << out.toStdString();
                const QStringList now = stored(kind);
                for (const QString& row : now)
                    EXPECT_TRUE(whole.contains(row)) << "a row not as given: " << row.toStdString();
                EXPECT_EQ(run.written(), now.size());
                const QString last = lines.last();
                EXPECT_TRUE(last.contains(QStringLiteral("измерений - %1 из 3").arg(now.size()))) << last.toStdString();
                if (endsAnImport(r)) {
                    // The refused row is not stored (rows already on their way may be).
                    EXPECT_LE(now.size(), 2);
                    EXPECT_TRUE(now.filter(QRegularExpression(QStringLiteral("^3\\|"))).isEmpty())
                        << now.join('\n').toStdString();
                    EXPECT_TRUE(last.contains(QStringLiteral("остальные %1 не записаны").arg(3 - now.size())))
                        << last.toStdString();
                } else {
                    EXPECT_EQ(now.size(), 2);
                    const QStringList refused = lines.filter(QStringLiteral("-%1: ").arg(middle));
                    ASSERT_EQ(refused.size(), 1) << out.toStdString();
                    EXPECT_TRUE(refused.first().contains(QString::fromUtf8(r.words))) << out.toStdString();
                    EXPECT_TRUE(last.contains(QStringLiteral("не записано - 1"))) << last.toStdString();
                }
            }
        }
        db().exec(QStringLiteral("drop trigger refuse_row on %1").arg(kind.meas));
    }
}

// Another session keeps the kind's table beyond the bound: whole (even
// readers wait) or against writers. The import says whom it waits for
// before it waits, then that it wrote nothing, naming him; nothing is written.
TEST_F(ImportEveryKind, ATableKeptBeyondTheBoundIsNamedBeforeAndAfterTheWaitAndNothingIsWritten)
{
    const QString role = TestDatabase::server().user;
    for (const Kind& kind : kinds()) {
        MeasureLookupSet lookups;
        std::vector<std::unique_ptr<KindMeasure>> owned;
        const QList<BaseMeasure*> records = rows(kind, lookups, &owned);
        for (const char* mode : {"ACCESS EXCLUSIVE", "SHARE"}) {
            SCOPED_TRACE(kind.meas.toStdString() + " " + mode);
            const QString before = db().scalar(QStringLiteral("select count(*) from %1").arg(kind.meas));
            db().exec(QStringLiteral("begin; lock table %1 in %2 mode").arg(kind.meas, QLatin1String(mode)));
            QStringList printed;
            MeasureImportRun run(projectContext().connection(), {"+%1", "-%1", "!%1"},
                                 [](const QStringList&) { return MeasureImportRun::YesToAll; });
            const QStringList lines = runAsACommand(run, records, &printed);
            db().exec(QStringLiteral("rollback"));
            const QString out = lines.join(QLatin1Char('\n'));
            expectNoServerText(out);
            // Said before the wait, naming whom it waits for.
            ASSERT_FALSE(printed.isEmpty());
            EXPECT_TRUE(printed.first().contains(QStringLiteral("импорт ждет"))) << printed.join('|').toStdString();
            EXPECT_TRUE(printed.first().contains(QStringLiteral("пользователь %1").arg(role)))
                << printed.join('|').toStdString();
            EXPECT_TRUE(lines.last().contains(QStringLiteral("Импорт измерений не выполнен"))) << out.toStdString();
            EXPECT_TRUE(lines.last().contains(QStringLiteral("пользователь %1").arg(role))) << out.toStdString();
            EXPECT_EQ(run.written(), 0);
            EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from %1").arg(kind.meas)), before);
            sql::exec(projectContext().connection(), QStringLiteral("RESET lock_timeout"));
        }
    }
}

// A colleague keeps some of the import's target rows in his session without
// importing (FOR UPDATE of a stored measurement the import overwrites, of the
// kind's element, or of a cycle): the import waits within the command's
// bound, then ends naming him, and what it says it wrote is what the
// database holds; the row he keeps is as it was.
TEST_F(ImportEveryKind, RowsAColleagueKeepsWithoutImportingAreWaitedForWithinTheBoundAndHeIsNamed)
{
    const QString role = TestDatabase::server().user;
    struct Kept
    {
        const char* what;
        // The colleague's statement; %1 the kind's measurement table, %2 its element table, %3 the element.
        const char* statement;
        // The import overwrites stored rows (else its rows are new: they refer to the element).
        bool overwrites;
    };
    const Kept kept[] = {
        {"a stored measurement", "select 1 from %1 where cycle_id = 3 for update", true},
        {"the element", "select 1 from %2 where element_id = %3 for update", false},
        {"a cycle", "select 1 from cycles where cycle_id = 3 for no key update", true},
    };
    for (const Kind& kind : kinds()) {
        MeasureLookupSet lookups;
        std::vector<std::unique_ptr<KindMeasure>> owned;
        const QList<BaseMeasure*> records = rows(kind, lookups, &owned);
        for (const Kept& k : kept) {
            SCOPED_TRACE(kind.meas.toStdString() + ", " + k.what);
            // Stored once, then imported again with other values over them.
            db().exec(QStringLiteral("delete from %1 where cycle_id between 2 and 4").arg(kind.meas));
            MeasureImportRun first(projectContext().connection(), {"+%1", "-%1", "!%1"},
                                   [](const QStringList&) { return MeasureImportRun::YesToAll; });
            first.run(records);
            ASSERT_EQ(first.written(), 3);
            if (!k.overwrites)
                db().exec(QStringLiteral("delete from %1 where cycle_id between 2 and 4").arg(kind.meas));
            const QStringList before = stored(kind);
            for (BaseMeasure* r : records)
                for (int i = 0; i < static_cast<KindMeasure*>(r)->valueCount(); ++i)
                    if (kind.meas != QLatin1String("ts_meas") || i != 1)
                        static_cast<KindMeasure*>(r)->setValueText(i, QStringLiteral("%1.5").arg(20 + i));

            db().exec(QStringLiteral("begin; ") + sql::fillPlaceholders(QString::fromLatin1(k.statement),
                                                                        {kind.meas, kind.elements,
                                                                         QString::number(seededElement(kind.prefix))}));
            QStringList printed;
            MeasureImportRun run(projectContext().connection(), {"+%1", "-%1", "!%1"},
                                 [](const QStringList&) { return MeasureImportRun::YesToAll; });
            const QStringList lines = runAsACommand(run, records, &printed);
            const QStringList held = stored(kind);
            db().exec(QStringLiteral("rollback"));
            sql::exec(projectContext().connection(), QStringLiteral("RESET lock_timeout"));
            const QString out = lines.join(QLatin1Char('\n'));
            expectNoServerText(out);
            ASSERT_FALSE(lines.isEmpty());
            // Ended, naming the colleague.
            EXPECT_TRUE(lines.last().contains(QStringLiteral("пользователь %1").arg(role)))
                << out.toStdString() << "\n" << printed.join('|').toStdString();
            // The cycle's row he keeps stays as it was, and the count is true.
            EXPECT_EQ(held.filter(QRegularExpression(QStringLiteral("^3\\|"))),
                      before.filter(QRegularExpression(QStringLiteral("^3\\|"))));
            int changed = 0;
            for (const QString& row : held)
                changed += before.contains(row) ? 0 : 1;
            EXPECT_EQ(run.written(), changed);
            if (!lines.last().contains(QStringLiteral("не выполнен")))
                EXPECT_TRUE(lines.last().contains(QStringLiteral("измерений - %1 из 3").arg(changed)))
                    << lines.last().toStdString();
            // Each import ran with the first values again.
            for (BaseMeasure* r : records)
                for (int i = 0; i < static_cast<KindMeasure*>(r)->valueCount(); ++i)
                    if (kind.meas != QLatin1String("ts_meas") || i != 1)
                        static_cast<KindMeasure*>(r)->setValueText(
                            i, QStringLiteral("%1.%2").arg(10 + i).arg(r->cycleId * 11));
        }
    }
}
