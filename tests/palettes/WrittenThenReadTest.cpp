/*
 * Writes values out and reads them back through the same code the program uses, for measurement
 * CSV, level palettes, coordinate system texts and the JSON of the field tree. The values come
 * from one shared list of field texts, and neighbours in that list are combined so that one row or
 * entry holds several different numbers. Comparisons are exact, without a tolerance, because a
 * format that drops a digit must fail. A missing number is written as infinity and may come back
 * as any value that is not finite.
 */
#include "contours/LevelMap.h"
#include "exchange/ExchangeValues.h"
#include "kinds/dm/DMImportTemplate.h"
#include "kinds/dm/DMMeasure.h"
#include "kinds/ggs/GGSImportTemplate.h"
#include "kinds/ggs/GGSMeasure.h"
#include "kinds/rp/RPMeasure.h"
#include "kinds/ts/TSImportTemplate.h"
#include "kinds/ts/TSMeasure.h"
#include "measures/CsvColumnLineReader.h"
#include "palettes/MeasurementCsv.h"
#include "projects/UcsText.h"
#include "support/FieldValueTexts.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

// Every format the program both writes and reads gives back the values it
// wrote, whatever their digits; every file written for a peer carries each
// text as the text it was.

namespace {

const double kMissing = std::numeric_limits<double>::infinity();

// Parsed in the C locale, so the decimal point is understood whatever the locale of the machine.
std::vector<double> fieldValues()
{
    std::vector<double> values;
    for (const QString& text : fieldValueTexts())
        values.push_back(QLocale::c().toDouble(text));
    return values;
}

// A double printed for a failure message, every digit it holds.
std::string shown(double value)
{
    // 17 significant digits tell any two different doubles apart, so a failure message never shows
    // two equal numbers.
    return QString::number(value, 'g', 17).toStdString();
}

// The records an import reads from the lines, read as the import dialog reads
// them: lines before a header skipped, each data line filled into a record.
template <class Record>
std::vector<std::unique_ptr<Record>> readBack(MeasureLineReader& reader, const QByteArray& bytes)
{
    std::vector<std::unique_ptr<Record>> records;
    bool header = false;
    for (const QString& line : QString::fromUtf8(bytes).split(QLatin1Char('\n'))) {
        // Also drops the empty piece that split() leaves after a final line break.
        if (line.trimmed().isEmpty())
            continue;
        // The reader sees each non-empty line raw, the header included, before it is asked about
        // the cells.
        reader.takeLine(line, QStringLiteral(";"));
        const QStringList cells = line.split(QLatin1Char(';'));
        if (reader.isHeader(cells)) {
            header = true;
            EXPECT_EQ(reader.headerFault(), QString()) << line.toStdString();
            continue;
        }
        // Before a header has been seen readLine() is not called at all. Such a line, like one the
        // reader rejects, is reported as a failure and left out, so the record count checked by
        // the caller will differ too.
        if (!header || !reader.readLine(cells)) {
            ADD_FAILURE() << "unread line " << line.toStdString();
            continue;
        }
        auto record = std::make_unique<Record>();
        // Takes the values readLine() has just left in the reader, so it must run before the next
        // line is read.
        reader.fillValues(*record);
        EXPECT_EQ(record->valueFault(), QString()) << line.toStdString();
        records.push_back(std::move(record));
    }
    return records;
}

// Builds a row whose number and date follow from i, so that rows stay distinct: i = 3 gives "Э.3"
// dated 10 May 2024. By default the air temperature is missing and the series empty.
MeasureExportRow exportRow(int i, QVector<double> values, double air = kMissing, QMap<double, double> series = {})
{
    return MeasureExportRow{QStringLiteral("Э.%1").arg(i), QDate(2024, 5, 7).addDays(i),
                            kindmanagers::MeasureValues{QStringLiteral("SN"), values, air, series}};
}

// The same value, a missing one read as missing.
void expectSame(double read, double written, const char* where)
{
    // Equality is exact on purpose. For a missing value only the lack of a finite number is
    // checked, so a reader may use NaN where infinity was written.
    if (std::isfinite(written))
        EXPECT_EQ(read, written) << where << " " << shown(written) << " read " << shown(read);
    else
        EXPECT_FALSE(std::isfinite(read)) << where << " missing read " << shown(read);
}

} // namespace

