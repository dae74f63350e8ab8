/*
 * Checks how positions are judged over a range of cycles, how the summary form lists, exports and
 * saves the results, and what the statistics document of a position contains. The tests create an
 * AnalyticsFixture, alter its database rows or context as needed, and then call the functions
 * directly or build the form, which takes its starting cycles from the context. Answers to message
 * boxes and file dialogs are queued beforehand in the shared drivers. Expected results are
 * compared as joined row texts, stored rows or whole documents.
 */
#include "AnalyticsFixture.h"

#include "analytics/AnalyticsState.h"
#include "analytics/PositionStatistics.h"
#include "analytics/PositionSummary.h"
#include "analytics/PositionsAnalyticStatesForm.h"
#include "nrxhostgate/hostdialogdriver.h"
#include "nrxhostgate/hostfiledialogs.h"
#include "support/FieldValueTexts.h"
#include "support/HostTranscript.h"
#include "support/NoConnectionText.h"
#include "support/ReadFound.h"
#include "support/StatementCounter.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTableView>
#include <QClipboard>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QHeaderView>
#include <QLocale>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTextCodec>

namespace act = HostDialogActions;

namespace {

// Turns the table into one string per row with cells joined by "|", so whole rows can be compared
// at once. Skipping empty parts drops the piece after the last line break.
QStringList tableRows(const QStandardItemModel* model)
{
    return summaryTableText(model, QLatin1Char('|')).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QComboBox* combo(QWidget& form, const char* name)
{
    return form.findChild<QComboBox*>(QLatin1String(name));
}

QPushButton* saveButton(QWidget& form)
{
    return form.findChild<QPushButton*>(QStringLiteral("SaveStatsZ_btn"));
}

// Rows expected for cycles 1 to 3: object, subobject, position, whether norms exist, then the
// states of the ground, the settlement, the relative settlement and the whole position. Without
// norms the four states are "--".
const QString kFirstRow = QStringLiteral("Объект 1|Подобъект 1|Поз.1|Да|ОР I|ОР II|НИ|ОР II");
const QString kSecondRow = QStringLiteral("Объект 1|Подобъект 1|Поз.2|Нет|--|--|--|--");
const QString kThirdRow = QStringLiteral("Объект 2|Подобъект 3|Поз.3|Нет|--|--|--|--");

} // namespace

// Each side gets its own state, and the position takes the worst of those that carry a verdict.
TEST(PositionSummary, JudgesEachSideAndTheWorstOfThem)
{
    VELKA_REQUIRE_DB();
    AnalyticsFixture f;
    const CycleMap cycles = f.ctx.cycles();
    PositionSummaryStates s = valueRead(assessPositionStates(1000, {1, 2, 3}, cycles));
    EXPECT_TRUE(s.loaded && s.hasAttributes);
    EXPECT_EQ(s.ground, Limited);
    EXPECT_EQ(s.settlement, LimitedII);
    EXPECT_EQ(s.relative, NoMeasures);
    // LimitedII outweighs Limited, and the relative side without measurements does not hide it.
    EXPECT_EQ(s.position, LimitedII);

    // Attributes but neither wells nor marks: G = S = 5, which hide nothing
    // of R: P is the state that exists.
    f.db.exec("insert into positions_attributes (position_id, relativediff) values (1100, 0.002)");
    s = valueRead(assessPositionStates(1100, {1, 3}, cycles));
    EXPECT_EQ(s.ground, NoNorms);
    EXPECT_EQ(s.settlement, NoNorms);
    EXPECT_EQ(s.relative, NoMeasures);
    EXPECT_EQ(s.position, NoMeasures);

    // An empty range: -1 for both cycles, no entries, "--" on the sides that
    // have elements; the profiles without a cycle have nothing measured.
    s = valueRead(assessPositionStates(1000, {}, cycles));
    EXPECT_EQ(s.ground, NoNorms);
    EXPECT_EQ(s.settlement, NoNorms);
    EXPECT_EQ(s.relative, NoMeasures);
    EXPECT_EQ(s.position, NoMeasures);

    // An unknown position is not a read error: valueRead() still gets a value, and loaded is false
    // in it. A known position without an attributes row is loaded but has hasAttributes false, so
    // the two cases can be told apart.
    EXPECT_FALSE(valueRead(assessPositionStates(424242, {1, 3}, cycles)).loaded);
    s = valueRead(assessPositionStates(1001, {1, 3}, cycles));
    EXPECT_TRUE(s.loaded);
    EXPECT_FALSE(s.hasAttributes);
}

// A position's summary and its statistics send as many statements with 44
// marks over five cycles as with 4 over three (one per kind and profile,
// never one per mark or cycle), and the cycles between the base and the
// current one change no state.
TEST(PositionSummary, StatementsGrowWithNeitherMarksNorCyclesBetween)
{
    VELKA_REQUIRE_DB();
    AnalyticsFixture f;
    // A profile through marks 1 and 2 is added before the first count, so that the statements of
    // the relative settlement are part of both measurements.
    f.db.exec("insert into deformation_profiles (profile_id, position_id, profile_name) overriding system value values"
              " (60, 1000, 'ДП-1');"
              "insert into deformation_profiles_points (profile_id, element_id, param, dist) values"
              " (60, 1, 0, 0), (60, 2, 1, 10);");
    // Runs the summary and the statistics one after the other under a single counter. The second
    // figure is the total less the summary's share, and the pair lets one comparison cover both.
    const auto sent = [&](const QVector<int>& range) {
        StatementCounter counter(f.ctx.connection());
        valueRead(assessPositionStates(1000, range, f.ctx.cycles()));
        const long summary = counter.count();
        valueRead(positionStatisticsXml(1000, range, f.ctx.cycles()));
        return std::make_pair(summary, counter.count() - summary);
    };
    const auto few = sent({1, 2, 3});

    // Adds 40 marks numbered 100 to 139 and cycles 4 and 5. The new marks sink by 1 mm a cycle,
    // thus 4 mm from cycle 1 to cycle 5, and the old marks 1 to 4 get 100.0 in the added cycles so
    // that they have readings at the new end of the range.
    f.db.exec("insert into cycles (cycle_id, number, date_start, date_end) overriding system value values"
              " (4, 4, '2030-01-01', '2030-01-10'), (5, 5, '2030-02-01', '2030-02-10');"
              "insert into dm_elements (element_id, element_name, type_id, state_id, position_id, x, y) overriding system value"
              " select 100 + i, 'М.' || (100 + i), 'dm', 'exist', 1000, 40 + i * 10, 0 from generate_series(0, 39) i;"
              "insert into dm_meas (element_id, cycle_id, meas)"
              " select e, c, 100 - c * 0.001 from generate_series(100, 139) e, generate_series(1, 5) c;"
              "insert into dm_meas (element_id, cycle_id, meas) select e, c, 100.0 from generate_series(1, 4) e, generate_series(4, 5) c;");
    // The context keeps its own list of cycles, so it has to read the table again before cycles 4
    // and 5 can be used.
    ASSERT_TRUE(f.ctx.loadCycles());
    // The numbers must be equal, not just similar: one extra statement per mark or per cycle would
    // already make them differ.
    EXPECT_EQ(sent({1, 2, 3, 4, 5}), few);

    const PositionSummaryStates all = valueRead(assessPositionStates(1000, {1, 2, 3, 4, 5}, f.ctx.cycles()));
    const PositionSummaryStates ends = valueRead(assessPositionStates(1000, {1, 5}, f.ctx.cycles()));
    EXPECT_EQ(std::make_tuple(all.ground, all.settlement, all.relative, all.position),
              std::make_tuple(ends.ground, ends.settlement, ends.relative, ends.position));
    // The documents must agree as well, which means that they name the ends of the range and not
    // the cycles in between.
    EXPECT_EQ(valueRead(positionStatisticsXml(1000, {1, 2, 3, 4, 5}, f.ctx.cycles())),
              valueRead(positionStatisticsXml(1000, {1, 5}, f.ctx.cycles())));
}

TEST(PositionsAnalyticStatesForm, ListsEveryPositionForTheChosenCycles)
{
    VELKA_REQUIRE_DB();
    AnalyticsFixture f;
    // The cycles are set before the form is built, because its combos take their first selection
    // from the context.
    f.ctx.BaseCycleID = 1;
    f.ctx.CurrentCycleID = 3;
    PositionsAnalyticStatesForm form;
    QComboBox* base = combo(form, "BaseCyclesCombo");
    QComboBox* current = combo(form, "CurrentCyclesCombo");
    auto* view = form.findChild<QTableView*>(QStringLiteral("PositionList"));
    ASSERT_TRUE(base && current && view);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Геотехническое состояние сооружений"));
    EXPECT_EQ(form.size(), QSize(1013, 475));
    ASSERT_EQ(base->count(), 3);
    EXPECT_EQ(base->itemText(0), f.ctx.cycles().value(1).join(' '));
    EXPECT_EQ(base->currentData().toInt(), 1);
    EXPECT_EQ(current->currentData().toInt(), 3);
    EXPECT_EQ(form.range(), (QVector<int>{1, 2, 3}));
    EXPECT_FALSE(saveButton(form)->isHidden());
    EXPECT_TRUE(saveButton(form)->isEnabled());

    QStandardItemModel* m = form.model();
    ASSERT_EQ(m->columnCount(), 8);
    EXPECT_EQ(m->horizontalHeaderItem(3)->text(), QStringLiteral("Норм. значения"));
    EXPECT_EQ(m->horizontalHeaderItem(7)->text(), QStringLiteral("Сост. позиции"));
    EXPECT_EQ(tableRows(m), (QStringList{kFirstRow, kSecondRow, kThirdRow}));
    // IDs travel in UserRole: the position ID on the name in column 2, the object ID in column 0.
    EXPECT_EQ(m->item(0, 2)->data(Qt::UserRole).toInt(), 1000);
    EXPECT_EQ(m->item(0, 0)->data(Qt::UserRole).toInt(), 10);
    EXPECT_FALSE(m->item(0, 4)->isEditable());
    EXPECT_FALSE(m->item(0, 4)->isSelectable());
    EXPECT_EQ(m->item(0, 4)->background().color(), QColor(250, 250, 150));
    EXPECT_EQ(m->item(0, 7)->background().color(), QColor(250, 200, 50));
    // A "--" cell has no colour role at all, unlike the judged cells of the first row.
    EXPECT_FALSE(m->item(1, 4)->data(Qt::ForegroundRole).isValid());

    // The current combo before the base combo: the range still runs in list order.
    base->setCurrentIndex(2);
    current->setCurrentIndex(0);
    EXPECT_EQ(form.range(), (QVector<int>{1, 2, 3}));
    // Both combos now stand on cycle 1, and a single cycle is a valid range.
    base->setCurrentIndex(0);
    EXPECT_EQ(form.range(), QVector<int>{1});
    // Against cycle 1 alone every mark is its own reference (Р) and no well was measured (НИ).
    EXPECT_EQ(tableRows(m).first(), QStringLiteral("Объект 1|Подобъект 1|Поз.1|Да|НИ|Р|НИ|Р"));

    // A position deleted after the table was loaded shows "--" from column 3 on.
    f.db.exec("delete from positions where position_id = 1001");
    // The change of cycle judges the rows already listed and does not read the list of positions
    // again. The deleted position therefore keeps its row and name but can no longer be judged.
    current->setCurrentIndex(2);
    EXPECT_EQ(tableRows(m), (QStringList{kFirstRow, QStringLiteral("Объект 1|Подобъект 1|Поз.2|--|--|--|--|--"), kThirdRow}));

    // A dragged column border returns to the width of the contents.
    QHeaderView* header = view->horizontalHeader();
    view->resizeColumnToContents(2);
    // The fitted width is noted first. The header is then widened by 150 as a drag would do it,
    // and the form has to set it back at once.
    const int fitted = header->sectionSize(2);
    header->resizeSection(2, fitted + 150);
    EXPECT_EQ(header->sectionSize(2), fitted);
}

TEST(PositionsAnalyticStatesForm, ExportsToTheClipboardAndToWindows1251Csv)
{
    VELKA_REQUIRE_DB();
    AnalyticsFixture f;
    // The new name reads Поз.'2" %1. The quotation mark calls for escaping in the export, and the
    // %1 would be replaced if the name were ever used as a pattern for arg().
    f.db.exec("delete from positions where position_id = 1100;"
              "update positions set position = 'Поз.''2\" %1' where position_id = 1001");
    f.ctx.BaseCycleID = 1;
    f.ctx.CurrentCycleID = 3;
    PositionsAnalyticStatesForm form;

    // Emptied first, so that text from an earlier copy cannot pass for the result.
    QApplication::clipboard()->clear();
    EXPECT_TRUE(act::contextMenu(&form, "PositionList", "Экспорт в буфер"));
    // Cells are parted by tabs and each row ends with a line break, the last one too; there is no
    // title row. The name with the quotation mark is enclosed in quotation marks and its own one
    // is doubled, while the other cells stay bare.
    EXPECT_EQ(QApplication::clipboard()->text(),
              QStringLiteral("Объект 1\tПодобъект 1\tПоз.1\tДа\tОР I\tОР II\tНИ\tОР II\n"
                             "Объект 1\tПодобъект 1\t\"Поз.'2\"\" %1\"\tНет\t--\t--\t--\t--\n"));

    QTemporaryDir dir;
    const QString path = dir.filePath("summary.csv");
    // The path is queued before the export asks for a file name, so no dialog has to be operated.
    HostFileAnswers::instance().push(path);
    form.exportToCsv();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The raw bytes are compared, which covers the encoding, the semicolons, the line ends and the
    // absence of a byte order mark.
    EXPECT_EQ(file.readAll(), QTextCodec::codecForName("Windows-1251")->fromUnicode(
                                  QStringLiteral("Объект 1;Подобъект 1;Поз.1;Да;ОР I;ОР II;НИ;ОР II\n"
                                                 "Объект 1;Подобъект 1;\"Поз.'2\"\" %1\";Нет;--;--;--;--\n")));
    // The locale codec belongs to the whole process. An export that switched it to Windows-1251
    // and left it so would change the text conversions of everything that runs afterwards.
    EXPECT_EQ(QTextCodec::codecForLocale()->name(), QByteArray("UTF-8"));

    // A path that cannot be written is reported and nothing else changes.
    QString title, text;
    // The box is read through its generic "text" property, so the callback needs no particular
    // dialog class.
    HostDialogDriver::instance().answerNext([&](QWidget* box) {
        title = box->windowTitle();
        text = box->property("text").toString();
        act::accept(box);
    });
    // The folder "missing" does not exist, so opening the file fails and the system's reason ends
    // up in the message.
    HostFileAnswers::instance().push(dir.filePath("missing/summary.csv"));
    form.exportToCsv();
    EXPECT_EQ(title, QStringLiteral("Ошибка"));
    EXPECT_EQ(text, QStringLiteral("Не удалось открыть файл для записи.\nNo such file or directory"));
    // The failed export created neither the folder nor a file; the first export is still the only
    // entry.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"summary.csv"});

    // Cancelling the file dialog does nothing.
    HostFileAnswers::instance().pushCancel();
    form.exportToCsv();
    // Nothing is left in the queue, so the answer meant for the error box was really used.
    EXPECT_EQ(HostDialogDriver::instance().pendingAnswers(), 0);
}

TEST(PositionsAnalyticStatesForm, WithoutCyclesOrConnection)
{
    VELKA_REQUIRE_DB();
    {
        // The block ends the life of the fixture and the form before the connection is taken away
        // below.
        AnalyticsFixture f;
        f.db.exec("delete from dm_meas; delete from ts_meas; delete from cycles");
        // An empty cycle table is a successful load. The form then has empty combos and an empty
        // range instead of an error.
        EXPECT_TRUE(f.ctx.loadCycles());
        PositionsAnalyticStatesForm form;
        EXPECT_EQ(combo(form, "BaseCyclesCombo")->count(), 0);
        EXPECT_TRUE(form.range().isEmpty());
        // Without cycles the ground and the settlement have nothing to judge and show "--". The
        // relative side reports missing measurements, and the position takes that state over, as
        // in the empty range of the summary test.
        EXPECT_EQ(tableRows(form.model()),
                  (QStringList{QStringLiteral("Объект 1|Подобъект 1|Поз.1|Да|--|--|НИ|НИ"), kSecondRow, kThirdRow}));
    }
    // Without a host the reconnect cannot succeed, which leaves the shared context without a
    // connection.
    projectContext().SQLHost.clear();
    projectContext().reconnect();
    // The transcript has to exist before the form, since the message is written while the form is
    // being built.
    HostTranscript out;
    PositionsAnalyticStatesForm form;
    EXPECT_EQ(withoutNoConnectionAdvice(out.text()), QStringLiteral("\nНе установлено соединение с базой данных\n"));
    EXPECT_EQ(form.model()->rowCount(), 0);
    EXPECT_TRUE(saveButton(form)->isHidden());
    EXPECT_FALSE(saveButton(form)->isEnabled());
}

TEST(PositionStatistics, DocumentOfAPositionByteForByte)
{
    VELKA_REQUIRE_DB();
    AnalyticsFixture f;
    // The attribute ID is read from the database and put in place of %1, as the expected text
    // cannot know it beforehand.
    const QString attrId = f.db.scalar("select attr_id from positions_attributes where position_id = 1000");
    const QString doc = valueRead(positionStatisticsXml(1000, {1, 2, 3}, f.ctx.cycles()));
    // The numbers have to add up: 4 marks and 2 wells make the 6 elements, and the verdicts on the
    // marks, 2 normal, 1 limited and 1 failed, account for all 4. Categories without elements are
    // still written, with a count of 0.
    QString expected = QStringLiteral(
        "<Position ID=\"1000\"><Attribute Exist=\"1\"><PositionID Value=\"1000\"/><AttributeID Value=\"%1\"/>"
        "<TemperatureDeepMin Value=\"1\"/><TemperatureDeepMax Value=\"10\"/><Temperature Value=\"-0.5\"/>"
        "<AverageDiff Value=\"2.00\"/><RelativeDiff Value=\"0.0020004\"/><Roll Value=\"\"/><ConstructionHeigth Value=\"\"/>"
        "<NormativeID Value=\"-1\"/><TemperatureH Value=\"-0.5\"/><TemperatureBF Value=\"-0.1\"/><BaseDepth Value=\"10\"/>"
        "</Attribute><Elements Count=\"6\"><DMElements Count=\"4\"/><GGSElements Count=\"0\"/><RPElements Count=\"0\"/>"
        "<TSElements Count=\"2\"/><TSGElements Count=\"0\"/><TSSElements Count=\"0\"/></Elements>"
        "<Cycles><BaseCycle ID=\"1\"/><CurrentCycle ID=\"3\"/></Cycles>"
        "<ThermalStates PositionState=\"isLimited\"><NoMeasures Count=\"0\"/><Normal Count=\"1\"><TSElement ID=\"11\"/></Normal>"
        "<Limited Count=\"1\"><TSElement ID=\"12\"/></Limited><LimitedII Count=\"0\"/><Fail Count=\"0\"/></ThermalStates>"
        "<DeformationStates PositionState=\"isLimitedII\"><NoMeasures Count=\"0\"/>"
        "<Normal Count=\"2\"><DMElement ID=\"1\"/><DMElement ID=\"2\"/></Normal><Limited Count=\"1\"><DMElement ID=\"3\"/></Limited>"
        "<Fail Count=\"1\"><DMElement ID=\"4\"/></Fail></DeformationStates>"
        "<RelativeDeformationStates PositionState=\"noMeas\" Count=\"0\"><NoMeasures Count=\"0\"/><Normal Count=\"0\"/>"
        "<Limited Count=\"0\"/><LimitedII Count=\"0\"/><Fail Count=\"0\"/></RelativeDeformationStates></Position>")
                                   .arg(attrId);
    EXPECT_EQ(doc, expected);
    // The same data gives the same bytes whatever the process's hash seed
    // (the order of a DOM element's attributes follows it).
    for (int run = 0; run < 8; ++run) {
        // Seed 0 switches the randomising of Qt's hashes off for the first run, and -1 draws a new
        // random seed for each of the others. The output must not depend on either.
        qSetGlobalQHashSeed(run == 0 ? 0 : -1);
        EXPECT_EQ(valueRead(positionStatisticsXml(1000, {1, 2, 3}, f.ctx.cycles())), expected) << run;
    }
    // Goes back to a random seed, because the setting is global and would otherwise reach later
    // tests.
    qSetGlobalQHashSeed(-1);

    // A position without attributes ends after the Exist flag, and an unknown one is an empty
    // element. Neither is a failed read.
    EXPECT_EQ(valueRead(positionStatisticsXml(1001, {1, 3}, f.ctx.cycles())),
              QStringLiteral("<Position ID=\"1001\"><Attribute Exist=\"0\"/></Position>"));
    EXPECT_EQ(valueRead(positionStatisticsXml(424242, {1, 3}, f.ctx.cycles())), QStringLiteral("<Position ID=\"424242\"/>"));

    // Unset values: "inf" for a double, an empty text for the fixed-point ones.
    f.db.exec("update positions_attributes set temperature_bf = null, averagediff = null where position_id = 1000");
    const QString unset = valueRead(positionStatisticsXml(1000, {1, 3}, f.ctx.cycles()));
    EXPECT_TRUE(unset.contains("<TemperatureBF Value=\"inf\"/>")) << unset.toStdString();
    EXPECT_TRUE(unset.contains("<AverageDiff Value=\"\"/><RelativeDiff Value=\"0.0020004\"/>")) << unset.toStdString();
    // Without its norms no well and no mark has a verdict: each is listed as one without ("НИ"), none vanishes.
    EXPECT_TRUE(unset.contains("<ThermalStates PositionState=\"noAttr\"><NoMeasures Count=\"2\"><TSElement ID=\"11\"/>"
                               "<TSElement ID=\"12\"/></NoMeasures><Normal Count=\"0\"/>"))
        << unset.toStdString();
    EXPECT_TRUE(unset.contains("<DeformationStates PositionState=\"noAttr\"><NoMeasures Count=\"4\">")) << unset.toStdString();

    // Every norm as entered: never rounded to fewer places, never binary noise.
    const struct
    {
        const char* column;
        const char* value;
        const char* element;
    } entered[] = {
        {"averagediff", "2.005", "<AverageDiff Value=\"2.005\"/>"},
        {"averagediff", "0.001", "<AverageDiff Value=\"0.001\"/>"},
        {"relativediff", "0.0000015", "<RelativeDiff Value=\"0.0000015\"/>"},
        {"temperature_bf", "-0.45", "<TemperatureBF Value=\"-0.45\"/>"},
        {"temperature_h", "-0.05", "<TemperatureH Value=\"-0.05\"/>"},
        {"temperature_deep_max", "3.25", "<TemperatureDeepMax Value=\"3.25\"/>"},
    };
    for (const auto& e : entered) {
        // The number goes into the statement as text, so no double on the test's side can alter it
        // before the server stores it. The updates add up on the same row, and each pass looks at
        // its own element alone.
        f.db.exec(QStringLiteral("update positions_attributes set %1 = %2 where position_id = 1000").arg(e.column, e.value));
        const QString xml = valueRead(positionStatisticsXml(1000, {1, 3}, f.ctx.cycles()));
        EXPECT_TRUE(xml.contains(QString::fromLatin1(e.element))) << e.column << " " << e.value << ": " << xml.toStdString();
    }
}

TEST(PositionStatistics, SaveUpdatesTheRowOfTheSameCycles)
{
    VELKA_REQUIRE_DB();
    AnalyticsFixture f;
    EXPECT_TRUE(statisticsTableExists());
    f.ctx.BaseCycleID = 1;
    f.ctx.CurrentCycleID = 3;
    PositionsAnalyticStatesForm form;
    // The first save goes through the button, which also tests its connection; the later ones call
    // saveStatistics() directly.
    saveButton(form)->click();
    // Three positions, one row each (the cycles of the range's ends).
    EXPECT_EQ(f.db.rows("select position_id, base_cycle_id, current_cycle_id from positions_stat order by position_id"),
              (QStringList{"1000|1|3", "1001|1|3", "1100|1|3"}));
    EXPECT_EQ(f.db.scalar("select content from positions_stat where position_id = 1001"),
              QStringLiteral("<Position ID=\"1001\"><Attribute Exist=\"0\"/></Position>"));
    // The row IDs are kept to tell an update from a deletion followed by a new insert, which would
    // leave the same number of rows but other IDs.
    const QString ids = f.db.rows("select stat_id from positions_stat order by position_id").join(',');
    // Ageing the rows by a day and overwriting their content marks them, so that any row the next
    // save misses can be recognised.
    f.db.exec("update positions_stat set created_at = created_at - interval '1 day', content = 'old'");
    const RowsRead<int> found = findStatisticsId(1000, 1, 3);
    ASSERT_TRUE(found);
    EXPECT_GT(*found, 0);
    // No row for the cycles 1 and 2 is a successful read with the value -1. A failed read would be
    // false in the ASSERT before it.
    const RowsRead<int> none = findStatisticsId(1000, 1, 2);
    ASSERT_TRUE(none);
    EXPECT_EQ(*none, -1);

    form.saveStatistics();
    EXPECT_EQ(f.db.rows("select stat_id from positions_stat order by position_id").join(','), ids);
    EXPECT_EQ(f.db.scalar("select count(*) from positions_stat where created_at < now() - interval '1 hour' or content = 'old'"), "0");

    // Another range inserts new rows.
    combo(form, "BaseCyclesCombo")->setCurrentIndex(1);
    form.saveStatistics();
    EXPECT_EQ(f.db.scalar("select count(*) from positions_stat"), "6");

    // Without the table (or with two of that name) the button stays hidden.
    f.db.exec("create schema other; create table other.positions_stat (stat_id integer)");
    // The second table of the same name makes the lookup ambiguous, and the function then answers
    // false and does not pick one of them.
    EXPECT_FALSE(statisticsTableExists());
    PositionsAnalyticStatesForm twice;
    EXPECT_TRUE(saveButton(twice)->isHidden());
}

// A row the server refuses ends the saving with the position and the
// server's reason; the rows written before it stay.
TEST(PositionStatistics, RefusedWriteIsReportedAndEndsTheSaving)
{
    VELKA_REQUIRE_DB();
    AnalyticsFixture f;
    // The trigger fires on inserts for position 1001 alone, the second of the three. The first row
    // can thus be written before the refusal, and the third shows whether the saving went on.
    f.db.exec("create function refuse_stat() returns trigger language plpgsql as"
              " $$ begin raise exception 'нет прав на запись'; end $$;"
              "create trigger refuse_stat before insert on positions_stat for each row"
              " when (new.position_id = 1001) execute function refuse_stat();");
    f.ctx.BaseCycleID = 1;
    f.ctx.CurrentCycleID = 3;
    PositionsAnalyticStatesForm form;
    QString title, text;
    HostDialogDriver::instance().answerNext([&](QWidget* box) {
        title = box->windowTitle();
        text = box->property("text").toString();
        act::accept(box);
    });
    form.saveStatistics();
    // The queued answer was used, so the box did appear. A second box would have found no answer
    // waiting.
    EXPECT_EQ(HostDialogDriver::instance().pendingAnswers(), 0);
    EXPECT_EQ(title, QStringLiteral("Внимание"));
    EXPECT_TRUE(text.startsWith(QStringLiteral("Отчет позиции 'Поз.2' не сохранен:\nERROR:  нет прав на запись")))
        << text.toStdString();
    // Position 1000 keeps its row, and 1100, which could have been written, was not tried any
    // more.
    EXPECT_EQ(f.db.rows("select position_id from positions_stat order by position_id"), QStringList{"1000"});
}

TEST(PositionsAnalyticStatesForm, OpensThePassportOfTheCurrentRow)
{
    VELKA_REQUIRE_DB();
    AnalyticsFixture f;
    // The context names position 1001, while the row chosen below is that of Поз.1. The passport
    // must follow the row, so the two are made to differ.
    f.ctx.PositionID = 1001;
    PositionsAnalyticStatesForm form;
    // Without a current row the action does nothing.
    const int seen = HostDialogDriver::instance().seenTitles().size();
    EXPECT_TRUE(act::contextMenu(&form, "PositionList", QStringLiteral("Паспорт позиции")));
    EXPECT_EQ(HostDialogDriver::instance().seenTitles().size(), seen);

    // Makes the first row current, as the action takes its position from there.
    ASSERT_TRUE(act::choose(&form, "PositionList", "#0,2"));
    QString title;
    // The passport is opened from within the menu action, so the callback that reads its title and
    // closes it must be queued first.
    HostDialogDriver::instance().answerNext([&](QWidget* d) {
        title = d->windowTitle();
        act::reject(d);
    });
    EXPECT_TRUE(act::contextMenu(&form, "PositionList", QStringLiteral("Паспорт позиции")));
    EXPECT_TRUE(title.endsWith(QStringLiteral("Поз.1"))) << title.toStdString();
    EXPECT_EQ(HostDialogDriver::instance().pendingAnswers(), 0);
}

// The statistics document is read by another program: every norm it carries
// reads back as the value stored, whatever its digits.
TEST(PositionStatistics, EveryNormReadsBackAsStored)
{
    VELKA_REQUIRE_DB();
    AnalyticsFixture f;
    // Database columns and the elements that carry them. temperature_h stands twice because the
    // document writes it under two names, Temperature and TemperatureH.
    const struct
    {
        const char* column;
        const char* element;
    } norms[] = {{"temperature_deep_min", "TemperatureDeepMin"}, {"temperature_deep_max", "TemperatureDeepMax"},
                 {"temperature_h", "Temperature"},             {"averagediff", "AverageDiff"},
                 {"relativediff", "RelativeDiff"},             {"roll", "Roll"},
                 {"constr_height", "ConstructionHeigth"},      {"temperature_h", "TemperatureH"},
                 {"temperature_bf", "TemperatureBF"},          {"base_depth", "BaseDepth"}};
    for (const QString& text : fieldValueTexts()) {
        QStringList assignments;
        for (const auto& norm : norms)
            assignments << QStringLiteral("%1 = %2").arg(QLatin1String(norm.column), text);
        assignments.removeDuplicates();  // temperature_h goes out twice
        // All norms get the same value in one update, so a single document per text is enough to
        // check every element.
        f.db.exec(QStringLiteral("update positions_attributes set %1 where position_id = 1000").arg(assignments.join(", ")));
        QDomDocument document;
        ASSERT_TRUE(document.setContent(valueRead(positionStatisticsXml(1000, {1, 3}, f.ctx.cycles()))));
        const QDomElement attribute = document.documentElement().firstChildElement(QStringLiteral("Attribute"));
        for (const auto& norm : norms) {
            const QString value = attribute.firstChildElement(QLatin1String(norm.element)).attribute(QStringLiteral("Value"));
            // Both texts are read as numbers in the C locale. A 2.00 thus equals a 2, and the
            // decimal sign of the machine's own locale plays no part.
            EXPECT_EQ(QLocale::c().toDouble(value), QLocale::c().toDouble(text))
                << norm.element << " " << text.toStdString() << " written " << value.toStdString();
        }
    }
}

// A missing measurement is no verdict in the statistics document either:
// with every reading NULL each well and mark is listed as one without
// measurements, none judged on a 0.
TEST(PositionStatistics, MissingReadingsAreListedAsNoMeasures)
{
    VELKA_REQUIRE_DB();
    AnalyticsFixture f;
    // The rows stay and lose only their values, which is a different case from having no rows at
    // all.
    f.db.exec("update dm_meas set meas = null; update ts_meas set meas = null");
    const QString xml = valueRead(positionStatisticsXml(1000, {1, 2, 3}, f.ctx.cycles()));
    // Both wells appear in the category without measurements, and the state is "noMeas", not the
    // "noAttr" that stands for missing norms.
    EXPECT_TRUE(xml.contains("<ThermalStates PositionState=\"noMeas\"><NoMeasures Count=\"2\">")) << xml.toStdString();
    EXPECT_TRUE(xml.contains("<DeformationStates PositionState=\"noMeas\"><NoMeasures Count=\"4\">")) << xml.toStdString();
}
