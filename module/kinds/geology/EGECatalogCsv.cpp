#include "kinds/geology/EGECatalogCsv.h"

#include "core/CsvText.h"
#include "core/Sql.h"
#include "core/SqlGrowingTable.h"
#include "core/WholeFile.h"
#include "kinds/geology/EGEColumns.h"
#include "core/MeasureNumber.h"
#include "core/ServerRefusal.h"

#include <QHash>
#include <QLocale>
#include <QMap>
#include <QStringList>
#include <QTextCodec>

namespace {

// The file's text, or a null text when it has no BOM and is not valid UTF-8.
QString decodeCsv(const QByteArray& bytes)
{
    if (QTextCodec* bom = QTextCodec::codecForUtfText(bytes, nullptr)) {
        QString text = bom->toUnicode(bytes);
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        return text;
    }
    QTextCodec::ConverterState state;
    const QString text = QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
    if (state.invalidChars != 0 || state.remainingChars != 0)
        return QString();
    return text.isNull() ? QStringLiteral("") : text;
}

// A line the server refused, named with the reason in words. A failure of
// the server itself stops the import: the `later` lines are not tried and
// count as not written. True then.
bool refuseLine(PGconn* conn, const sql::Result& refused, int n, int later, EgeCsvImport* result)
{
    const ServerRefusal refusal = serverRefusal(conn, refused);
    result->faults << QStringLiteral("Строка %1: %2").arg(QString::number(n + 1), refusal.words);
    ++result->failed;
    if (!refusal.serverFailed)
        return false;
    result->stopped = refusal.words;
    result->failed += later;
    return true;
}

} // namespace

