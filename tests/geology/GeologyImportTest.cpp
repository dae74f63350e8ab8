/*
 * Checks the well geology import from single CSV lines up to rows in the database. A line is
 * parsed into a well with stacked layers, its names are resolved to ids through lookup tables, and
 * the well is then turned into SQL. The dialog tests take whole files along that same path: a file
 * answer is queued, the open button fills a raw model and a status tree, and the import button
 * writes the wells that are ticked. Messages are read from a transcript and results from the
 * database. The last tests cover the command without a connection and the closing sentence of an
 * import.
 */
#include "GeologyFixture.h"

#include "kinds/geology/GeologyImport.h"
#include "kinds/geology/IGSGeologyImportDialog.h"
#include "nrxhostgate/hostfiledialogs.h"
#include "support/HostTranscript.h"
#include "support/NoConnectionText.h"

#include <QCheckBox>
#include <QFile>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QTreeView>

namespace {

// Flattens the layers to "code:from-to" joined by blanks, so that one string comparison covers
// codes, order and depths. arg() prints a double to six significant digits by default, which is
// the precision these comparisons work at.
QString layersOf(const GeologyImportWell& w)
{
    QStringList parts;
    for (const GeologyImportLayer& l : w.layers)
        parts << QStringLiteral("%1:%2-%3").arg(l.code).arg(l.depth_from).arg(l.depth_to);
    return parts.join(' ');
}

} // namespace