TEST(WrittenThenRead, MeasurementCsvOfEveryKind)
{
    std::vector<double> values = fieldValues();
    values.push_back(kMissing);
    QVector<MeasureExportRow> single, pairs, wells;
    for (size_t i = 0; i < values.size(); ++i) {
        const double v = values[i];
        // The next value, wrapping to the first after the last. With the missing value at the end
        // of the list, the second column is missing in the row before the last and the first
        // column in the last row.
        const double w = values[(i + 1) % values.size()];
        single << exportRow(int(i), {v});
        pairs << exportRow(int(i), {v, w});
        // A well's depths are positive; its air temperature may be missing.
        QMap<double, double> series;
        // Only a positive value can serve as a depth, and its temperature must exist, so 0.5
        // stands in when the neighbour is missing. With v = 2.5 and a missing neighbour the series
        // becomes 2.5 → 0.5 and 20.5 → 2.5.
        if (std::isfinite(v) && v > 0)
            series.insert(v, std::isfinite(w) ? w : 0.5);
        // Uses every finite value, negative ones included, as a temperature at a fixed depth. If v
        // is itself 20.5, this replaces the entry above and the series has one depth. A missing v
        // leaves the series empty.
        if (std::isfinite(v))
            series.insert(20.5, v);
        wells << exportRow(int(i), {}, w, series);
    }
    const struct
    {
        const char* kind;
        // A reference, so the three vectors must be complete before the table is used and outlive
        // it.
        const QVector<MeasureExportRow>& rows;
        // A factory rather than a reader, so each kind gets its own reader only when its turn
        // comes.
        std::function<std::unique_ptr<MeasureLineReader>()> reader;
    } kinds[] = {
        {"dm", single, [] { return std::make_unique<DMImportTemplate>(0); }},
        {"ggs", single, [] { return std::make_unique<GGSImportTemplate>(0); }},
        {"rp", pairs, [] { return std::make_unique<CsvColumnLineReader>(RPImportTemplate(0)); }},
        {"ts", wells, [] { return std::make_unique<TSImportTemplate>(TSImportTemplate::kDefaultFormat); }},
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.kind);
        const QString prefix = QString::fromLatin1(kind.kind);
        ASSERT_TRUE(isExportableMeasureKind(prefix));
        const QByteArray bytes = measurementCsv(prefix, kind.rows);
        const auto reader = kind.reader();
        if (prefix == QLatin1String("ts")) {
            const auto read = readBack<TSMeasure>(*reader, bytes);
            // The counts must agree before rows are compared by index; a failure here ends the
            // whole test, the remaining kinds included.
            ASSERT_EQ(read.size(), size_t(kind.rows.size()));
            for (int i = 0; i < kind.rows.size(); ++i) {
                expectSame(read[size_t(i)]->airTemperature, kind.rows[i].values.airTemperature, "air");
                const DepthProfile series = read[size_t(i)]->seriesMap();
                // The loop below moves both iterators together and tests only the one that was
                // read, so unequal sizes would run past the end of the written series.
                ASSERT_EQ(series.size(), kind.rows[i].values.series.size()) << i;
                auto written = kind.rows[i].values.series.cbegin();
                for (auto it = series.cbegin(); it != series.cend(); ++it, ++written) {
                    expectSame(it.key(), written.key(), "depth");
                    expectSame(it.value(), written.value(), "temperature");
                }
            }
        } else if (prefix == QLatin1String("rp")) {
            const auto read = readBack<RPMeasure>(*reader, bytes);
            ASSERT_EQ(read.size(), size_t(kind.rows.size()));
            for (int i = 0; i < kind.rows.size(); ++i) {
                expectSame(read[size_t(i)]->meas, kind.rows[i].values.values[0], "elevation");
                expectSame(read[size_t(i)]->precis, kind.rows[i].values.values[1], "precision");
            }
        } else {
            // One check for two record types with the same field. A failed ASSERT in it leaves
            // only the lambda, so the loop goes on to the next kind.
            const auto check = [&kind](const auto& read) {
                ASSERT_EQ(read.size(), size_t(kind.rows.size()));
                for (int i = 0; i < kind.rows.size(); ++i)
                    expectSame(read[size_t(i)]->meas, kind.rows[i].values.values[0], "value");
            };
            if (prefix == QLatin1String("dm"))
                check(readBack<DMMeasure>(*reader, bytes));
            else
                check(readBack<GGSMeasure>(*reader, bytes));
        }
    }
}

