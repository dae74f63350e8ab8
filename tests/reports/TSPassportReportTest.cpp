#include "ReportsFixture.h"

#include "OfficeConversion.h"
#include "PackageCheck.h"
#include "core/LockWaitBound.h"
#include "core/Sql.h"
#include "docx/DocxXml.h"
#include "reports/TSPassportExportTemplate.h"
#include "support/HostTranscript.h"
#include "support/OutsideProgramWait.h"
#include "support/PictureBytes.h"
#include "support/RequiredTools.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

namespace {

QString pngHex(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::green);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QString::fromLatin1(bytes.toHex());
}

// Wells 41 "ТС.1" (z 100, h 1) and 42 "ТС.2" (h 0.8) in position 1, and 43
// named "ТС.1" too. Well 41: two measurements of 10.01.2024 with devices
// 1234 and 5678, one of 01.02.2024 without a finite temperature.
class TSPassportReportTest : public ReportsDbTest
{
protected:
    void SetUp() override
    {
        ReportsDbTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        db().exec("insert into devices (device_id, name, serial, description) overriding system value values "
                  " (1, 'Логгер', '1234', ''), (2, 'Логгер', '5678', '');"
                  "insert into ts_elements (element_id, type_id, element_name, state_id, position_id, x, y, z, h, depth, "
                  " depth_proj) overriding system value values (41, 'ts', 'ТС.1', 'exist', 1, 10, 20, 100, 1, 2.5, 3), "
                  " (42, 'ts', 'ТС.2', 'exist', 1, 0, 0, 50, 0.8, null, null), (43, 'ts', 'ТС.1', 'exist', 2, 0, 0, 0, 0, 0, 0);"
                  "insert into ts_meas (element_id, cycle_id, device_id, date, t_vozd, meas) values "
                  " (41, 1, 1, '2024-01-10', 0, '0.5:2|1:-3.21|2:0.04'), "
                  " (41, 2, 2, '2024-01-10', 0, '0.5:1|1:-1|2:-0.04'), "
                  " (41, 3, 1, '2024-02-01', 0, '0.5:inf|1:nan'), "
                  " (42, 1, 1, '2024-01-10', 0, '0.5:1|1:1|2:1');");
        db().exec(QStringLiteral("insert into ts_files (element_id, file_type, content) values "
                                 "(41, 'abris', decode('%1', 'hex')), (41, 'photo', decode('00ff', 'hex'))")
                      .arg(pngHex(30, 20)));
        ASSERT_TRUE(temp.isValid());
        ctx().TempDir = temp.path();
        QFile mine(temp.filePath("chart.png"));
        ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
        mine.write("mine");
    }

    void setUpBatch(TSPassportExportTemplate& report, const QList<int>& wells, bool merge)
    {
        ASSERT_TRUE(report.selectTemplate(0));
        report.cycleIds = {};
        report.elements.clear();
        for (int well : wells)
            report.elements << ElementKey{QStringLiteral("ts_elements"), well};
        report.exportFolder = outFolder();
        report.overwriteFiles = false;
        report.mergeFiles = merge;
        report.mergedFilePath = merge ? outFolder() + "/Общий_паспорт_термоскважин.docx" : QString();
    }

    QTemporaryDir temp;
};

QString documentText(const QString& path)
{
    return fixture::texts(fixture::readXml(path, "word/document.xml").documentElement()).join("|");
}

} // namespace

TEST(TSPassportTexts, TemperatureCellTexts)
{
    const DepthProfile series{{0.5, 2.0}, {1.0, -3.21}, {2.0, 0.04}, {3.0, -0.04}};
    // Every value at the places of the series' most precise reading.
    EXPECT_EQ(TSPassportExportTemplate::temperatureText(series, 0.5), "+2.00");
    EXPECT_EQ(TSPassportExportTemplate::temperatureText(series, 1.0), "-3.21");
    EXPECT_EQ(TSPassportExportTemplate::temperatureText(series, 2.0), "+0.04");
    EXPECT_EQ(TSPassportExportTemplate::temperatureText(series, 3.0), "-0.04");
    const DepthProfile coarse{{0.5, 2.0}, {1.0, -0.05}, {2.0, 0.0}};
    EXPECT_EQ(TSPassportExportTemplate::temperatureText(coarse, 0.5), "+2.00");
    EXPECT_EQ(TSPassportExportTemplate::temperatureText(coarse, 2.0), "0.00");
    EXPECT_EQ(TSPassportExportTemplate::temperatureText(DepthProfile{{1.0, -0.5}, {2.0, 0.0}}, 2.0), "0.0");
    EXPECT_EQ(TSPassportExportTemplate::temperatureText(series, 4.0), "-");
}

