#include "ReportsFixture.h"

#include "OfficeConversion.h"
#include "PackageCheck.h"
#include "docx/DocxTemplate.h"
#include "docx/DocxTable.h"
#include "docx/DocxXml.h"
#include "reports/CycleMeasurements.h"
#include "reports/DeformationExportTemplateClass.h"
#include "reports/ReportLegend.h"
#include "support/HostTranscript.h"
#include "support/RequiredTools.h"

#include <QCryptographicHash>
#include <QFile>

#include <algorithm>

namespace {

LevelMap twoLevelScale()
{
    LevelMap scale;
    scale.setEntries({LevelEntry{-5, 0, LevelMap::rgb(255, 0, 0)}, LevelEntry{0, 5, LevelMap::rgb(0, 128, 0)}});
    return scale;
}

// The fill of a cell, empty when it has none.
QString fillOf(const QDomElement& table, int row, int cell)
{
    const QDomElement tr = DocxXml::descendants(table, "w:tr").value(row);
    return DocxXml::firstDescendant(DocxXml::descendants(tr, "w:tc").value(cell), "w:shd").attribute("w:fill");
}

class DeformationReportTest : public ReportsDbTest
{
protected:
    void SetUp() override
    {
        ReportsDbTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        db().exec("insert into dm_meas (element_id, cycle_id, meas) values "
                  " (13, 1, 101.2345), (13, 2, 101.2301), (13, 3, 101.2301), "
                  " (12, 1, 100.0), (12, 2, 100.0070), (12, 3, 99.9999), "
                  " (11, 1, 100.0), (11, 3, 100.0), "
                  " (14, 1, 100.0), (14, 2, 99.99996), (14, 3, 99.99996);"
                  "insert into rp_meas (element_id, cycle_id, meas) values "
                  " (21, 1, 12.5), (21, 2, 12.6), (21, 2, 12.7), (21, 3, 12.5044);");
    }

    QString write(const QList<int>& cycles, const QString& partTable = "projects")
    {
        DeformationExportTemplateClass report;
        EXPECT_TRUE(report.selectTemplate(0));
        report.cycleTexts = ctx().Cycles;
        report.cycleIds = cycles;
        report.colorScale = twoLevelScale();
        report.partTable = partTable;
        report.partId = 1;
        const QString path = out("def.docx");
        report.exportTo(path);
        EXPECT_TRUE(report.lastExportWritten());
        return path;
    }
};

} // namespace

TEST(DeformationTexts, DisplacementBetweenTwoElevations)
{
    const struct
    {
        const char* current;
        const char* previous;
        const char* text;
        double mm;
    } cases[] = {{"101.2301", "101.2345", "-4.4", -4.4},  {"101.2345", "101.2301", "+4.4", 4.4},
                 // No change reads "0.0", never "+0.0" or "-0.0", and is zero.
                 {"101.2345", "101.2345", "0.0", 0.0},    {"100", "100.0", "0.0", 0.0},
                 // Readings to 0.01 mm give their movement to 0.01 mm, exactly,
                 // whatever the sign of the elevations: never rounded by halves.
                 {"99.99996", "100", "-0.04", -0.04},     {"100.00004", "100", "+0.04", 0.04},
                 {"100.00005", "100", "+0.05", 0.05},     {"99.97995", "100.0", "-20.05", -20.05},
                 {"-100.02005", "-100.0", "-20.05", -20.05}, {"100.02005", "100", "+20.05", 20.05},
                 {"-99.97995", "-100", "+20.05", 20.05},  {"0.02205", "0", "+22.05", 22.05},
                 {"-0.00005", "0", "-0.05", -0.05},       {"100.022055", "100", "+22.055", 22.055},
                 {"100.0401", "99.9799", "+60.2", 60.2},  {"100.04010", "99.97990", "+60.2", 60.2},
                 {"-", "100", "-", 7.0},
                 {"100", "-", "-", 7.0},                  {"", "100", "-", 7.0},
                 {"abc", "100", "-", 7.0},
                 // The server's texts of a stored NaN or infinity are no elevation.
                 {"NaN", "100", "-", 7.0},               {"100", "NaN", "-", 7.0},
                 {"Infinity", "100", "-", 7.0},          {"100", "-Infinity", "-", 7.0}};
    for (const auto& c : cases) {
        double d = 7.0;
        EXPECT_EQ(DeformationExportTemplateClass::displacementDifferenceText(c.current, c.previous, d), c.text)
            << c.current << " " << c.previous;
        EXPECT_NEAR(d, c.mm, 1e-6) << c.current << " " << c.previous;
    }
}

