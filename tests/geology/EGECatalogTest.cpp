#include "GeologyFixture.h"

#include "kinds/geology/EGECatalogCsv.h"
#include "kinds/geology/EGECatalogForm.h"
#include "kinds/geology/EGEColumns.h"
#include "kinds/geology/EGERecord.h"
#include "nrxhostgate/hostfiledialogs.h"
#include "support/HostTranscript.h"
#include "support/NoConnectionText.h"

#include <QFile>
#include <QIcon>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextCodec>

namespace {

// Returns void because ASSERT_TRUE needs that. A failure ends this helper only, and the calling
// test goes on. The file is closed on return, so its content is complete before an import opens
// it.
void writeFile(const QString& path, const QByteArray& bytes)
{
    // Opened without text translation, so the line breaks and the byte order mark reach the import
    // exactly as the test spells them.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readFile(const QString& path)
{
    // An unreadable file gives an empty array, which the comparisons in the callers then fail on.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(EGEColumns, CommentGrammar)
{
    // The options are listed as "key=value" texts; for a comment that does not parse, the expected
    // group, caption and options are empty.
    struct Case { const char* comment; bool parts; const char* group; const char* caption; bool required; QStringList options; };
    // Bars part the comment into group, caption and options, and blanks around each part are
    // dropped. A star before the caption marks the column as required. Options are separated by
    // semicolons and need exactly one key and one value: of "A:a; B : b ;;bad;C:c:x;:d;E:" only A
    // and B remain. A comment without a bar is refused.
    const Case cases[] = {
        {"1 Общие|*Код ИГЭ", true, "1 Общие", "Код ИГЭ", true, {}},
        {" 2 Физ | * Плотность ", true, "2 Физ", "Плотность", true, {}},
        {"g|c|A:a; B : b ;;bad;C:c:x;:d;E:", true, "g", "c", false, {"A=a", "B=b"}},
        {"g||", true, "g", "", false, {}},
        {"only group", false, "", "", false, {}},
    };
    for (const Case& c : cases) {
        // A fresh object for each case, so nothing left by the case before can pass for a result
        // of this one.
        EGEColumnInfo info;
        EXPECT_EQ(parseEgeColumnComment(QString::fromUtf8(c.comment), &info), c.parts) << c.comment;
        EXPECT_EQ(info.group, QString::fromUtf8(c.group)) << c.comment;
        EXPECT_EQ(info.caption, QString::fromUtf8(c.caption)) << c.comment;
        EXPECT_EQ(info.required, c.required) << c.comment;
        QStringList options;
        // Flattens the options in iteration order, so the expected list has to follow that order
        // too.
        for (auto it = info.options.constBegin(); it != info.options.constEnd(); ++it)
            options << it.key() + "=" + it.value();
        EXPECT_EQ(options, c.options) << c.comment;
    }
}

class EGECatalog : public GeologyFixture
{
protected:
    // Each test gets its own fixture object and with it an empty directory, removed at the end.
    // Files of one test cannot be seen by another.
    QTemporaryDir dir;
    QString path(const QString& name) { return dir.filePath(name); }
    // Gives the whole catalogue as one text: columns joined by a bar, entries by " / ", in the
    // order of the codes. Nulls are spelled out as "<null>" so that they differ from an empty
    // text. The description is not included and has to be checked separately.
    QString catalogue()
    {
        return db().rows("SELECT code, name, COALESCE(hatch_scale::text, '<null>'), COALESCE(color_hex, '<null>'), "
                         "COALESCE(t_bf::text, '<null>'), project_id FROM geology_ege_catalog ORDER BY code")
            .join(" / ");
    }
    // Runs the form's import of a file and gives the closing box.
    QStringList import(EGECatalogForm& form, const QString& file)
    {
        // The answers are queued before importCsv() because the file dialog and the closing box
        // come up inside that call.
        QStringList seen;
        HostFileAnswers::instance().push(file);
        answerBox(&seen, "Ok");
        form.importCsv();
        return seen;
    }
};

TEST_F(EGECatalog, ColumnsLoadAndTable)
{
    const QList<EGEColumnInfo> columns = loadEgeColumns(conn());
    // Stops the test on a wrong count, because the lines below index into the list.
    ASSERT_EQ(columns.size(), 34);
    EXPECT_EQ(columns.first().name, "code");
    EXPECT_EQ(columns.last().name, "sand_granularity");
    EXPECT_EQ(columns[4].dataType, "double precision");
    // Without a connection the list is empty; the caller gets no error.
    EXPECT_TRUE(loadEgeColumns(nullptr).isEmpty());

    // The three codes are chosen so that the two orders differ: as text they sort 1, 10, 2, in
    // natural order 1, 2, 10.
    const int green = addEge("ИГЭ-10", "Суглинок", "LOAM", "#00FF00");
    const int shortColor = addEge("ИГЭ-2", "Песок", "SAND", "#0F0");
    addEge("ИГЭ-1", "Глина", QString(), " 0000FF ");
    db().exec("UPDATE geology_ege_catalog SET description = 'описание' WHERE code = 'ИГЭ-1'");

    EGERecord record(green);
    EXPECT_TRUE(record.loaded);
    EXPECT_EQ(record.code, QStringLiteral("ИГЭ-10"));
    EXPECT_EQ(record.salinization_type, "NON_SALINE");
    EXPECT_DOUBLE_EQ(record.number("t_bf"), 0);
    // An id with no entry still gives a record; loaded is what tells the two apart.
    EXPECT_FALSE(EGERecord(999999).loaded);

    EGECatalogForm form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Каталог ИГЭ"));
    EXPECT_EQ(form.size(), QSize(905, 600));
    ASSERT_EQ(form.entries().size(), 3);
    QStandardItemModel* m = form.model();
    EXPECT_EQ(m->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Штриховка"));
    // Catalogue order is the text order of the codes; the view sorts naturally on a header click.
    EXPECT_EQ(m->item(0, 0)->text(), QStringLiteral("ИГЭ-1"));
    EXPECT_EQ(m->item(0, 2)->text(), QStringLiteral("описание"));
    EXPECT_EQ(m->item(1, 0)->text(), QStringLiteral("ИГЭ-10"));
    EXPECT_EQ(m->item(1, 3)->text(), "LOAM");
    // The entry's id travels in the user data of the description cell, not of the code cell.
    EXPECT_EQ(m->item(1, 2)->data(Qt::UserRole).toInt(), green);
    // Reads one pixel near the left edge of the row's hatch icon, at half its height, where the
    // entry's colour is expected. Moving the point could hit a line of the pattern instead.
    auto background = [&](int row) {
        return m->item(row, 3)->icon().pixmap(QSize(100, 50)).toImage().pixel(1, 25);
    };
    EXPECT_EQ(background(0), qRgb(255, 255, 255));  // no pattern: the placeholder
    EXPECT_EQ(background(1), qRgb(0, 255, 0));
    EXPECT_EQ(background(2), qRgb(255, 255, 255));  // three digits give white
    auto* table = form.findChild<QTableView*>("CatalogTable");
    table->sortByColumn(0, Qt::AscendingOrder);
    // Asks the view's own model, since the sorting shows there. Row 2 holds ИГЭ-10 only if the
    // numbers are compared as numbers; sorted as text it would be in row 1.
    EXPECT_EQ(table->model()->index(2, 0).data().toString(), QStringLiteral("ИГЭ-10"));
    Q_UNUSED(shortColor);
}

TEST_F(EGECatalog, DeleteRefusedWhileUsed)
{
    const int used = addEge("ИГЭ-3", "Старое");
    const int unused = addEge("ИГЭ-8", "Лишнее");
    // One layer in each of two tables, so the count of 2 shows that the usage is summed over both
    // kinds of well.
    addLayer("igs_geology_layers", m_well, used, 0, 1);
    addLayer("ts_geology_layers", m_tsWell, used, 0, 2);
    EXPECT_EQ(egeUsageCount(conn(), used), 2);
    EXPECT_EQ(egeUsageCount(conn(), unused), 0);

    EGECatalogForm form;
    auto* table = form.findChild<QTableView*>("CatalogTable");
    QStringList seen;
    // No box has been answered yet at this point: without a selection the call is expected to do
    // nothing, and both entries are still there for the steps below.
    form.deleteSelected();  // nothing selected
    table->selectRow(0);
    // Makes sure that row 0 is the used entry; otherwise the refusal below would be tested on the
    // wrong one.
    ASSERT_EQ(form.currentEntry()->ege_id, used);
    answerBox(&seen, "Ok");
    form.deleteSelected();
    EXPECT_EQ(seen, QStringList(QStringLiteral("Внимание: Невозможно удалить ИГЭ. Он используется в 2 слоях.")));
    table->selectRow(1);
    form.deleteSelected();
    // The list, the table model and the database are checked in turn, since a deletion has to
    // reach each of them.
    EXPECT_EQ(form.entries().size(), 1);
    EXPECT_EQ(form.model()->rowCount(), 1);
    EXPECT_EQ(db().scalar("SELECT string_agg(code, ',') FROM geology_ege_catalog"), QStringLiteral("ИГЭ-3"));
}

// A code given on two lines of one file is no entry written twice: both
// lines are refused and named, the catalogue keeps what it had.
TEST_F(EGECatalog, ACodeGivenTwiceInOneFileIsRefusedOnBothLines)
{
    // The entry exists beforehand, so an import that took either line would change its name.
    addEge("B-2", "Старое");
    writeFile(path("twice.csv"), QStringLiteral("code;hatch_scale;name\n"
                                                "B-2;1;Песок\n"
                                                "C-1;2;Глина\n"
                                                " B-2 ;3;Супесь\n").toUtf8());
    EGECatalogForm form;
    const QStringList seen = import(form, path("twice.csv"));
    EXPECT_EQ(seen, QStringList(QStringLiteral("Импорт завершен с ошибками: Создано новых: 1\nОбновлено существующих: 0\n"
                                               "Строк с ошибками: 2\n"
                                               "Строка 2: код B-2 указан в файле 2 раза (строки 2, 4)\n"
                                               "Строка 4: код B-2 указан в файле 2 раза (строки 2, 4)\n"
                                               "Записано строк: 1 из 3; не записано - 2")));
    // The old name is the proof that neither line was applied: they would have made it Песок or
    // Супесь.
    EXPECT_EQ(db().rows("SELECT code, name, coalesce(hatch_scale::text, '-') FROM geology_ege_catalog ORDER BY code"),
              (QStringList{"B-2|Старое|1", "C-1|Глина|2"}));
}

TEST_F(EGECatalog, ExportAndImportRoundTrip)
{
    // Built while the catalogue has no entries, for the refusal of an empty export.
    EGECatalogForm empty;
    QStringList seen;
    // Forgets requests made earlier, so that the empty list checked below proves that no file
    // dialog was opened by this export.
    HostFileAnswers::instance().clearRequests();
    answerBox(&seen, "Ok");
    empty.exportCsv();
    EXPECT_EQ(seen, QStringList(QStringLiteral("Внимание: Каталог пуст. Нечего экспортировать.")));
    EXPECT_TRUE(HostFileAnswers::instance().requests().empty());

    // An id other than the fixture's project. The import has to find the entry by its code and
    // leave it in its own project, while a new entry goes to m_project.
    const int other = m_project + 1000;
    // arg() fills both %1 marks, so the stored name holds the number until the import replaces it
    // with the literal "it's %1" of the file. The blank at the end of the code must not keep it
    // from matching.
    db().exec(QStringLiteral("INSERT INTO geology_ege_catalog (project_id, code, name, description, hatch_scale, t_bf) "
                             "VALUES (%1, 'A-1 ', 'it''s %1 ; x', 'line', 2, NULL)").arg(other));
    // The header in capitals and with blanks; a comma as the decimal point; a line that fails.
    writeFile(path("in.csv"), QByteArray("\xEF\xBB\xBF") + QStringLiteral(" CODE ;hatch_scale;name;unknown;t_bf\r\n"
                                             " A-1 ;1,5;it's %1;zzz\r\n"
                                             "\r\n"
                                             ";2;без кода\r\n"
                                             "B-2;;Песок 'мелкий';;-0,2\n"
                                             "B-3;abc;Плохое\n"
                                             "B-4;nan;Нет числа\n"
                                             "B-5;1e309;Вне чисел\n").toUtf8());
    EGECatalogForm form;
    seen = import(form, path("in.csv"));
    // A number cell holding no number refuses its line, named; nothing like "nan" is stored.
    EXPECT_EQ(seen, QStringList(QStringLiteral("Импорт завершен с ошибками: Создано новых: 1\nОбновлено существующих: 1\n"
                                               "Строк с ошибками: 3\n"
                                               "Строка 6, столбец hatch_scale: «abc» — не число\n"
                                               "Строка 7, столбец hatch_scale: «nan» — не число\n"
                                               "Строка 8, столбец hatch_scale: «1e309» — число вне допустимого диапазона\n"
                                               "Записано строк: 2 из 5; не записано - 3")));
    // A-1 is stored without its blank and keeps its project; "1,5" became 1.5. The empty scale
    // cell of B-2 is stored as null, and "-0,2" as -0.2.
    EXPECT_EQ(catalogue(), QStringLiteral("A-1|it's %1|1.5|<null>|<null>|") + QString::number(other)
                               + QStringLiteral(" / B-2|Песок 'мелкий'|<null>|<null>|-0.2|") + QString::number(m_project));
    ASSERT_EQ(form.entries().size(), 2);
    // A text a spreadsheet would compute goes out as text and comes back as it was.
    db().exec("UPDATE geology_ege_catalog SET description = '=2+3' WHERE trim(code) = 'B-2'");

    // The form is not reloaded after the update above, yet the export must carry the new
    // description, so the values have to come from the database and not from the form's list.
    HostFileAnswers::instance().push(path("out.csv"));
    answerBox(&seen, "Ok");
    form.exportCsv();
    // The list still begins with the import's box, so only the last entry belongs to the export.
    EXPECT_EQ(seen.last(), QStringLiteral("Успех: Каталог успешно экспортирован (2 записей)"));
    const QByteArray out = readFile(path("out.csv"));
    const QList<QByteArray> lines = out.split('\n');
    // Header, two entries and the empty piece after the final line break. Splitting at the line
    // feed leaves the carriage return at the end of each line, which the checks below include.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[0].startsWith("code;name;description;hatch_pattern_name;hatch_scale;color_hex;rho;"));
    EXPECT_TRUE(lines[0].endsWith(";soil_type_sp25;sand_granularity\r"));
    // 34 columns need 33 separators: four stand in the written part and 29 follow for the empty
    // columns. The description "line" is still there because the imported file had no such column.
    EXPECT_EQ(QString::fromUtf8(lines[1]), QStringLiteral("A-1;it's %1;line;;1.5") + QString(29, ';') + "\r");
    // The apostrophe before the equals sign makes a spreadsheet take the cell as text; the import
    // removes it again, as the last check of this test shows.
    EXPECT_TRUE(lines[2].startsWith("B-2;Песок 'мелкий';'=2+3;")) << lines[2].constData();
    EXPECT_TRUE(lines[3].isEmpty());

    // Reading the export back changes nothing (all codes match, every value as stored), and says so.
    const QString before = catalogue();
    seen = import(form, path("out.csv"));
    EXPECT_EQ(seen.last(), QStringLiteral("Импорт завершен: Создано новых: 0\nОбновлено существующих: 0\nБез изменений: 2"));
    EXPECT_EQ(catalogue(), before);
    EXPECT_EQ(db().scalar("select description from geology_ege_catalog where trim(code) = 'B-2'"), "=2+3");
}

TEST_F(EGECatalog, ImportRefusals)
{
    EGECatalogForm form;
    // In Windows-1251 the Cyrillic letters are single bytes that do not form valid UTF-8 sequences
    // here, so the file can be recognised as wrongly encoded.
    const QByteArray cp1251 = QTextCodec::codecForName("Windows-1251")->fromUnicode(QStringLiteral("code;name\nX;Глина\n"));
    writeFile(path("cp.csv"), cp1251);
    writeFile(path("nocode.csv"), "name;hatch_scale\nA;1\n");
    struct Case { QString file; QString box; };
    const Case cases[] = {
        {path("cp.csv"), QStringLiteral("Ошибка: Файл не в кодировке UTF-8")},
        {path("nocode.csv"), QStringLiteral("Ошибка: В CSV файле не найдена колонка 'code'")},
        {path("missing.csv"), QStringLiteral("Ошибка: Не удалось открыть файл для чтения")},
    };
    // One form serves the three cases, so a refused import must leave it able to run the next. The
    // file missing.csv is deliberately never written.
    for (const Case& c : cases)
        EXPECT_EQ(import(form, c.file), QStringList(c.box));
    EXPECT_EQ(db().scalar("SELECT count(*) FROM geology_ege_catalog"), "0");
    // A cancelled dialog is still recorded as a request, which is how its caption and filter can
    // be checked below.
    HostFileAnswers::instance().pushCancel();
    form.importCsv();  // no file: nothing happens
    EXPECT_EQ(HostFileAnswers::instance().requests().back().caption, QStringLiteral("Импорт из CSV"));
    EXPECT_EQ(HostFileAnswers::instance().requests().back().filter, QStringLiteral("CSV Files (*.csv)"));

    // The export keeps an existing file when it stops early.
    addEge("A", "a");
    writeFile(path("keep.csv"), "old");
    // Without a connection the column list cannot be had, so the export must stop before it opens
    // the target file for writing.
    EXPECT_EQ(exportEgeCatalogCsv(nullptr, {1}, path("keep.csv")).status, EgeCsvExport::NoMetadata);
    EXPECT_EQ(readFile(path("keep.csv")), QByteArray("old"));
}

TEST(EGECommand, NeedsConnection)
{
    // The context is shared by the whole test process, so what is changed here has to be put back
    // at the end.
    ProjectContext& ctx = projectContext();
    PGconn* saved = ctx.Connection;
    const QString host = ctx.SQLHost;
    ctx.Connection = nullptr;
    ctx.SQLHost.clear();
    // Has to exist before the command runs in order to collect what it prints.
    HostTranscript transcript;
    cmdEge();
    // A non-fatal check on purpose of the order: if it fails, the lines below still run and
    // restore the connection for later tests.
    EXPECT_EQ(withoutNoConnectionAdvice(transcript.text()), QStringLiteral("\n Не установлено соединение с базой данных"));
    ctx.Connection = saved;
    ctx.SQLHost = host;
}