TEST_F(TSPassportReportTest, PassportsWithValuesTablesChartsAndPicturesMerged)
{
    TSPassportExportTemplate report;
    setUpBatch(report, {41, 42, 43, 99}, true);
    HostTranscript transcript;
    report.exportBatch();
    const QString first = out("ТС.1.docx");
    const QString clash = out("ТС.1_2.docx");
    ASSERT_TRUE(QFile::exists(first));
    ASSERT_TRUE(QFile::exists(out("ТС.2.docx")));
    ASSERT_TRUE(QFile::exists(clash));  // the same name again in this batch
    EXPECT_TRUE(report.lastExportWritten());
    // The stored photograph that is no picture is named.
    EXPECT_EQ(transcript.text(), QStringLiteral("ТС.1: файл photo не показан: формат изображения не распознан\n"
                                                "\nСоздан объединенный файл: '%1'")
                                     .arg(report.mergedFilePath));
    EXPECT_EQ(packageProblems(first), QStringList());
    EXPECT_EQ(packageProblems(report.mergedFilePath), QStringList());

    const QString text = documentText(first);
    EXPECT_TRUE(text.contains("|2.00|")) << text.toStdString();   // 13_ts_deep: the deepest sensor
    EXPECT_TRUE(text.contains("|3.00|"));                          // 131_ts_heihgth: h + 2.00
    EXPECT_TRUE(text.contains("|100.0000|"));  // 11_ts_z: an elevation, four decimals
    EXPECT_TRUE(documentText(out("ТС.2.docx")).contains("|2.80|"));
    // A well of another position than the current one is headed with its own.
    const QString other = documentText(clash);
    EXPECT_EQ(other.count(QStringLiteral("Позиция 2")), 1) << other.toStdString();
    EXPECT_EQ(other.count(QStringLiteral("Позиция:")), 1) << other.toStdString();
    EXPECT_FALSE(other.contains(QStringLiteral("Позиция 1")));

    // Each measurement with its own temperatures; heights z − h − depth in both tables.
    const QStringList horizontal = tableRows(first, "Прибор");
    EXPECT_EQ(horizontal.value(0), "Дата|Прибор|Глубина, м|0.5|1.0|2.0");
    EXPECT_EQ(horizontal.value(1), "||Отметка, м|98.5000|98.0000|97.0000");
    EXPECT_EQ(horizontal.mid(2), QStringList({"10.01.2024|1234||+2.00|-3.21|+0.04", "10.01.2024|5678||+1.00|-1.00|-0.04"}));
    const QStringList vertical = tableRows(first, "Измерения температуры (по глубинам)");
    EXPECT_EQ(vertical.value(0), "Глубина, м|Отметка, м|Дата|10.01.2024|10.01.2024");
    EXPECT_EQ(vertical.value(1), "||Прибор|1234|5678");
    EXPECT_EQ(vertical.mid(2), QStringList({"0.5|98.5000||+2.00|+1.00", "1.0|98.0000||-3.21|-1.00", "2.0|97.0000||+0.04|-0.04"}));

    // Both charts and the stored sketch replace the template's pictures; the
    // photograph that is no picture leaves an empty space, not the template's
    // grey placeholder.
    const QStringList entries = fixture::entryNames(first);
    const auto has = [&](const QString& part) {
        for (const QString& e : entries)
            if (e.contains(part))
                return true;
        return false;
    };
    EXPECT_TRUE(has("tag_image_17_ts_temp_diagramm"));
    EXPECT_TRUE(has("tag_image_171_ts_temp_geol_diagramm"));
    EXPECT_TRUE(has("tag_image_19_ts_img_abris"));
    const auto picture = [&](const QString& part) {
        for (const QString& e : entries)
            if (e.contains(part))
                return QImage::fromData(fixture::readPart(first, e));
        return QImage();
    };
    EXPECT_EQ(picture("tag_image_17_ts_temp_diagramm").size(), QSize(450, 600));
    const QImage empty = picture("tag_image_20_ts_img_photo");
    EXPECT_EQ(empty.size(), QSize(1, 1));
    EXPECT_EQ(qAlpha(empty.pixel(0, 0)), 0);

    // The user's own file in the temporary folder is left alone; nothing else stays there.
    QFile mine(temp.filePath("chart.png"));
    ASSERT_TRUE(mine.open(QIODevice::ReadOnly));
    EXPECT_EQ(mine.readAll(), QByteArray("mine"));
    EXPECT_EQ(QDir(temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList({"chart.png"}));
}

TEST_F(TSPassportReportTest, WellWithoutMeasurementsOfTheChosenCyclesKeepsTheTemplateTables)
{
    TSPassportExportTemplate report;
    setUpBatch(report, {41}, true);
    report.cycleIds = {3};
    HostTranscript transcript;
    report.exportBatch();
    const QString first = out("ТС.1.docx");
    ASSERT_TRUE(QFile::exists(first));
    // One passport: nothing merged; the photograph that is no picture is named.
    EXPECT_EQ(transcript.text(), QStringLiteral("ТС.1: файл photo не показан: формат изображения не распознан\n"));
    EXPECT_FALSE(report.lastExportWritten());
    EXPECT_EQ(tableRows(first, "Прибор").size(), 3);
    const QString text = documentText(first);
    // Without readings the well has no sensor depth: "-", never 0.00, and
    // the tables keep no sample depth or elevation of the template.
    EXPECT_TRUE(text.contains(QStringLiteral("Глубина по датчикам, м: |-|Общая глубина, м: |-|"))) << text.toStdString();
    EXPECT_FALSE(text.contains("|0.00|")) << text.toStdString();
    EXPECT_FALSE(text.contains("|0.0|")) << text.toStdString();
    EXPECT_TRUE(text.contains("|1.00|"));
    // No chart to draw: its space is left empty.
    for (const QString& e : fixture::entryNames(first))
        if (e.contains("tag_image_17"))
            EXPECT_EQ(QImage::fromData(fixture::readPart(first, e)).size(), QSize(1, 1)) << e.toStdString();
}

TEST_F(TSPassportReportTest, PassportThatCannotBeWrittenIsReportedAsNotMade)
{
    TSPassportExportTemplate report;
    setUpBatch(report, {42}, false);
    report.exportFolder = out("missing/folder");
    report.overwriteFiles = true;
    HostTranscript transcript;
    report.exportBatch();
    const QString path = report.exportFolder + "/ТС.2.docx";
    EXPECT_EQ(transcript.text(), QStringLiteral("Документ '%1' не создан\nNo such file or directory").arg(path));
    EXPECT_FALSE(QFile::exists(path));
}

// Pictures of every shape in the passport's 3:2 and 2:3 frames: each drawn
// inside its frame in its own proportions (the photograph upright by its
// camera's header), each caption kept on its picture's page.
TEST_F(TSPassportReportTest, PicturesOfEveryShapeKeepTheirProportionsAndCaptions)
{
    const sql::Result stored = sql::execParams(
        db().conn(),
        "insert into ts_files (element_id, file_type, content) values (42, 'abris', $1), (42, 'photo', $2), "
        "(42, 'geocol', $3)",
        {pictureBytes(200, 400), jpegTurnedByHeader(300, 200), pictureBytes(400, 300, "JPG")});
    ASSERT_TRUE(stored.commandOk());
    TSPassportExportTemplate report;
    setUpBatch(report, {42}, false);
    report.exportBatch();
    const QString path = out("ТС.2.docx");
    ASSERT_TRUE(QFile::exists(path));

    const struct
    {
        const char* tag;
        QSize frame;
        QSize shown;
    } cases[] = {
        {"19_ts_img_abris", {2857500, 1905000}, {200, 400}},
        {"20_ts_img_photo", {2857500, 1905000}, {200, 300}},
        {"18_ts_img_col", {1905000, 2857500}, {400, 300}},
        {"17_ts_temp_diagramm", {2857500, 3810000}, {450, 600}},
        {"171_ts_temp_geol_diagramm", {3429000, 4000500}, {600, 700}},
    };
    const QDomDocument doc = fixture::readXml(path, "word/document.xml");
    for (const auto& c : cases) {
        QDomElement sdt;
        for (const QDomElement& e : DocxXml::descendants(doc.documentElement(), "w:sdt"))
            if (DocxXml::firstDescendant(e, "w:tag").attribute("w:val") == QLatin1String(c.tag))
                sdt = e;
        ASSERT_FALSE(sdt.isNull()) << c.tag;
        const QDomElement extent = DocxXml::firstDescendant(sdt, "wp:extent");
        const QSize drawn(extent.attribute("cx").toInt(), extent.attribute("cy").toInt());
        EXPECT_LE(drawn.width(), c.frame.width()) << c.tag;
        EXPECT_LE(drawn.height(), c.frame.height()) << c.tag;
        EXPECT_NEAR(double(drawn.width()) / drawn.height() / (double(c.shown.width()) / c.shown.height()), 1.0, 0.002)
            << c.tag << " drawn " << drawn.width() << "x" << drawn.height();
        // The caption stands in the picture's own paragraph, which is not split.
        const QDomElement paragraph = sdt.parentNode().toElement();
        EXPECT_FALSE(paragraph.firstChildElement("w:pPr").firstChildElement("w:keepLines").isNull()) << c.tag;
        EXPECT_FALSE(fixture::texts(paragraph).join("").isEmpty()) << c.tag;
    }

    // As LibreOffice lays it out: each caption on the page of its picture.
    if (officeProgram().isEmpty())
        VELKA_SKIP_OR_FAIL("LibreOffice or pdftotext is not installed");
    QTemporaryDir work;
    const QStringList pages = officeText(path, work.path()).split('\f');
    QProcess list;
    list.start("pdfimages", {"-list", work.filePath("ТС.2.pdf")});
    ASSERT_TRUE(list.waitForFinished(kOutsideProgramMs));
    QList<int> picturePages;
    for (const QString& line : QString::fromUtf8(list.readAllStandardOutput()).split('\n')) {
        const QStringList fields = line.simplified().split(' ');
        if (fields.size() > 3 && fields.at(2) == "image")
            picturePages << fields.at(0).toInt();
    }
    const QStringList captions = {"Диаграмма температур", "Диаграмма температур с геологией", "Геологическая колонка",
                                  "Схема расположения", "Фотография"};
    ASSERT_EQ(picturePages.size(), captions.size());
    for (int k = 0; k < captions.size(); ++k) {
        int page = 0;
        for (int p = 0; p < pages.size() && page == 0; ++p)
            if (pages.at(p).split('\n').contains(captions.at(k)))
                page = p + 1;
        EXPECT_EQ(page, picturePages.at(k)) << captions.at(k).toStdString();
    }
}

// A well whose coordinates, elevation, height and depths are not stored
// prints each of them, and every elevation they would give, as missing:
// never as 0.
TEST_F(TSPassportReportTest, NumbersNotStoredPrintAsMissing)
{
    db().exec("update ts_elements set x = null, y = null, z = null, h = null where element_id = 42");
    TSPassportExportTemplate report;
    setUpBatch(report, {42}, false);
    report.exportBatch();
    const QString path = out("ТС.2.docx");
    ASSERT_TRUE(QFile::exists(path));
    const QString text = documentText(path);
    EXPECT_TRUE(text.contains("|2.00|")) << text.toStdString();  // the deepest sensor is measured
    EXPECT_FALSE(text.contains("|0.00|")) << text.toStdString();
    EXPECT_FALSE(text.contains("0.0000")) << text.toStdString();
    EXPECT_EQ(tableRows(path, "Прибор").value(1), "||Отметка, м|-|-|-");
}

// Another session keeps the wells or their measurements locked whole beyond
// the bound while the passports are made: the batch stops at the first well,
// saying its passport is not made and who keeps which table; no passport is
// begun, none is merged, and no well passes for one without measurements.
TEST_F(TSPassportReportTest, PassportsOfAHeldTableAreNotMadeAndTheHolderIsNamed)
{
    ASSERT_TRUE(sql::exec(ctx().connection(), QStringLiteral("SET lock_timeout = 200")).commandOk());
    for (const char* table : {"ts_elements", "ts_meas"}) {
        SCOPED_TRACE(table);
        TSPassportExportTemplate report;
        setUpBatch(report, {41, 42}, true);
        db().exec(QStringLiteral("BEGIN; LOCK TABLE %1 IN ACCESS EXCLUSIVE MODE").arg(QLatin1String(table)));
        HostTranscript transcript;
        {
            const LockWaitBound command;
            report.exportBatch();
        }
        db().exec(QStringLiteral("ROLLBACK"));
        const QString holder =
            QStringLiteral("таблицу %1 держит пользователь %2").arg(QLatin1String(table), TestDatabase::server().user);
        EXPECT_TRUE(transcript.text().startsWith(QStringLiteral("Паспорт термоскважины id=41 не создан: ")))
            << transcript.text().toStdString();
        EXPECT_TRUE(transcript.text().contains(holder)) << transcript.text().toStdString();
        EXPECT_EQ(transcript.text().count(QStringLiteral("не создан")), 1) << transcript.text().toStdString();
        EXPECT_FALSE(report.lastExportWritten());
        EXPECT_EQ(QDir(outFolder()).entryList(QDir::Files), QStringList());
    }
    sql::exec(ctx().connection(), QStringLiteral("RESET lock_timeout"));
}