TEST(DeformationTexts, ScaleColourAtTheBoundsOfTheScale)
{
    const LevelMap scale = twoLevelScale();
    const struct
    {
        double value;
        const char* colour;
    } cases[] = {{-5.0, "#ff0000"}, {-0.1, "#ff0000"}, {0.0, "#008000"}, {4.99, "#008000"},
                 {5.0, ""},         {7.0, ""},         {-5.1, ""}};
    for (const auto& c : cases) {
        QColor colour;
        const bool held = ReportLegend::levelColour(scale, c.value, &colour);
        EXPECT_EQ(held ? colour.name() : QString(), c.colour) << c.value;
    }
}

TEST(DeformationTexts, MonthCaptionsOfStartDates)
{
    DeformationExportTemplateClass report;
    report.cycleTexts[1] = QStringList{"1", "15.03.23", "31.03.23", ""};
    report.cycleTexts[2] = QStringList{"2", "01.12.24", "", ""};
    report.cycleTexts[3] = QStringList{"3", "весна", "", ""};
    report.cycleTexts[4] = QStringList{"4", "01.13.24", "", ""};
    report.cycleTexts[5] = QStringList{"5"};
    report.cycleTexts[7] = QStringList{"7", "20.05.24", "", ""};
    EXPECT_EQ(report.monthCaption(1), QStringLiteral("Мар. 23"));
    // May is a whole word, not cut short.
    EXPECT_EQ(report.monthCaption(7), QStringLiteral("Май 24"));
    EXPECT_EQ(report.monthCaption(2), QStringLiteral("Дек. 24"));
    EXPECT_EQ(report.monthCaption(3), QStringLiteral("весна"));
    EXPECT_EQ(report.monthCaption(4), QStringLiteral("01.13.24"));
    EXPECT_EQ(report.monthCaption(5), QStringLiteral("-"));
    EXPECT_EQ(report.monthCaption(6), QStringLiteral("-"));
}

TEST_F(DeformationReportTest, HeaderForOneTwoAndFourCycles)
{
    db().exec("insert into cycles (cycle_id, number, date_start, date_end, description) overriding system value "
              "values (4, 4, '2025-01-10', '2025-01-20', 'зима')");
    ASSERT_TRUE(ctx().loadCycles());
    const struct
    {
        QList<int> cycles;
        int columns;
        QStringList row1, row2;
    } cases[] = {
        {{1}, 6, {"1-цикл", "2-цикл"}, {"Мар. 23", "1-1", "2-1", "2-1"}},
        {{1, 2}, 6, {"1-цикл", "2-цикл"}, {"Мар. 23", "Июн. 24", "2-1", "2-1"}},
        {{1, 2, 3, 4}, 10, {"1-цикл", "2-цикл", "3-цикл", "4-цикл"},
         {"Мар. 23", "Июн. 24", "Сен. 24", "Янв. 25", "2-1", "3-2", "4-3", "4-1"}},
    };
    for (const auto& c : cases) {
        const QString path = write(c.cycles);
        const QDomElement table = tableWith(path, "Деформационная марка");
        ASSERT_FALSE(table.isNull());
        EXPECT_EQ(DocxXml::descendants(table, "w:gridCol").size(), c.columns);
        const QStringList rows = tableRows(path, "Деформационная марка");
        QStringList numbering;
        for (int col = 1; col <= c.columns; ++col)
            numbering << QString::number(col);
        EXPECT_EQ(rows.value(3), numbering.join('|'));
        EXPECT_EQ(rows.value(1).split('|').mid(2, c.row1.size()), c.row1);
        EXPECT_EQ(rows.value(2).split('|').mid(2), c.row2) << rows.value(2).toStdString();
        // The headings over the copied columns widen instead of repeating.
        EXPECT_EQ(rows.value(0).split('|').size(), 3);
    }
}