TEST(GeologyImportParsing, Lines)
{
    // One CSV line and what parsing must leave in the well. "taken" is the return value of
    // parseRow, and a line with a fault is still taken, so that the reason can be reported later.
    // "z" is the elevation as text, empty when none was read, and "layers" has the form made by
    // layersOf.
    struct Case { const char* line; bool taken; const char* name; const char* date; const char* z; const char* layers; const char* fault; };
    // Thicknesses are stacked from zero: 1.5 and then 2.25 give 0-1.5 and 1.5-3.75. Parsing stops
    // at the first faulty layer and keeps those above it, as "ИГЭ-1:0-2" shows. A last code with
    // no cell after it is dropped when other layers were read, while a thickness cell that is
    // there but empty is a fault. An unreadable date leaves the date empty without a fault. An
    // elevation such as "abc" is just left out, but "1.2.3" is a fault and no layers are read.
    const Case cases[] = {
        {"C-12;05.04.21;120.3;ИГЭ-1;1,5;ИГЭ-2;2.25", true, "C-12", "2021-04-05", "120.3", "ИГЭ-1:0-1.5 ИГЭ-2:1.5-3.75", ""},
        {" C-1 ;12.07.2022; 101,25 ;ИГЭ-1; 2,5 ;ИГЭ-2;1.75", true, "C-1", "2022-07-12", "101.25", "ИГЭ-1:0-2.5 ИГЭ-2:2.5-4.25", ""},
        {"C-2;13.07.2022;99.8;ИГЭ-5;3;ИГЭ-6", true, "C-2", "2022-07-13", "99.8", "ИГЭ-5:0-3", ""},
        // Depths are the exact sums of the thicknesses; a unit after a number is no fault.
        {"C-8;13.07.2022;;ИГЭ-1;0.1;ИГЭ-2;0.2 м;ИГЭ-3;1e-1;;", true, "C-8", "2022-07-13", "", "ИГЭ-1:0-0.1 ИГЭ-2:0.1-0.3 ИГЭ-3:0.3-0.4", ""},
        // A layer of no thickness, upside down or of no number refuses its line, naming the cell.
        {"C-3;31.02.2022;abc;;1;ИГЭ-1;x;ИГЭ-2;-1", true, "C-3", "", "", "", "Ячейка 5: толщина «1» без кода ИГЭ в ячейке 4"},
        {"C-4;01.01.2020;100;ИГЭ-1;0", true, "C-4", "2020-01-01", "100", "", "Ячейка 5: толщина слоя ИГЭ-1 «0» должна быть больше нуля"},
        {"С-2;05.04.2021;99.5;ИГЭ-1;-1;ИГЭ-2;3", true, "С-2", "2021-04-05", "99.5", "", "Ячейка 5: толщина слоя ИГЭ-1 «-1» должна быть больше нуля"},
        {"C-4;01.01.2020;100;ИГЭ-1;2;ИГЭ-2;−0,5", true, "C-4", "2020-01-01", "100", "ИГЭ-1:0-2", "Ячейка 7: толщина слоя ИГЭ-2 «−0,5» должна быть больше нуля"},
        {"C-7;01.01.2020;100;ИГЭ-1;a", true, "C-7", "2020-01-01", "100", "", "Ячейка 5: толщина слоя ИГЭ-1 «a» — не число"},
        {"C-7;01.01.2020;100;ИГЭ-1;nan", true, "C-7", "2020-01-01", "100", "", "Ячейка 5: толщина слоя ИГЭ-1 «nan» — не число"},
        {"C-7;01.01.2020;100;ИГЭ-1;inf", true, "C-7", "2020-01-01", "100", "", "Ячейка 5: толщина слоя ИГЭ-1 «inf» — не число"},
        {"C-7;01.01.2020;100;ИГЭ-1;", true, "C-7", "2020-01-01", "100", "", "Ячейка 5: нет толщины слоя ИГЭ-1"},
        {"C-7;01.01.2020;100;ИГЭ-1;1.2.3", true, "C-7", "2020-01-01", "100", "", "Ячейка 5: толщина слоя ИГЭ-1: «1.2.3» — не одно число"},
        {"C-7;01.01.2020;100;ИГЭ-1;1e309", true, "C-7", "2020-01-01", "100", "", "Ячейка 5: толщина слоя ИГЭ-1: «1e309» — число вне допустимого диапазона"},
        {"C-7;01.01.2020;100;ИГЭ-1;1e308", true, "C-7", "2020-01-01", "100", "", "Ячейка 5: толщина слоя ИГЭ-1 «1e308» — подошва слоя глубже 10000 м"},
        {"C-7;01.01.2020;100;ИГЭ-1;9999;ИГЭ-2;1.5", true, "C-7", "2020-01-01", "100", "ИГЭ-1:0-9999", "Ячейка 7: толщина слоя ИГЭ-2 «1.5» — подошва слоя глубже 10000 м"},
        {"C-7;01.01.2020;1.2.3;ИГЭ-1;1", true, "C-7", "2020-01-01", "", "", "Ячейка 3: отметка «1.2.3» — не одно число"},
        // Thickness and elevation are metres: centimetres and millimetres convert, a temperature's unit is refused.
        {"C-7;01.01.2020;100500 мм;ИГЭ-1;50 см;ИГЭ-2;250 мм", true, "C-7", "2020-01-01", "100.5", "ИГЭ-1:0-0.5 ИГЭ-2:0.5-0.75", ""},
        {"C-7;01.01.2020;100;ИГЭ-1;2 °C", true, "C-7", "2020-01-01", "100", "",
         "Ячейка 5: толщина слоя ИГЭ-1: «2 °C» — единица «°C» не подходит (допустимо: м, m, см, cm, мм, mm)"},
        {"C-5;01.01.2020;100;ИГЭ-1", false, "C-5", "2020-01-01", "100", "", ""},
        {"C-6;01.01.2020;100", false, "", "", "", "", ""},
        {"C-9;01.01.2020;nan;;", false, "C-9", "2020-01-01", "", "", ""},
    };
    // Each case gets a new well without lookups, so nothing carries over between lines and only
    // the parsing is tested.
    for (const Case& c : cases) {
        GeologyImportWell w;
        EXPECT_EQ(w.parseRow(QString::fromUtf8(c.line), ";"), c.taken) << c.line;
        EXPECT_EQ(w.name, QString::fromUtf8(c.name)) << c.line;
        // An invalid QDate prints as an empty string, which is how the table writes an unread
        // date.
        EXPECT_EQ(w.drillingDate.toString("yyyy-MM-dd"), QString::fromUtf8(c.date)) << c.line;
        EXPECT_EQ(w.hasElevation ? QString::number(w.elevation) : QString(), QString::fromUtf8(c.z)) << c.line;
        EXPECT_EQ(layersOf(w), QString::fromUtf8(c.layers)) << c.line;
        EXPECT_EQ(w.fault, QString::fromUtf8(c.fault)) << c.line;
    }
    struct Header { const char* line; bool header; };
    // Only the first cell decides, whatever its letter case: "C-1;Имя;x" is data although its
    // second cell is a header word. A first cell that merely begins with such a word is enough, so
    // "Скважина-3" counts as a header even with a date and layers behind it.
    const Header headers[] = {
        {"Имя скважины;Дата бурения;Отметка", true}, {"Скважина-3;01.01.2020;1;A;1", true},
        {"ИМЯ;x", true}, {"C-1;Имя;x", false}, {"", false}};
    for (const Header& h : headers)
        EXPECT_EQ(isGeologyHeaderLine(QString::fromUtf8(h.line), ";"), h.header) << h.line;

    // Lookups ignore case and blanks; the statements carry only numbers and a date.
    GeologyImportLookups lookups;
    // Added with blanks and in lower case on purpose, since the line parsed below spells the well
    // "C-12".
    lookups.addWell(" c-12 ", 7);
    lookups.addWell("C-12", 8);  // a later duplicate does not replace the first
    lookups.addCode("игэ-1", 3);
    GeologyImportWell w(lookups);
    ASSERT_TRUE(w.parseRow(QStringLiteral("C-12;05.04.21;120.3;ИГЭ-1;1,5;ИГЭ-2;2.25"), ";"));
    // Resolving succeeds here although one code is unknown, because the well itself was found.
    // Whether every layer has an id is a separate question, answered by isValid.
    EXPECT_TRUE(w.resolveIds());
    EXPECT_EQ(w.element_id, 7);
    EXPECT_FALSE(w.isValid());  // ИГЭ-2 is not in the catalogue
    lookups.addCode("ИГЭ-2", 4);
    GeologyImportWell v(lookups);
    v.parseRow(QStringLiteral("C-12;05.04.21;120.3;ИГЭ-1;1,5;ИГЭ-2;2.25"), ";");
    v.resolveIds();
    EXPECT_TRUE(v.isValid());
    // The import replaces what the well had: old rows are deleted before the new ones go in, so
    // importing the same file twice gives the same result. Ids 7, 3 and 4 come from the lookups
    // above, and numbers are written with three decimals. Names and codes from the file do not
    // appear in the statements.
    EXPECT_EQ(v.buildSql(),
              "DELETE FROM igs_geology_elements WHERE element_id = 7;\n"
              "INSERT INTO igs_geology_elements (element_id, drilling_date) VALUES (7, '2021-04-05');\n"
              "DELETE FROM igs_geology_layers WHERE element_id = 7;\n"
              "INSERT INTO igs_geology_layers (element_id, ege_id, depth_from, depth_to) VALUES (7, 3, 0.000, 1.500);\n"
              "INSERT INTO igs_geology_layers (element_id, ege_id, depth_from, depth_to) VALUES (7, 4, 1.500, 3.750);\n"
              "UPDATE igs_elements SET z = 120.300 WHERE element_id = 7;\n");
    // The date "x" cannot be read and the elevation cell is blank, so neither may overwrite what
    // the database holds.
    GeologyImportWell noDate(lookups);
    noDate.parseRow(QStringLiteral("C-12;x;;ИГЭ-1;1"), ";");
    noDate.resolveIds();
    // The old row is deleted and its date carried into the new one. max() over no rows still
    // yields one row holding null, so a well without an earlier record gets its record too; a
    // plain SELECT from kept would insert nothing there. No UPDATE follows, because no elevation
    // was read.
    EXPECT_EQ(noDate.buildSql(),
              "WITH kept AS (DELETE FROM igs_geology_elements WHERE element_id = 7 RETURNING drilling_date) "
              "INSERT INTO igs_geology_elements (element_id, drilling_date) SELECT 7, max(drilling_date) FROM kept;\n"
              "DELETE FROM igs_geology_layers WHERE element_id = 7;\n"
              "INSERT INTO igs_geology_layers (element_id, ege_id, depth_from, depth_to) VALUES (7, 3, 0.000, 1.000);\n");
}

