/*
 * Exports element lists to a DOCX and reads the result back as plain text rows, so an expected
 * table can be compared cell by cell. The fixture's write picks template 0, sets which project or
 * position to list, exports, and returns the path for the table helpers. Two of the tests change
 * the database first, which has to happen before write because the export takes its rows from
 * there. The last test drives the report object directly, since it needs an export that fails.
 */
#include "ReportsFixture.h"

#include "PackageCheck.h"
#include "docx/DocxXml.h"

#include <QFile>
#include "reports/ElementListExportTemplateClass.h"

using fixture::readPart;

namespace {

const char* const DmTitle = "Ведомость деформационных марок (ДМ)";

// Builds the expected text of one mark's row: ten cells joined by "|". The type, the state and
// 55.50|37.50 are fixed because the marks compared here share them. The default latitude and
// longitude are the same point in degrees and minutes (55.50 is 55°30'), and a test passes "-" for
// both when the point cannot be transformed.
QString dmRow(int n, const char* name, const char* z, const char* h, const char* b = "N55°30'00.00\"",
              const char* l = "E37°30'00.00\"")
{
    // The first arg() uses up %1, then the call with five strings fills %2 to %6 in one pass, so a
    // "%" inside a value is not taken for a marker.
    return QStringLiteral("%1|%2|Деформационная марка|Существующий|55.50|37.50|%3|%4|%5|%6")
        .arg(n)
        .arg(QString::fromUtf8(name), QString::fromUtf8(b), QString::fromUtf8(l), QString::fromUtf8(z),
             QString::fromUtf8(h));
}

class ElementListReportTest : public ReportsDbTest
{
protected:
    // The checks in here are EXPECT, so the path comes back even when the export failed and the
    // caller's own comparisons then fail too. The file name is the same on each call, so read one
    // result before writing the next.
    QString write(const QString& partTable, int partId)
    {
        ElementListExportTemplateClass report;
        EXPECT_TRUE(report.selectTemplate(0));
        report.partTable = partTable;
        report.partId = partId;
        const QString path = out("lists.docx");
        report.exportTo(path);
        EXPECT_TRUE(report.lastExportWritten());
        return path;
    }
};

} // namespace

TEST_F(ElementListReportTest, MarksGroupedByPositionInNaturalOrderAndNumberedAcrossGroups)
{
    const QString path = write("projects", 1);
    EXPECT_EQ(packageProblems(path), QStringList());
    const QStringList rows = tableRows(path, DmTitle);
    // Three head rows, two position rows and four marks make nine.
    ASSERT_EQ(rows.size(), 9) << rows.join("\n").toStdString();
    // ДМ.10 follows ДМ.2 because the digits compare as a number; plain text order would put it
    // straight after ДМ.1. Position comes before name, so ДМ.3 is last, and its number 4 shows
    // that counting does not restart in a new group.
    EXPECT_EQ(rows.mid(3), QStringList({"Позиция 1", dmRow(1, "ДМ.1", "100.0000", "0.00"), dmRow(2, "ДМ.2", "100.0000", "0.00"),
                                        dmRow(3, "ДМ.10", "101.2500", "0.50"), "Позиция 2",
                                        dmRow(4, "ДМ.3", "100.0000", "0.00")}));
    // The group rows are one centred cell over the whole grid.
    const QDomElement table = tableWith(path, DmTitle);
    // Row 3 is the first after the three head rows, "Позиция 1". value() gives a null element when
    // the index is out of range, so a short table fails the checks below instead of crashing.
    const QDomElement group = DocxXml::descendants(table, "w:tr").value(3);
    EXPECT_EQ(DocxXml::descendants(group, "w:tc").size(), 1);
    EXPECT_EQ(DocxXml::firstDescendant(group, "w:gridSpan").attribute("w:val"), "10");
    EXPECT_EQ(DocxXml::firstDescendant(group, "w:jc").attribute("w:val"), "center");

    const QStringList rp = tableRows(path, "Ведомость реперов (РП)");
    EXPECT_EQ(rp.mid(3), QStringList({"Позиция 1", "1|Рп.1|Репер грунтовый|Существующий|55.50|37.50|N55°30'00.00\"|"
                                                   "E37°30'00.00\"|12.5000|1.00"}));
    // A kind without elements keeps its template rows; every marker is blanked.
    EXPECT_EQ(tableRows(path, "Ведомость термометрических скважин (ТС)").size(), 4);
    const QString document = QString::fromUtf8(readPart(path, "word/document.xml"));
    EXPECT_FALSE(document.contains("_list_table]"));
    EXPECT_TRUE(document.contains(QStringLiteral("Проект")));
}

TEST_F(ElementListReportTest, PositionPartListsItsOwnElements)
{
    const QStringList rows = tableRows(write("positions", 2), DmTitle);
    // The mark that is number 4 in the project's list is number 1 here, since numbering follows
    // the rows of the chosen part.
    EXPECT_EQ(rows.mid(3), QStringList({"Позиция 2", dmRow(1, "ДМ.3", "100.0000", "0.00")}));
}

// Without the project's spatial reference the points cannot be transformed:
// their latitude and longitude print as missing (never as the equator and
// the prime meridian), the rest of the row as usual.
TEST_F(ElementListReportTest, UntransformablePointsPrintAsMissing)
{
    db().exec("delete from spatial_ref_sys where srid = 9999");
    const QStringList rows = tableRows(write("positions", 2), DmTitle);
    EXPECT_EQ(rows.mid(3), QStringList({"Позиция 2", dmRow(1, "ДМ.3", "100.0000", "0.00", "-", "-")}));
}

// A mark whose coordinates, elevation and height are not stored prints each
// of them, and the place they would give, as missing: never as 0.
TEST_F(ElementListReportTest, NumbersNotStoredPrintAsMissing)
{
    db().exec("update dm_elements set x = null, y = null, z = null, h = null where element_name = 'ДМ.3'");
    const QStringList rows = tableRows(write("positions", 2), DmTitle);
    // Spelled out because dmRow always prints 55.50|37.50, and those two cells are dashes here as
    // well.
    EXPECT_EQ(rows.mid(3), QStringList({"Позиция 2", "1|ДМ.3|Деформационная марка|Существующий|-|-|-|-|-|-"}));
}

TEST_F(ElementListReportTest, NoPartKeepsTheTemplateRows)
{
    const QString path = write(QString(), 1);
    // With an empty table name the id 1 selects nothing, and the three head rows plus one template
    // row remain.
    EXPECT_EQ(tableRows(path, DmTitle).size(), 4);
    EXPECT_FALSE(QString::fromUtf8(readPart(path, "word/document.xml")).contains("_list_table]"));
}

TEST_F(ElementListReportTest, MissingTemplateWritesNothing)
{
    ElementListExportTemplateClass report;
    ASSERT_TRUE(report.selectTemplate(0));
    // Replaced only after selectTemplate has succeeded, so the failure comes from exportTo finding
    // no template at this path.
    report.m_docx_path = out("missing.docx");
    report.partTable = "projects";
    report.partId = 1;
    report.exportTo(out("never.docx"));
    EXPECT_FALSE(report.lastExportWritten());
    EXPECT_FALSE(QFile::exists(out("never.docx")));
}
