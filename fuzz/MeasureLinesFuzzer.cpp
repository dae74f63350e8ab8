// Feeds arbitrary text to the line readers of the measurement files. The first byte
// picks the reader, the rest is the file: its lines are split at ";" as the import
// does and read one after the other by the same template, as a file is.
//   0: RP, TSG and TSS column templates   1: DM template   2: depth series text

#include "kinds/dm/DMImportTemplate.h"
#include "kinds/ts/DepthProfile.h"
#include "measures/CsvColumnTemplate.h"
#include "measures/MeasureFileLines.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void fail(const char* what)
{
    std::fprintf(stderr, "measure_lines_fuzzer: %s\n", what);
    std::abort();
}

const QString kSeparator = QStringLiteral(";");

void readColumnTemplate(CsvColumnTemplate columns, const QStringList& lines)
{
    for (const QString& line : lines) {
        const QStringList fields = splitMeasureLine(line, kSeparator);
        if (columns.isHeaderRow(fields))
            continue;
        if (columns.parseRow(fields)) {
            columns.value1Number();
            columns.value2Number();
        }
    }
}

void readDm(const QStringList& lines)
{
    DMImportTemplate columns(0);
    for (const QString& line : lines) {
        const QStringList fields = splitMeasureLine(line, kSeparator);
        if (!columns.isHeaderRow(fields))
            columns.parseRow(fields);
    }
}

void readDepthProfile(const QString& text)
{
    DepthProfile profile;
    if (!parseDepthProfile(profile, text))
        return;
    if (profile.isEmpty())
        fail("a parsed depth series is empty");
    for (auto it = profile.cbegin(); it != profile.cend(); ++it) {
        if (std::isnan(it.key()) || std::isinf(it.value()))
            fail("a parsed depth series holds a depth that is not a number or an infinite value");
    }
    const double first = profile.firstKey();
    const double last = profile.lastKey();
    double value = 0;
    interpolateDepthProfile(profile, (first + last) / 2, value);
    interpolateDepthProfileStrict(profile, first, value);
    weightedMeanDepthProfile(value, profile, first, last);
    DepthProfile finite = profile;
    dropNonFiniteDepthValues(finite);
    unionDepthProfileKeys(QList<DepthProfile>{profile, finite});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data) + 1, int(size - 1));
    const QStringList lines = text.split(QLatin1Char('\n'));
    switch (data[0] % 3) {
    case 0:
        readColumnTemplate(RPImportTemplate(0), lines);
        readColumnTemplate(TSGImportTemplate(0), lines);
        readColumnTemplate(TSSImportTemplate(0), lines);
        break;
    case 1:
        readDm(lines);
        break;
    default:
        readDepthProfile(text);
        break;
    }
    return 0;
}