// Adds to the database fixture the means to create wells, write an import file and take a well's
// stored state as one string.
class GeologyImportDialogTest : public GeologyFixture
{
protected:
    QTemporaryDir dir;
    // Inserts a well and returns its generated id. The elevation of 50 differs from every
    // elevation in the test files, so a later "z=50" proves that the import left the well's
    // elevation alone.
    int well(const QString& name, int position)
    {
        return db().scalar(QStringLiteral("INSERT INTO igs_elements (element_name, position_id, z) VALUES (%1, %2, 50) "
                                          "RETURNING element_id").arg(quote(name)).arg(position)).toInt();
    }
    // Writes the text in the given codec and returns the path. The file name is fixed, so a second
    // call within one test replaces the first file.
    QString write(const QString& text, const char* codec = "UTF-8")
    {
        const QString path = dir.filePath("wells.csv");
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(QTextCodec::codecForName(codec)->fromUnicode(text));
        return path;
    }
    // Snapshot of all the import can change for one well, as "date|description|water level #
    // layers # z=elevation". Nulls are spelled out, several layers are parted by " / " and ordered
    // by their top, and a well with no geology gives " #  # z=50".
    QString geology(int id)
    {
        return db().rows(QStringLiteral("SELECT coalesce(drilling_date::text, 'null'), coalesce(description, 'null'), "
                                        "coalesce(ground_water_level::text, 'null') FROM igs_geology_elements "
                                        "WHERE element_id = %1").arg(id)).join(" / ") + " # " +
            db().rows(QStringLiteral("SELECT c.code, depth_from, depth_to, coalesce(l.description, 'null') FROM "
                                     "igs_geology_layers l JOIN geology_ege_catalog c USING (ege_id) WHERE element_id = %1 "
                                     "ORDER BY depth_from").arg(id)).join(" / ") + " # z=" +
            db().scalar(QStringLiteral("SELECT z FROM igs_elements WHERE element_id = %1").arg(id));
    }
};

