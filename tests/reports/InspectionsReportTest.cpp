/*
 * Exports the inspection sheets of one cycle to a DOCX and checks the rows, the embedded
 * photographs and the messages for pictures that cannot be shown. SetUp adds elements, sheets and
 * two stored photographs to the base fixture's data, and write exports cycle 2 for a part with id
 * 1. Tests that need another photograph or sheet change the database and call write again, which
 * reuses the same file name. Expected rows therefore depend on the values inserted in SetUp.
 */
#include "ReportsFixture.h"

#include "PackageCheck.h"
#include "support/PictureBytes.h"
#include "docx/DocxXml.h"
#include "support/HostTranscript.h"
#include "reports/InspectionsExportTemplateClass.h"

#include <QBuffer>
#include <QImage>

namespace {

QByteArray png(int width, int height)
{
    return pictureBytes(width, height, "PNG");
}

// Expected in the photo cell of Рп.2, whose stored bytes are no picture; a picture that is too
// large gets a different text.
const QString kUnreadable = QStringLiteral("Фото не показано: формат изображения не распознан");

class InspectionsReportTest : public ReportsDbTest
{
protected:
    void SetUp() override
    {
        ReportsDbTest::SetUp();
        // A fatal failure or skip in the base SetUp returns only from that function, so without
        // this check the inserts below would run with no prepared database.
        if (HasFatalFailure() || IsSkipped())
            return;
        // Ids are given explicitly so that the sheets can refer to them. Рп.10 (22) has a lower id
        // than Рп.2 (23), so ordering by id would not pass for natural order, and it has no sheet,
        // which makes it the uninspected case. Mark 13 gets two sheets, of which the first must
        // win.
        db().exec("insert into rp_elements (element_id, type_id, element_name, state_id, position_id) "
                  " overriding system value values (22, 'rp_gr', 'Рп.10', 'exist', 1), (23, 'rp_gr', 'Рп.2', 'exist', 1);"
                  "insert into ts_elements (element_id, type_id, element_name, state_id, position_id) "
                  " overriding system value values (31, 'ts', 'ТС.1', 'exist', 2);"
                  "insert into rp_inspection (element_id, cycle_id, fence, protectpit, protectpitcover, protectpipe, "
                  " mark, inspectresult, note, sealing) values "
                  " (21, 2, 1, 0, 1, 0, 0, 1, 'в порядке', 1), (23, 2, 0, 0, 0, 0, 1, 0, 'нет крышки', 0);"
                  "insert into ts_inspection (element_id, cycle_id, namemarked, protectcase, casecover, ttcover, "
                  " insulation, iceinpipe, waterinpipe, inspectresult, note, depth, h) values "
                  " (31, 2, 1, 0, 1, 0, 1, 1, 0, 1, 'ок', null, 1.5);"
                  "insert into dm_inspection (element_id, cycle_id, marknumber, markmark, constructintegrity, "
                  " railset, h_railset, inspectresult, note) values "
                  " (13, 2, 1, 1, 0, 0, 1, 0, 'сбита'), (13, 2, 0, 0, 0, 0, 0, 0, 'второй'), "
                  " (12, 2, 1, 1, 1, 1, 1, 1, 'ок');");
        // Hex keeps the binary data inside an SQL string. Element 21 gets a real 40 x 20 picture,
        // element 23 three bytes that decode to nothing.
        db().exec(QStringLiteral("update rp_inspection set photos = decode('%1', 'hex') where element_id = 21;"
                                 "update rp_inspection set photos = decode('00ff00', 'hex') where element_id = 23;")
                      .arg(QString::fromLatin1(png(40, 20).toHex())));
    }

    QString write(bool defectsOnly, const QString& partTable = "projects")
    {
        InspectionsExportTemplateClass report;
        EXPECT_TRUE(report.selectTemplate(0));
        // The heading's cycle number and dates come from these texts; the last test leaves them
        // out and gets dashes.
        report.cycleTexts = ctx().Cycles;
        report.cycleId = 2;
        report.partTable = partTable;
        report.partId = 1;
        report.defectsOnly = defectsOnly;
        const QString path = out("insp.docx");
        report.exportTo(path);
        EXPECT_TRUE(report.lastExportWritten());
        return path;
    }
};

} // namespace