TEST_F(DeformationReportTest, MarksWithDisplacementsFillsAndGroupRows)
{
    HostTranscript transcript;
    const QString path = write({1, 2, 3});
    EXPECT_EQ(packageProblems(path), QStringList());
    const QStringList rows = tableRows(path, "Деформационная марка");
    EXPECT_EQ(rows.mid(4), QStringList({"Позиция 1",
                                        "1|ДМ.1|101.2345|101.2301|101.2301|-4.4|0.0|-4.4",
                                        "2|ДМ.2|100.0000|100.0070|99.9999|+7.0|-7.1|-0.1",
                                        "3|ДМ.10|100.0000|-|100.0000|-|-|0.0",
                                        "Позиция 2",
                                        // Readings to 0.01 mm print and move as measured.
                                        "4|ДМ.3|100.0000|99.99996|99.99996|-0.04|0.00|-0.04"}));
    const QDomElement table = tableWith(path, "Деформационная марка");
    EXPECT_EQ(fillOf(table, 5, 5), "FF0000");  // -4.4
    EXPECT_EQ(fillOf(table, 5, 6), "FFFFFF");  // 0.0: neither settlement nor heave
    EXPECT_EQ(fillOf(table, 6, 5), "FFFFFF");  // +7.0 lies beyond the scale
    EXPECT_EQ(fillOf(table, 6, 6), "FFFFFF");  // -7.1 too
    EXPECT_EQ(fillOf(table, 7, 5), "FFFFFF");  // "-"
    const QDomElement group = DocxXml::descendants(table, "w:tr").value(4);
    EXPECT_EQ(DocxXml::descendants(group, "w:tc").size(), 1);
    EXPECT_EQ(DocxXml::firstDescendant(group, "w:gridSpan").attribute("w:val"), "8");
    EXPECT_EQ(DocxXml::firstDescendant(group, "w:jc").attribute("w:val"), "center");

    // RP: of two results in one cycle the later counts, as for a mark;
    // cells without a level stay unshaded.
    const QStringList rp = tableRows(path, "Репер");
    EXPECT_EQ(rp.mid(4), QStringList({"Позиция 1", "1|Рп.1|12.5000|12.7000|12.5044|+200.0|-195.6|+4.4"}));
    const QDomElement rpTable = tableWith(path, "Репер");
    EXPECT_EQ(fillOf(rpTable, 5, 5), "");
    EXPECT_EQ(fillOf(rpTable, 5, 7), "008000");

    // The legend: one column per level.
    const QStringList legend = tableRows(path, "Нижняя граница");
    EXPECT_EQ(legend.value(0), "Нижняя граница, мм|-5.0|0.0");
    EXPECT_EQ(legend.value(1), "Верхняя граница, мм|0.0|5.0");
    EXPECT_EQ(fillOf(tableWith(path, "Нижняя граница"), 2, 2), "008000");
    EXPECT_FALSE(QString::fromUtf8(fixture::readPart(path, "word/document.xml")).contains("_table]"));

    EXPECT_EQ(transcript.text(), QStringLiteral("\nГенерация карты градиентов завершена"
                                                "\nОбработка элементов  завершена"
                                                "\nОбработка элементов  завершена"
                                                "\nНачата обработка измерений"
                                                "\nОбработка измерений завершена"));
}