TEST_F(GeologyImportDialogTest, StatusTreeAndWrite)
{
    const int c1 = m_well;  // "C-1"
    const int c2 = well("C-2", m_position);
    const int c3 = well("C-3", m_position);
    const int c4 = well("C-4", m_position);
    const int elsewhere = m_position + 1000;
    // The second position is copied from the first one's subobject, so its parent surely exists. A
    // well there is outside the fixture's own position but inside the database.
    db().exec(QStringLiteral("INSERT INTO positions (position_id, subobject_id, position) SELECT %1, subobject_id, 'x' "
                             "FROM positions WHERE position_id = %2").arg(elsewhere).arg(m_position));
    const int far = well("C-9", elsewhere);
    const int ege1 = addEge("ИГЭ-1", "Суглинок");
    addEge("ИГЭ-2", "Песок");
    addEge("ИГЭ-5", "Торф");
    // This entry is in the catalogue while the file is read and is deleted just before the import,
    // which makes the server refuse a well that looked fine in the tree.
    const int doomed = addEge("ИГЭ-6", "Удаляемый");
    // The old description, water level and 9 m layer of C-1 have to be gone after the import, as
    // it replaces the record and does not merge into it.
    db().exec(QStringLiteral("INSERT INTO igs_geology_elements (element_id, description, ground_water_level) "
                             "VALUES (%1, 'старое', 2.5)").arg(c1));
    addLayer("igs_geology_layers", c1, ege1, 0, 9, "old");
    // C-3 will have an unknown code in the file, so this layer must survive; the snapshot below is
    // compared once the import is over.
    addLayer("igs_geology_layers", c3, ege1, 0, 1, "keep");
    const QString before3 = geology(c3);

    // Created before the dialog, so that anything the constructor prints is caught as well.
    HostTranscript transcript;
    IGSGeologyImportDialog d;
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Импорт геологии скважин"));
    EXPECT_EQ(transcript.text(), QString());  // nothing of the module's own workings
    // Each line has its part: a header, a plain well, one in lower case with a trailing blank, one
    // of another position, one whose name looks like a header, one with an unknown code, one with
    // an impossible date and the entry to be deleted, and one too short to be a well.
    const QString file = write(QStringLiteral("Имя скважины;Дата бурения;Отметка;ИГЭ;Мощность;ИГЭ;Мощность\r\n"
                                              "C-1;12.07.2022;101,25;ИГЭ-1;2,5;ИГЭ-2;1.75\r\n"
                                              "c-2 ;13.07.2022;;ИГЭ-5;3\r\n"
                                              "C-9;13.07.2022;98;ИГЭ-1;1\r\n"
                                              "Скважина-3;14.07.2022;100;ИГЭ-1;1\r\n"
                                              "C-3;14.07.2022;100;ИГЭ-7;1\r\n"
                                              "C-4;31.02.2022;7;ИГЭ-6;1\r\n"
                                              "short;line\r\n"),
                               "Windows-1251");
    // The answer has to be queued before the click, because the click is what asks for the file.
    HostFileAnswers::instance().push(file);
    d.OpenFileBtn_clicked();
    EXPECT_EQ(d.rawModel()->rowCount(), 8);
    // Read as UTF-8 first, the Cyrillic codes are garbled and every line with one is in error.
    d.findChild<QRadioButton*>("EncodingCP1251")->click();
    EXPECT_EQ(d.rawModel()->item(0, 0)->text(), QStringLiteral("Имя скважины"));
    // This pointer is used again after the check box rebuilds the tree, so the dialog must refill
    // the model and not put another in its place.
    QStandardItemModel* m = d.statusModel();
    // Five of the eight raw lines are wells. The header, "Скважина-3", which is taken for a
    // header, and the short line get no row.
    ASSERT_EQ(m->rowCount(), 5);
    // Joins the five columns of a top row: status, name, date, elevation and number of layers.
    auto rowText = [&](int r) {
        QStringList cells;
        for (int c = 0; c < 5; ++c)
            cells << m->item(r, c)->text();
        return cells.join('|');
    };
    // Elevations are shown with two decimals and stay blank when not read. The last row is OK
    // without a date, since an unreadable date does not keep a well from being imported.
    EXPECT_EQ(rowText(0), "OK|C-1|12.07.2022|101.25|2");
    EXPECT_EQ(rowText(1), "OK|c-2|13.07.2022||1");
    EXPECT_EQ(rowText(2), "Error|C-9|13.07.2022|98.00|1");
    EXPECT_EQ(rowText(3), "Error|C-3|14.07.2022|100.00|1");
    EXPECT_EQ(rowText(4), "OK|C-4||7.00|1");
    // A row in error is unticked and disabled, so the user cannot force it into the import.
    EXPECT_EQ(m->item(2, 0)->checkState(), Qt::Unchecked);
    EXPECT_FALSE(m->item(2, 0)->isEnabled());
    EXPECT_EQ(m->item(2, 0)->toolTip(), QStringLiteral("Данные не валидны (скважина или ИГЭ не найдены)"));
    EXPECT_EQ(m->item(2, 1)->toolTip(), QStringLiteral("Скважина не найдена в базе данных"));
    EXPECT_EQ(m->item(2, 1)->foreground().color(), QColor(Qt::red));
    // Layers hang as child rows under the first column of their well. The second one starts at
    // 2.50, where the first ended, and 2.50 + 1.75 gives 4.25.
    ASSERT_EQ(m->item(0, 0)->rowCount(), 2);
    EXPECT_EQ(m->item(0, 0)->child(1, 1)->text(), QStringLiteral("  ИГЭ-2"));
    EXPECT_EQ(m->item(0, 0)->child(1, 3)->text(), QStringLiteral("1.75 м"));
    EXPECT_EQ(m->item(0, 0)->child(1, 4)->text(), QStringLiteral("От 2.50 до 4.25"));
    EXPECT_EQ(m->item(3, 0)->child(0, 1)->toolTip(), QStringLiteral("Код ИГЭ не найден в справочнике"));
    EXPECT_FALSE(transcript.text().contains(QStringLiteral("[DEBUG]")));

    // "По всей базе" finds C-9 of the other position.
    d.findChild<QCheckBox*>("AllDatabase")->click();
    EXPECT_EQ(m->rowCount(), 5);
    EXPECT_EQ(m->item(2, 0)->text(), "OK");
    // Switched back off, so that C-9 is again unknown when the import runs and is reported as
    // such.
    d.findChild<QCheckBox*>("AllDatabase")->click();

    // A well the server refuses (its EGE went away meanwhile) is left whole; the others are written.
    db().exec(QStringLiteral("DELETE FROM geology_ege_catalog WHERE ege_id = %1").arg(doomed));
    // Cleared so that the text compared below begins with the import's own messages.
    transcript.clear();
    d.ImportBtn_clicked();
    // The dialog closes as accepted even though one well was refused, because the other two were
    // written.
    EXPECT_EQ(d.result(), int(QDialog::Accepted));
    const QString out = transcript.text();
    EXPECT_TRUE(out.startsWith(QStringLiteral("\n Строка 4 (C-9) не импортирована: скважина не найдена в базе данных"
                                              "\n Строка 6 (C-3) не импортирована: код ИГЭ «ИГЭ-7» не найден в справочнике"
                                              "\n Строка 7 (C-4): Ячейка 2: дата «31.02.2022» не прочитана: нужна дата "
                                              "календаря в виде дд.мм.гггг; дата бурения в базе данных оставлена прежней"
                                              "\n Скважина C-4 (строка 7) не записана: "))) << out.toStdString();
    // The reason in words: never the server's text, its CONTEXT lines or the statements sent.
    EXPECT_FALSE(out.contains(QStringLiteral("DELETE FROM"))) << out.toStdString();
    EXPECT_FALSE(out.contains(QStringLiteral("CONTEXT"))) << out.toStdString();
    EXPECT_FALSE(out.contains(QStringLiteral("ERROR"))) << out.toStdString();
    // The total of 3 is C-1, c-2 and C-4, the wells that were ticked. Lines already in error are
    // reported but not counted.
    EXPECT_TRUE(out.endsWith(QStringLiteral("\n Импорт геологии завершен с ошибками. Импортировано скважин: 2 из 3, ошибки выше")))
        << out.toStdString();
    EXPECT_EQ(geology(c1), QStringLiteral("2022-07-12|null|null # ИГЭ-1|0|2.5|null / ИГЭ-2|2.5|4.25|null # z=101.25"));
    EXPECT_EQ(geology(c2), QStringLiteral("2022-07-13|null|null # ИГЭ-5|0|3|null # z=50"));  // no elevation read: z kept
    EXPECT_EQ(geology(c3), before3);
    // The file gives C-4 an elevation of 7, yet 50 stays: a refused well is undone as a whole,
    // including statements that would have worked by themselves.
    EXPECT_EQ(geology(c4), QStringLiteral(" #  # z=50"));
    EXPECT_EQ(geology(far), QStringLiteral(" #  # z=50"));
}