TEST_F(InspectionsReportTest, SheetsOfTheCycleWithFlagsDashesAndPhotographs)
{
    const QString path = write(false);
    EXPECT_EQ(packageProblems(path), QStringList());
    const QStringList rp = tableRows(path, "Ведомость обследования реперов");
    // The sealing flag is printed before the mark flag, although the insert names it last: Рп.1
    // has sealing 1 and mark 0, giving "+|-" just before the verdict. Its row ends in "|" because
    // the photo cell holds a drawing and no text.
    EXPECT_EQ(rp.mid(2), QStringList({"Позиция 1",
                                      "1|Рп.1|+|-|+|-|+|-|удовл.|в порядке|",
                                      "2|Рп.2|-|-|-|-|-|+|неудовл.|нет крышки|" + kUnreadable,
                                      "3|Рп.10|не обследован||||||||"}));
    const QStringList ts = tableRows(path, "Ведомость обследования термометрических скважин");
    // Ice and water print as да/нет, not as signs. The height 1.5 gives "1.50", and the null depth
    // leaves an empty cell, not a dash.
    EXPECT_EQ(ts.mid(2), QStringList({"Позиция 2", "1|ТС.1|+|-|+|-|+|да|нет|удовл.|1.50||ок|"}));
    // Of two sheets of one cycle the lowest id is shown.
    const QStringList dm = tableRows(path, "Ведомость обследования деформационных марок");
    // This table has three head rows where the other two have two, hence mid(3). Uninspected marks
    // still take a number, so ДМ.3 in the second position is 4.
    EXPECT_EQ(dm.mid(3), QStringList({"Позиция 1", "1|ДМ.1|+|+|-|-|+|неудовл.|сбита|", "2|ДМ.2|+|+|+|+|+|удовл.|ок|",
                                      "3|ДМ.10|не обследован|||||||", "Позиция 2", "4|ДМ.3|не обследован|||||||"}));

    // The photograph sits in its 150 px square cell with its shape kept
    // (40 x 20: 150 x 75); a stored picture that cannot be read is named.
    const QDomElement table = tableWith(path, "Ведомость обследования реперов");
    const QList<QDomElement> rows = DocxXml::descendants(table, "w:tr");
    // After two head rows and the position row, Рп.1 is row 3, Рп.2 row 4 and Рп.10 row 5. Cell 10
    // is the last of eleven, the photograph.
    const QDomElement photo = DocxXml::descendants(rows.value(3), "w:tc").value(10);
    const QDomElement extent = DocxXml::firstDescendant(photo, "wp:extent");
    // Extents are in EMU, 9525 to a pixel at 96 dpi: 150 x 9525 = 1428750 and 75 x 9525 = 714375.
    EXPECT_EQ(extent.attribute("cx"), "1428750");
    EXPECT_EQ(extent.attribute("cy"), "714375");
    EXPECT_TRUE(DocxXml::firstDescendant(DocxXml::descendants(rows.value(4), "w:tc").value(10), "w:drawing").isNull());
    // "не обследован" and the dashes beside it are set in the size of every other finding.
    const auto sizes = [](const QDomElement& row) {
        // Takes the first font size found in each cell. A cell without one adds an empty entry, so
        // it shows up as a difference.
        QStringList out;
        for (const QDomElement& cell : DocxXml::descendants(row, "w:tc"))
            out << DocxXml::firstDescendant(cell, "w:sz").attribute("w:val");
        return out.join(' ');
    };
    EXPECT_EQ(sizes(rows.value(5)), sizes(rows.value(3)));
    // w:sz counts half-points, so 18 is 9 pt, once for each of the eleven cells.
    EXPECT_EQ(sizes(rows.value(5)), QString("18 ").repeated(11).trimmed());
    bool media = false;
    for (const QString& name : fixture::entryNames(path))
        media = media || name.startsWith("word/media/image_auto_");
    EXPECT_TRUE(media);

    // The pieces of text are joined with nothing between them, so a phrase split over several runs
    // is still found.
    const QString document = fixture::texts(fixture::readXml(path, "word/document.xml").documentElement()).join("");
    EXPECT_TRUE(document.contains(QStringLiteral("Цикл 2 (01.06.24 - 30.06.24)")));
    EXPECT_FALSE(document.contains("_insp_table]"));
}

TEST_F(InspectionsReportTest, ACamerasPhotographIsEmbeddedScaledToItsCellAndASmallOneAsStored)
{
    // Shown 150 px square, a photograph needs no more than four times that: a camera's picture kept
    // whole made documents of gigabytes and ran the report out of memory.
    const struct {
        // The longer side is limited to 4 x 150 = 600 pixels: 2400 x 1200 is divided by 4, 900 x
        // 1800 by 3. A picture of exactly 600 is left alone, and 40 x 20 is stored as it is even
        // though it is shown enlarged.
        int width, height;
        QSize embedded;
    } cases[] = {{2400, 1200, {600, 300}}, {900, 1800, {300, 600}}, {600, 600, {600, 600}}, {40, 20, {40, 20}}};
    for (const auto& c : cases) {
        db().exec(QStringLiteral("update rp_inspection set photos = decode('%1', 'hex') where element_id = 21")
                      .arg(QString::fromLatin1(png(c.width, c.height).toHex())));
        const QString path = write(false);
        QStringList media;
        for (const QString& name : fixture::entryNames(path))
            if (name.startsWith("word/media/image_auto_"))
                media << name;
        // One entry is expected because the bytes of Рп.2 yield no picture. The ASSERT also
        // protects media.first() below from an empty list.
        ASSERT_EQ(media.size(), 1) << c.width << "x" << c.height;
        EXPECT_EQ(QImage::fromData(fixture::readPart(path, media.first())).size(), c.embedded)
            << c.width << "x" << c.height;
    }
}