EgeCsvImport importEgeCatalogCsv(PGconn* conn, const QByteArray& bytes, int projectId)
{
    EgeCsvImport result;
    const QString text = decodeCsv(bytes);
    if (text.isNull()) {
        result.status = EgeCsvImport::NotUtf8;
        return result;
    }
    const QList<EGEColumnInfo> columns = loadEgeColumns(conn);
    if (columns.isEmpty()) {
        result.status = EgeCsvImport::NoMetadata;
        return result;
    }
    const QString separator = QStringLiteral(";");
    const QVector<csvtext::Record> records = csvtext::records(text, separator);
    const QStringList header = records.value(0).fields;
    int codeCell = -1;
    QMap<int, EGEColumnInfo> mapped;  // cell position -> column
    for (int i = 0; i < header.size(); ++i) {
        const QString cell = header[i].trimmed();
        if (cell.compare(QLatin1String("code"), Qt::CaseInsensitive) == 0)
            codeCell = i;
        for (const EGEColumnInfo& c : columns)
            if (cell.compare(c.name, Qt::CaseInsensitive) == 0) {
                mapped.insert(i, c);
                break;
            }
    }
    if (codeCell < 0) {
        result.status = EgeCsvImport::NoCodeColumn;
        return result;
    }
    // The lines of each code: a code given twice is refused on every line,
    // never written by one line and overwritten by the next.
    QHash<QString, QStringList> linesOfCode;
    for (int i = 1; i < records.size(); ++i) {
        const QString code = records[i].fields.value(codeCell).trimmed();
        if (!code.isEmpty())
            linesOfCode[code] << QString::number(records[i].line);
    }
    // The lines after record i that give a code: those a stop leaves untried.
    const auto linesAfter = [&](int i) {
        int later = 0;
        for (int j = i + 1; j < records.size(); ++j)
            later += records[j].fields.value(codeCell).trimmed().isEmpty() ? 0 : 1;
        return later;
    };
    for (int i = 1; i < records.size(); ++i) {
        const QStringList& cells = records[i].fields;
        const int n = records[i].line - 1;  // the record's first line, from 0
        if (codeCell >= cells.size() || cells[codeCell].trimmed().isEmpty())
            continue;
        const QString code = cells[codeCell].trimmed();
        const QStringList same = linesOfCode.value(code);
        if (same.size() > 1) {
            result.faults << QStringLiteral("Строка %1: код %2 указан в файле %3 раза (строки %4)")
                                 .arg(QString::number(n + 1), code, QString::number(same.size()),
                                      same.join(QStringLiteral(", ")));
            ++result.failed;
            continue;
        }
        int match = -1;
        {
            const sql::Result r = sql::execParams(
                conn, QStringLiteral("SELECT ege_id FROM geology_ege_catalog WHERE TRIM(code) = TRIM($1)"), {code});
            // A failed read is no missing entry: the line is refused, never inserted a second time.
            if (!r.tuplesOk()) {
                if (refuseLine(conn, r, n, linesAfter(i), &result))
                    break;
                continue;
            }
            if (r.rows() > 0)
                match = r.toInt(0, 0, -1);
        }
        QStringList names;
        QVector<QVariant> values;
        QString fault;
        for (auto it = mapped.constBegin(); it != mapped.constEnd() && fault.isEmpty(); ++it) {
            if (it.key() >= cells.size())
                continue;
            // A text is stored as written, blanks around it too; the code
            // (the key the lines are matched by), a number or another value
            // is read from the cell without them.
            const QString cell = cells[it.key()].trimmed();
            const QString written = it.key() == codeCell ? cell : cells[it.key()];
            names << sql::identifier(conn, it.value().name);
            if (isTextColumnType(it.value().dataType)) {
                values << (written.isEmpty() ? QVariant() : QVariant(written));
            } else if (cell.isEmpty()) {
                values << QVariant();
            } else if (isNumberColumnType(it.value().dataType)) {
                // Read as every file's number cell is: "nan" or "inf" is no value to store.
                const measurenumber::Cell number = measurenumber::readCell(cell);
                if (number.kind == measurenumber::Cell::Number)
                    values << QString::number(number.value, 'g', QLocale::FloatingPointShortest);
                else
                    fault = QStringLiteral("Строка %1, столбец %2: %3")
                                .arg(QString::number(n + 1), it.value().name,
                                     number.kind == measurenumber::Cell::Refused
                                         ? number.reason
                                         : QStringLiteral("«%1» — не число").arg(cell));
            } else {
                values << QString(cell).replace(QLatin1Char(','), QLatin1Char('.'));
            }
        }
        if (!fault.isEmpty()) {
            result.faults << fault;
            ++result.failed;
            continue;
        }
        QString statement;
        if (match > 0) {
            // An entry already as the line gives it is not written, nor counted as updated.
            QStringList assignments, differs;
            for (int i = 0; i < names.size(); ++i) {
                assignments << QStringLiteral("%1 = $%2").arg(names[i]).arg(i + 1);
                differs << QStringLiteral("%1 IS DISTINCT FROM $%2").arg(names[i]).arg(i + 1);
            }
            statement = QStringLiteral("UPDATE geology_ege_catalog SET %1 WHERE ege_id = $%2 AND (%3) RETURNING ege_id")
                            .arg(assignments.join(QStringLiteral(", ")))
                            .arg(values.size() + 1)
                            .arg(differs.join(QStringLiteral(" OR ")));
            values << match;
        } else {
            names << QStringLiteral("project_id");
            values << projectId;
            QStringList placeholders;
            for (int i = 0; i < values.size(); ++i)
                placeholders << QStringLiteral("$%1").arg(i + 1);
            statement = QStringLiteral("INSERT INTO geology_ege_catalog (%1) VALUES (%2)")
                            .arg(names.join(QStringLiteral(", ")), placeholders.join(QStringLiteral(", ")));
        }
        const sql::Result r = sql::execParams(conn, statement, values);
        if (match > 0 ? !r.tuplesOk() : !r.commandOk()) {
            if (refuseLine(conn, r, n, linesAfter(i), &result))
                break;
            continue;
        }
        if (match > 0) {
            ++(r.rows() > 0 ? result.updated : result.unchanged);
        } else {
            ++result.inserted;
            sql::rowsAddedTo(conn, QStringLiteral("geology_ege_catalog"), 1);
        }
    }
    return result;
}

EgeCsvExport exportEgeCatalogCsv(PGconn* conn, const QVector<int>& egeIds, const QString& path)
{
    EgeCsvExport result;
    const QList<EGEColumnInfo> columns = loadEgeColumns(conn);
    if (columns.isEmpty()) {
        result.status = EgeCsvExport::NoMetadata;
        return result;
    }
    QStringList names, quoted;
    for (const EGEColumnInfo& c : columns) {
        names << c.name;
        quoted << sql::identifier(conn, c.name);
    }
    const QString separator = QStringLiteral(";");
    QByteArray out = csvtext::line(names, separator).toUtf8() + "\r\n";
    const QString select =
        QStringLiteral("SELECT %1 FROM geology_ege_catalog WHERE ege_id = $1").arg(quoted.join(QStringLiteral(", ")));
    for (int id : egeIds) {
        const sql::Result r = sql::execParams(conn, select, {id});
        if (!r.tuplesOk() || r.rows() < 1)
            continue;
        QStringList cells;
        for (int c = 0; c < r.columns(); ++c)
            cells << (r.isNull(0, c) ? QString() : r.text(0, c));
        out += csvtext::line(cells, separator).toUtf8() + "\r\n";
        ++result.lines;
    }
    if (!wholefile::write(path, out, &result.reason)) {
        result.status = EgeCsvExport::WriteFailed;
        result.lines = 0;
    }
    return result;
}