TEST_F(GeologyImportDialogTest, UnreadableDateAndNothingChosen)
{
    // The code is all this well needs to be valid; both the date and the elevation in the file are
    // unreadable.
    addEge("A", "a");
    const QString file = write(QStringLiteral("C-1;32.13.2020;x;A;1\n"));
    {
        // The block ends this transcript and dialog before the second dialog starts, which keeps
        // the two runs apart.
        HostTranscript transcript;
        IGSGeologyImportDialog d;
        d.ImportBtn_clicked();  // no file chosen
        EXPECT_TRUE(transcript.text().endsWith(QStringLiteral("\n Импорт геологии: не выбрано ни одной скважины. Ничего не изменилось")))
            << transcript.text().toStdString();
    }
    IGSGeologyImportDialog d;
    HostFileAnswers::instance().push(file);
    d.OpenFileBtn_clicked();
    ASSERT_EQ(d.statusModel()->rowCount(), 1);
    EXPECT_EQ(d.statusModel()->item(0, 0)->text(), "OK");
    EXPECT_EQ(d.statusModel()->item(0, 2)->text(), QString());
    d.ImportBtn_clicked();
    // With no earlier record there is no date to carry over, so the date is null. The elevation
    // "x" is no number, so the well's elevation stays empty as it was.
    EXPECT_EQ(geology(m_well), QStringLiteral("null|null|null # A|0|1|null # z="));
}

