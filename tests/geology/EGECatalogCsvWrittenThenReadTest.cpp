// The EGE catalogue exported and imported back is the catalogue it was: texts
// of several lines, separators, quotes, "true", "007", formulas and NULL.

#include "GeologyFixture.h"
#include "kinds/geology/EGECatalogCsv.h"

#include <QFile>
#include <QTemporaryDir>

class EGECatalogCsvBack : public GeologyFixture
{
protected:
    QTemporaryDir dir;
    // Every stored column of every entry but its id.
    QStringList catalogue()
    {
        return db().rows("SELECT (to_jsonb(c) - 'ege_id')::text FROM geology_ege_catalog c ORDER BY code");
    }
    QVector<int> ids()
    {
        QVector<int> out;
        for (const QString& id : db().rows("SELECT ege_id FROM geology_ege_catalog ORDER BY code"))
            out << id.toInt();
        return out;
    }
};

TEST_F(EGECatalogCsvBack, TheCatalogueExportedAndImportedBackIsUnchanged)
{
    const struct {
        const char* code;
        const char* name;
        const char* description;  // nullptr: NULL
        const char* numbers;      // rho, rho_d
        const char* color;
    } entries[] = {
        {"ИГЭ-01", "Суглинок; тугопластичный", "Первая строка\nвторая строка", "1.95, 1.61", "#C8B48C"},
        {"ИГЭ-02", "Песок \"мелкий\", влажный", "строка\r\nи ещё одна; с разделителем", "-0.125, NULL", nullptr},
        {"ИГЭ-03", "true", "007", "NULL, 2", "#FFFFFF"},
        {"ИГЭ-04", "=СУММ(A1)", nullptr, "0.000136, 100000.0001", nullptr},
        {"ИГЭ-05", "\"", "\"\"; \n ;", "NULL, NULL", "#000000"},
        // Blanks around a text are part of it.
        {"ИГЭ-06", "  Глина ", " с пробелами\t", "NULL, 1", nullptr},
    };
    for (const auto& e : entries) {
        db().exec(QStringLiteral("INSERT INTO geology_ege_catalog (project_id, code, name, description, rho, rho_d, color_hex) "
                                 "VALUES (%1, %2, %3, %4, %5, %6)")
                      .arg(m_project)
                      .arg(quote(QString::fromUtf8(e.code)), quote(QString::fromUtf8(e.name)),
                           e.description ? quote(QString::fromUtf8(e.description)) : QStringLiteral("NULL"),
                           QString::fromUtf8(e.numbers), e.color ? quote(QString::fromUtf8(e.color)) : QStringLiteral("NULL")));
    }
    const QStringList before = catalogue();
    ASSERT_EQ(before.size(), 6);

    const QString file = dir.filePath("ege.csv");
    const EgeCsvExport written = exportEgeCatalogCsv(conn(), ids(), file);
    ASSERT_EQ(written.status, EgeCsvExport::Done);
    EXPECT_EQ(written.lines, 6);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();

    // Over the entries themselves: every one found holding what its line gives.
    EgeCsvImport read = importEgeCatalogCsv(conn(), bytes, m_project);
    EXPECT_EQ(read.status, EgeCsvImport::Done);
    EXPECT_EQ(read.faults, QStringList());
    EXPECT_EQ(read.inserted, 0);
    EXPECT_EQ(read.updated, 0);
    EXPECT_EQ(read.unchanged, 6);
    EXPECT_EQ(catalogue(), before);

    // Into an empty catalogue: the same entries again, no more.
    db().exec("DELETE FROM geology_ege_catalog");
    read = importEgeCatalogCsv(conn(), bytes, m_project);
    EXPECT_EQ(read.faults, QStringList());
    EXPECT_EQ(read.inserted, 6);
    EXPECT_EQ(read.failed, 0);
    EXPECT_EQ(catalogue(), before);
}

// A quoted cell of another program's file is read as its text, over line
// breaks; a line's number in a fault is the line it starts on.
TEST_F(EGECatalogCsvBack, QuotedCellsOfAnotherProgramAreRead)
{
    const QByteArray bytes = QStringLiteral("code;name;description;rho\r\n"
                                            "\"A;1\";\"Глина\";\"две\r\nстроки\";\"1,5\"\r\n"
                                            "B-2;Песок;\"\"\"кавычки\"\"\";x\r\n")
                                 .toUtf8();
    const EgeCsvImport read = importEgeCatalogCsv(conn(), bytes, m_project);
    EXPECT_EQ(read.inserted, 1);
    EXPECT_EQ(read.faults, QStringList(QStringLiteral("Строка 4, столбец rho: «x» — не число")));
    EXPECT_EQ(db().rows("SELECT code || '|' || name || '|' || description || '|' || rho FROM geology_ege_catalog"),
              QStringList(QStringLiteral("A;1|Глина|две\r\nстроки|1.5")));
}