TEST(WrittenThenRead, LevelPalettesAsDataTextAndFiles)
{
    const std::vector<double> values = fieldValues();
    LevelMap written(LevelMap::User);
    QList<LevelEntry> entries;
    // Minimum and maximum are neighbouring values, so a minimum may be above its maximum. The red
    // part carries the index modulo 256 and thereby shows whether the entries keep their order.
    for (size_t i = 0; i < values.size(); ++i)
        entries << LevelEntry{values[i], values[(i + 1) % values.size()], LevelMap::rgb(int(i % 256), 2, 3)};
    written.setEntries(entries);
    QTemporaryDir dir;
    std::vector<std::pair<std::string, LevelMap>> read;
    LevelMap text(LevelMap::User);
    // Both directions need the same two separators, given in the same order.
    ASSERT_TRUE(text.fromDataText(written.toDataText(QStringLiteral("|"), QStringLiteral("&")), QStringLiteral("|"),
                                  QStringLiteral("&")));
    read.emplace_back("data text", text);
    // The radix is not left for the reader to find out: each file is loaded with the one it was
    // saved with, and the two files have different names.
    for (int radix : {10, 16}) {
        const QString path = QDir(dir.path()).filePath(QStringLiteral("levels%1.cmp").arg(radix));
        ASSERT_TRUE(written.saveCmp(path, radix));
        LevelMap file(LevelMap::User);
        ASSERT_TRUE(file.loadCmp(path, radix)) << radix;
        read.emplace_back("file of radix " + std::to_string(radix), file);
    }
    for (const auto& r : read) {
        SCOPED_TRACE(r.first);
        // Compared with the entries the map holds after setEntries(), not with the local list.
        ASSERT_EQ(r.second.entries.size(), written.entries.size());
        for (int i = 0; i < written.entries.size(); ++i) {
            expectSame(r.second.entries[i].min, written.entries[i].min, "min");
            expectSame(r.second.entries[i].max, written.entries[i].max, "max");
            EXPECT_EQ(r.second.entries[i].color.red(), written.entries[i].color.red());
        }
    }
}

TEST(WrittenThenRead, CoordinateSystems)
{
    const std::vector<double> values = fieldValues();
    // Each system takes nine consecutive values, wrapping at the end: offsets 0 to 2 for the
    // origin, 3 to 5 for the x axis and 6 to 8 for the y axis. Over the whole loop every value
    // therefore passes through each of the nine places.
    for (size_t i = 0; i < values.size(); ++i) {
        UcsText written;
        written.name = QStringLiteral("СК %1").arg(i);
        for (size_t k = 0; k < 3; ++k) {
            written.origin[k] = values[(i + k) % values.size()];
            written.xAxis[k] = values[(i + 3 + k) % values.size()];
            written.yAxis[k] = values[(i + 6 + k) % values.size()];
        }
        const UcsText read = UcsText::parse(written.format());
        EXPECT_TRUE(read.readable) << written.format().toStdString();
        EXPECT_EQ(read.name, written.name);
        for (size_t k = 0; k < 3; ++k) {
            expectSame(read.origin[k], written.origin[k], "origin");
            expectSame(read.xAxis[k], written.xAxis[k], "x axis");
            expectSame(read.yAxis[k], written.yAxis[k], "y axis");
        }
    }
}

// The field tree: a text is the same text in the file the field program
// reads (a JSON string, or a number whose JSON text is the text); a number
// column's value reads back as the same double, whatever text the server
// gave it in.
TEST(WrittenThenRead, FieldTreeTextsAndNumbers)
{
    QStringList texts = fieldValueTexts();
    // Texts that look like numbers but would change if carried as one: "007" would become 7,
    // "1.50" would become 1.5, "+5" and ".5" are not valid JSON numbers, and the twenty-digit text
    // has more digits than a double holds. The empty text must stay empty.
    texts << QStringLiteral("-0") << QStringLiteral("007") << QStringLiteral("1.50") << QStringLiteral("+5")
          << QStringLiteral(".5") << QStringLiteral("1e3") << QStringLiteral("12345678901234567890")
          << QStringLiteral("0.10000000000000001") << QString();
    for (const QString& text : texts) {
        const QJsonValue value = exportValue(QStringLiteral("note"), text.toUtf8(), false);
        const QByteArray file = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
        const QJsonValue peer = QJsonDocument::fromJson(file).array().at(0);
        // For a number the digits are cut from the file itself, as parsing would lose their
        // spelling: "[12.5]" without its brackets gives "12.5".
        const QString carried = peer.isString() ? peer.toString() : QString::fromUtf8(file.mid(1, file.size() - 2));
        EXPECT_EQ(carried, text) << file.toStdString();
    }
    for (const QString& text : fieldValueTexts()) {
        const double stored = QLocale::c().toDouble(text);
        // The text as entered, with a trailing zero, with every digit and in
        // the server's own form (exponents below 1e-4 and from 1e15 on).
        const QString padded = text.contains(QLatin1Char('.')) ? text + QStringLiteral("0") : text + QStringLiteral(".0");
        // One double in up to four spellings. For 0.1 the 17-digit form is 0.10000000000000001 and
        // the shortest is 0.1, and both must read back as the same number.
        for (const QString& serverText : {text, padded, QString::number(stored, 'g', 17),
                                          QString::number(stored, 'g', QLocale::FloatingPointShortest)}) {
            // The last argument, left out for the note above, marks a number column: here the
            // value has to arrive as a JSON number, and its spelling may change.
            const QJsonValue value = exportValue(QStringLiteral("h"), serverText.toUtf8(), false, true);
            const QByteArray file = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
            const QJsonValue peer = QJsonDocument::fromJson(file).array().at(0);
            EXPECT_TRUE(peer.isDouble()) << file.toStdString();
            EXPECT_EQ(peer.toDouble(), stored) << serverText.toStdString() << " written " << file.toStdString();
        }
    }
}