// A template saved by LibreOffice has its fields' titles in place of their
// tags; bound by those titles, as the template editor binds them after the
// refusal of the unbound template, it gives the report the same tables.
TEST_F(DeformationReportTest, ATemplateSavedByLibreOfficeAndBoundByTitlesFillsItsTables)
{
    if (officeProgram().isEmpty())
        VELKA_SKIP_OR_FAIL("LibreOffice or pdftotext is not installed");
    const QString word = write({1, 2, 3});
    DeformationExportTemplateClass report;
    ASSERT_TRUE(report.selectTemplate(0));
    const QString saved = officeConverted(report.m_docx_path, QStringLiteral("docx"), outFolder());
    ASSERT_FALSE(saved.isEmpty());
    DocxTemplate shipped;
    ASSERT_TRUE(shipped.open(report.m_docx_path));
    StringMap byTitle;
    for (auto it = report.m_tag_variables.cbegin(); it != report.m_tag_variables.cend(); ++it)
        byTitle.insert(shipped.alias(it.key()), it.value());
    shipped.close();
    report.m_docx_path = saved;
    report.m_tag_variables = byTitle;
    report.m_substituted_tags = QSet<QString>(byTitle.keyBegin(), byTitle.keyEnd());
    report.cycleTexts = ctx().Cycles;
    report.cycleIds = {1, 2, 3};
    report.colorScale = twoLevelScale();
    report.partTable = "projects";
    report.partId = 1;
    const QString office = out("office.docx");
    report.exportTo(office);
    ASSERT_TRUE(report.lastExportWritten()) << report.lastExportError().toStdString();
    // The marks' and the points' rows below their headings, and the legend whole.
    const struct
    {
        const char* heading;
        int firstRow;
    } tables[] = {{"Деформационная марка", 4}, {"Репер", 4}, {"Нижняя граница", 0}};
    for (const auto& table : tables) {
        const QStringList rows = tableRows(office, QString::fromUtf8(table.heading)).mid(table.firstRow);
        EXPECT_FALSE(rows.isEmpty()) << table.heading;
        EXPECT_EQ(rows, tableRows(word, QString::fromUtf8(table.heading)).mid(table.firstRow)) << table.heading;
    }
    EXPECT_FALSE(QString::fromUtf8(fixture::readPart(office, "word/document.xml")).contains("_table]"));
}

// The marks' measurements are read a batch at a time: whatever the batch and
// the order the marks are asked in, each mark gets its own, two results of
// one cycle in the order they were written, and a mark the list does not
// hold gets nothing.
TEST_F(DeformationReportTest, MeasurementsReadInBatchesAreEachMarksOwn)
{
    db().exec("insert into dm_meas (element_id, cycle_id, meas) values (11, 1, 100.5)");
    const QVector<int> marks{14, 13, 11, 12};
    const QMap<int, QMap<int, QStringList>> expected{
        {14, {{1, {"100"}}, {3, {"99.99996"}}}},
        {13, {{1, {"101.2345"}}, {3, {"101.2301"}}}},
        {11, {{1, {"100", "100.5"}}, {3, {"100"}}}},
        {12, {{1, {"100"}}, {3, {"99.9999"}}}},
    };
    for (int batch : {1, 2, 3, 500}) {
        for (bool reversed : {false, true}) {
            CycleMeasurements measurements(db().conn(), "dm_meas", "meas_dm_id", marks, {1, 3}, batch);
            QVector<int> asked = marks;
            if (reversed)
                std::reverse(asked.begin(), asked.end());
            for (int mark : asked)
                EXPECT_EQ(measurements.of(mark), expected.value(mark)) << mark << " batch " << batch;
            EXPECT_TRUE(measurements.of(21).isEmpty());
        }
    }
}

TEST_F(DeformationReportTest, FailedElementQueryWritesNoRows)
{
    write({1, 2}, "projects");
    DeformationExportTemplateClass report;
    ASSERT_TRUE(report.selectTemplate(0));
    report.cycleTexts = ctx().Cycles;
    report.cycleIds = {1, 2};
    report.partTable = "projects";
    report.partId = 1;
    report.exportTo(out("first.docx"));
    EXPECT_EQ(report.dmElements.size(), 4);
    report.partTable.clear();
    report.exportTo(out("second.docx"));
    EXPECT_EQ(report.dmElements.size(), 0);
    EXPECT_EQ(tableRows(out("second.docx"), "Деформационная марка").size(), 5);
}

TEST_F(DeformationReportTest, ProgressEveryTenthOfTheMarks)
{
    QStringList values;
    for (int i = 0; i < 25; ++i)
        values << QStringLiteral("(%1, 'dm', 'М%1', 'exist', 2)").arg(100 + i);
    db().exec("insert into dm_elements (element_id, type_id, element_name, state_id, position_id) "
              "overriding system value values " + values.join(','));
    HostTranscript transcript;
    write({1, 2}, "positions");  // position 1: three marks, no progress line
    EXPECT_FALSE(transcript.text().contains("Обработка измерений: элемент"));
    transcript.clear();
    DeformationExportTemplateClass report;
    ASSERT_TRUE(report.selectTemplate(0));
    report.cycleTexts = ctx().Cycles;
    report.cycleIds = {1, 2};
    report.partTable = "positions";
    report.partId = 2;
    report.exportTo(out("many.docx"));
    EXPECT_TRUE(transcript.text().startsWith(QStringLiteral("\nГенерация карты градиентов завершена"
                                                            "\n Обработка измерений: элемент 10 из 26"
                                                            "\n Обработка измерений: элемент 20 из 26"
                                                            "\nОбработка элементов  завершена")))
        << transcript.text().toStdString();
}