// Camera pictures are JPEG: every format Qt reads is shown, each in its cell
// with its own shape; a picture too large to decode, or bytes that are no
// picture, are named in the cell and on the command line.
TEST_F(InspectionsReportTest, EveryReadablePhotographIsShownWithItsShapeAndAnUnreadableOneNamed)
{
    const struct {
        QByteArray bytes;
        // The longer side becomes 150 and the other follows, with the fraction dropped: 800 x 600
        // gives 150 x 112.5, so 112. The 120 x 90 picture is enlarged to the same size. The last
        // case claims about 537 million pixels, far above the limit of 50 named in its text.
        QSize shown;  // pixels in the document, empty for none
        QString cell;
    } cases[] = {
        {pictureBytes(800, 600, "JPG"), {150, 112}, {}},
        {pictureBytes(300, 600, "PNG"), {75, 150}, {}},
        {pictureBytes(120, 90, "BMP"), {150, 112}, {}},
        {pngClaiming(23171, 23171), {},
         QStringLiteral("Фото не показано: изображение 23171×23171 пикселей больше предела 50 Мпикс")},
    };
    for (const auto& c : cases) {
        db().exec(QStringLiteral("update rp_inspection set photos = decode('%1', 'hex') where element_id = 21")
                      .arg(QString::fromLatin1(c.bytes.toHex())));
        // Has to exist before write so that it catches what the export prints, and is new for each
        // case so that an earlier message cannot satisfy the check.
        HostTranscript transcript;
        const QString path = write(false);
        const QList<QDomElement> rows = DocxXml::descendants(tableWith(path, "Ведомость обследования реперов"), "w:tr");
        const QDomElement photo = DocxXml::descendants(rows.value(3), "w:tc").value(10);
        const QDomElement extent = DocxXml::firstDescendant(photo, "wp:extent");
        // A default QSize is invalid and counts as empty, which marks the case where no drawing
        // may appear.
        if (c.shown.isEmpty()) {
            EXPECT_TRUE(extent.isNull()) << c.cell.toStdString();
            EXPECT_EQ(fixture::texts(photo).join(""), c.cell);
            EXPECT_TRUE(transcript.text().contains(QStringLiteral("Рп.1, Цикл 2: ") + c.cell)) << transcript.text().toStdString();
        } else {
            EXPECT_EQ(extent.attribute("cx").toLongLong(), c.shown.width() * 9525LL) << c.shown.width();
            EXPECT_EQ(extent.attribute("cy").toLongLong(), c.shown.height() * 9525LL) << c.shown.height();
        }
    }
}

// Only defective elements: a sheet of the cycle judged unsatisfactory (the
// sheet its row prints, the lowest id of two); an element without a sheet
// was not inspected, which is no defect.
TEST_F(InspectionsReportTest, DefectsOnlyListsTheUnsatisfactorySheetsAndNotTheUninspected)
{
    const QString path = write(true);
    // Рп.2 becomes number 1, as numbering covers only the rows listed. Рп.1 is satisfactory and
    // Рп.10 has no sheet, so both are left out.
    EXPECT_EQ(tableRows(path, "Ведомость обследования реперов").mid(2),
              QStringList({"Позиция 1", "1|Рп.2|-|-|-|-|-|+|неудовл.|нет крышки|" + kUnreadable}));
    EXPECT_EQ(tableRows(path, "Ведомость обследования деформационных марок").mid(3),
              QStringList({"Позиция 1", "1|ДМ.1|+|+|-|-|+|неудовл.|сбита|"}));
    // No defective well: the template's rows stay.
    EXPECT_EQ(tableRows(path, "Ведомость обследования термометрических скважин").size(), 3);

    // The second sheet of a mark decides nothing: the first, the one printed, is satisfactory.
    db().exec("insert into dm_inspection (element_id, cycle_id, marknumber, markmark, constructintegrity, railset, "
              " h_railset, inspectresult, note) values (12, 2, 0, 0, 0, 0, 0, 0, 'второй')");
    // Exported again because the earlier file was written before the insert. ДМ.2 now has an
    // unsatisfactory sheet, but a later one, so it stays off the list.
    EXPECT_EQ(tableRows(write(true), "Ведомость обследования деформационных марок").mid(3),
              QStringList({"Позиция 1", "1|ДМ.1|+|+|-|-|+|неудовл.|сбита|"}));
}

TEST_F(InspectionsReportTest, CycleWithoutTextsAndNoPartKeepTheTemplateRows)
{
    // Built here and not through write, which would set the cycle texts and a part. Cycle 9 has no
    // text to print, and with no part set the tables are not filled.
    InspectionsExportTemplateClass report;
    ASSERT_TRUE(report.selectTemplate(0));
    report.cycleId = 9;
    report.exportTo(out("none.docx"));
    ASSERT_TRUE(report.lastExportWritten());
    EXPECT_EQ(tableRows(out("none.docx"), "Ведомость обследования реперов").size(), 3);
    const QString document =
        fixture::texts(fixture::readXml(out("none.docx"), "word/document.xml").documentElement()).join("");
    // The number, the start and the end of the cycle each become "-"; the middle dash is the one
    // that separates the dates.
    EXPECT_TRUE(document.contains(QStringLiteral("Цикл - (- - -)")));
}