TEST_F(GeologyImportDialogTest, CommandNeedsConnection)
{
    ProjectContext& ctx = projectContext();
    // Clearing the host and reconnecting leaves the shared context without a connection, which is
    // the state the command has to detect before it opens anything.
    ctx.SQLHost.clear();
    ctx.reconnect();
    HostTranscript transcript;
    cmdImportGeology();
    // The general advice on connecting is stripped first, so that only the command's own message
    // is compared.
    EXPECT_EQ(withoutNoConnectionAdvice(transcript.text()), QStringLiteral("\n Не установлено соединение с базой данных"));
}

// The last line says what was written, and never "завершен" when nothing was.
TEST(GeologyImportOutcome, SaysWhatWasWritten)
{
    // A failure pairs a reason in words with the statement it happened on. One refused statement
    // costs a single well, while a failed COMMIT costs them all, even those whose statements went
    // through.
    const GeologyImportFailure refused{QStringLiteral("нарушение ключа"), QStringLiteral("INSERT …")};
    const GeologyImportFailure commit{QStringLiteral("соединение потеряно"), QStringLiteral("COMMIT")};
    // With a failed COMMIT in the list, the line gives its reason and says that the database is
    // unchanged, also when a refused well comes before it. With refused wells alone it points to
    // the errors above.
    const struct { int chosen; int written; QVector<GeologyImportFailure> failures; const char* line; } cases[] = {
        {0, 0, {}, "\n Импорт геологии: не выбрано ни одной скважины. Ничего не изменилось"},
        {2, 2, {}, "\n Импорт геологии завершен. Импортировано скважин: 2"},
        {3, 2, {refused}, "\n Импорт геологии завершен с ошибками. Импортировано скважин: 2 из 3, ошибки выше"},
        {2, 0, {refused, refused}, "\n Импорт геологии не выполнен: ни одна из скважин (2) не записана, ошибки выше"},
        {2, 0, {commit}, "\n Импорт геологии не выполнен: соединение потеряно; ни одна из скважин (2) не записана, база "
                         "данных не изменилась"},
        {3, 0, {refused, commit}, "\n Импорт геологии не выполнен: соединение потеряно; ни одна из скважин (3) не "
                                  "записана, база данных не изменилась"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(geologyImportOutcome(c.chosen, c.written, c.failures), QString::fromUtf8(c.line)) << c.line;
}