// Up to eight levels the legend has a column per level; more levels get a
// row each under a header row of the three captions, so that no bound is
// squeezed into a narrow column.
TEST_F(DeformationReportTest, LegendOfManyLevelsHasARowPerLevel)
{
    const struct
    {
        int levels;
        int rows, columns;
    } cases[] = {{8, 3, 9}, {9, 10, 3}, {16, 17, 3}};
    for (const auto& c : cases) {
        DeformationExportTemplateClass report;
        ASSERT_TRUE(report.selectTemplate(0));
        report.cycleTexts = ctx().Cycles;
        report.cycleIds = {1, 2};
        report.colorScale.makeEvenLevels(-c.levels, c.levels, c.levels);
        report.partTable = "projects";
        report.partId = 1;
        const QString path = out(QStringLiteral("legend%1.docx").arg(c.levels));
        report.exportTo(path);
        ASSERT_TRUE(report.lastExportWritten());
        EXPECT_EQ(packageProblems(path), QStringList()) << c.levels;
        const QDomElement legend = tableWith(path, "Нижняя граница");
        const QStringList rows = tableRows(path, "Нижняя граница");
        ASSERT_EQ(rows.size(), c.rows) << c.levels;
        EXPECT_EQ(DocxXml::descendants(legend, "w:gridCol").size(), c.columns) << c.levels;
        const QString first = QString::number(double(-c.levels), 'f', 1);
        const QString second = QString::number(double(-c.levels + 2), 'f', 1);
        if (c.columns == 3) {
            EXPECT_EQ(rows.at(0), QStringLiteral("Нижняя граница, мм|Верхняя граница, мм|Цвет")) << c.levels;
            EXPECT_EQ(rows.at(1), first + "|" + second + "|") << c.levels;
            EXPECT_FALSE(fillOf(legend, c.rows - 1, 2).isEmpty()) << c.levels;
        } else {
            EXPECT_TRUE(rows.at(0).startsWith(QStringLiteral("Нижняя граница, мм|") + first + "|")) << c.levels;
            EXPECT_TRUE(rows.at(1).startsWith(QStringLiteral("Верхняя граница, мм|") + second + "|")) << c.levels;
        }
    }
}

// The package the report writes, part by part, is pinned: the tables are
// built and serialised in a way that keeps memory low, and that must not
// change a byte of what the engineer receives. Attributes are written in one
// order whatever Qt's hash seed, so no seed is fixed here. (The reference
// point's two results of cycle 2 give its later one since the rule of readings
// is one for marks and reference points; ДМ.3's readings to 0.01 mm print and
// move as measured. The project's organisation and description are
// captioned "Организация" and "Описание", as the project wizard asks them;
// each table field has a title of its own.)
TEST_F(DeformationReportTest, DocumentBytesArePinned)
{
    db().exec("insert into dm_elements (element_id, type_id, element_name, state_id, position_id) "
              "overriding system value values (15, 'dm', 'ДМ.4 & <5>', 'exist', 2), (16, 'dm', ' ДМ.6', 'exist', 2), "
              " (17, 'dm', 'DM \"7\"', 'exist', 1), (18, 'dm', 'ДМ.8', 'exist', 2);"
              "insert into dm_meas (element_id, cycle_id, meas) values "
              " (15, 1, 99.5), (15, 2, 99.4876), (15, 3, 99.4), (16, 2, 100.25), (16, 3, 100.2612), "
              " (17, 1, 101.0), (17, 2, 101.003), (17, 3, 101.0101), (18, 1, 98.75), (18, 3, 98.7444);");
    const struct
    {
        QList<int> cycles;
        const char* digest;
    } cases[] = {
        {{1, 2, 3}, "66290c453cd933629e09ba02f229226e6dc6441af7c616e329aeb6ad55e1bba9"},
        {{1, 3}, "4768f3695da5f0b8e21389647d8498288d08198a148abb99c787244cf13df359"},
        {{2}, "e0f38f0c092f03b520c9ff9c0453a150dea27f7db24305de761a24b7481873e2"},
    };
    for (const auto& c : cases) {
        const QString path = write(c.cycles);
        QCryptographicHash hash(QCryptographicHash::Sha256);
        QStringList names = fixture::entryNames(path);
        names.sort();
        for (const QString& name : names) {
            hash.addData(name.toUtf8());
            hash.addData(fixture::readPart(path, name));
        }
        EXPECT_EQ(QString::fromLatin1(hash.result().toHex()), QString::fromLatin1(c.digest)) << c.cycles.size();
    }
}

// Reference points written row after row: a difference without a level is
// unshaded whatever the point above it had, in its position's first row too.
TEST_F(DeformationReportTest, ReferencePointsWithoutALevelStayUnshadedBelowShadedOnes)
{
    db().exec("insert into rp_elements (element_id, type_id, element_name, state_id, position_id) "
              "overriding system value values (22, 'rp_gr', 'Рп.2', 'exist', 1), (23, 'rp_gr', 'Рп.3', 'exist', 1), "
              " (24, 'rp_gr', 'Рп.4', 'exist', 2), (25, 'rp_gr', 'Рп.5', 'exist', 2);"
              "insert into rp_meas (element_id, cycle_id, meas) values "
              " (22, 1, 12.5), (22, 2, 12.501), (22, 3, 12.503), (23, 1, 12.5), (23, 2, 12.52), (23, 3, 12.5), "
              " (24, 1, 12.5), (24, 2, 12.499), (24, 3, 12.498), (25, 1, 12.5);");
    const QString path = write({1, 2, 3});
    EXPECT_EQ(packageProblems(path), QStringList());
    EXPECT_EQ(tableRows(path, "Репер").mid(4), QStringList({"Позиция 1",
                                                            "1|Рп.1|12.5000|12.7000|12.5044|+200.0|-195.6|+4.4",
                                                            "2|Рп.2|12.5000|12.5010|12.5030|+1.0|+2.0|+3.0",
                                                            "3|Рп.3|12.5000|12.5200|12.5000|+20.0|-20.0|0.0",
                                                            "Позиция 2",
                                                            "4|Рп.4|12.5000|12.4990|12.4980|-1.0|-1.0|-2.0",
                                                            "5|Рп.5|12.5000|-|-|-|-|-"}));
    const QDomElement table = tableWith(path, "Репер");
    const struct
    {
        int row;
        QStringList fills; // of the three differences
    } cases[] = {
        {5, {"", "", "008000"}},
        {6, {"008000", "008000", "008000"}},
        {7, {"", "", ""}},
        {9, {"FF0000", "FF0000", "FF0000"}},
        {10, {"", "", ""}},
    };
    for (const auto& c : cases) {
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(fillOf(table, c.row, 5 + i), c.fills.at(i)) << c.row << " " << i;
    }
}

// A project without reference points prints no empty "Реперы" table, nor its
// heading; the marks' table and the document's end stay as they are. With a
// reference point the table is there.
TEST_F(DeformationReportTest, NoReferencePointsNoReferencePointTable)
{
    const QString with = write({1, 2});
    EXPECT_FALSE(tableWith(with, "Репер").isNull());
    db().exec("delete from rp_meas; delete from rp_elements");
    const QString path = write({1, 2});
    EXPECT_EQ(packageProblems(path), QStringList());
    const QDomDocument doc = fixture::readXml(path, "word/document.xml");
    const QString text = fixture::texts(doc.documentElement()).join(QLatin1Char('\n'));
    EXPECT_FALSE(text.contains(QStringLiteral("Реперы"))) << text.toStdString();
    EXPECT_TRUE(tableWith(path, "Репер").isNull());
    EXPECT_FALSE(tableWith(path, "Деформационная марка").isNull());
    // The body still ends in a paragraph and the section, not in a table.
    const QDomElement body = doc.documentElement().firstChildElement("w:body");
    EXPECT_EQ(body.lastChildElement().tagName(), "w:sectPr");
    EXPECT_EQ(body.lastChildElement().previousSiblingElement().tagName(), "w:p");
}
