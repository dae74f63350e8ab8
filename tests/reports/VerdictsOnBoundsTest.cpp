#include "ReportsFixture.h"

#include "analytics/PositionPassport.h"
#include "core/DecimalValue.h"
#include "reports/DeformationExportTemplateClass.h"
#include "reports/PositionAnalyticExportTemplateClass.h"
#include "reports/PositionStateExportTemplate.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardItemModel>

#include <cmath>

// Marks, wells and profiles exactly on every printed bound, one unit inside
// and one unit outside it. Every verdict of the state report, the summary
// and the position passport is checked against the norm the state report
// prints, read back from the document: a value equal to a printed bound lies
// on the side its words give ("не более" holds the bound).
namespace {

// Displacements of the marks of position 1, in tenths of a millimetre:
// around the limit (2.00 cm) and 1.1 times it (2.20 cm), both signs.
const int kMarkTenths[] = {-200, -199, -201, 200, 199, 201, -220, -219, -221, 220, 219, 221};

// Wells of position 1: the mean over 3..4 m and the base temperature (5 m)
// as the report prints them (°C, at the places of the readings), and the
// stored series.
struct WellCase
{
    const char* name;
    const char* series;
    const char* mean;
    const char* base;
};
const WellCase kWells[] = {
    {"ТС.1", "3:-1.0|3.5:-1.0|4:-1.0|5:-2.0", "-1.0", "-2.0"},
    {"ТС.2", "3:-1.1|3.5:-1.1|4:-1.1|5:-2.0", "-1.1", "-2.0"},
    {"ТС.3", "3:-0.9|3.5:-0.9|4:-0.9|5:-2.0", "-0.9", "-2.0"},
    {"ТС.4", "3:-0.5|3.5:-0.5|4:-0.5|5:-2.0", "-0.5", "-2.0"},
    {"ТС.5", "3:-0.6|3.5:-0.6|4:-0.6|5:-2.0", "-0.6", "-2.0"},
    {"ТС.6", "3:-0.4|3.5:-0.4|4:-0.4|5:-0.5", "-0.4", "-0.5"},
    {"ТС.7", "3:-0.4|3.5:-0.4|4:-0.4|5:-0.6", "-0.4", "-0.6"},
    {"ТС.8", "3:-0.4|3.5:-0.4|4:-0.4|5:-0.4", "-0.4", "-0.4"},
    // Measured on the bound at the base, with a mean of -0.45 of readings to
    // 0.01 °C: above the bound, never rounded onto it.
    {"ТС.Г5", "3:-0.4|3.5:-0.45|4:-0.5|5:-0.5", "-0.45", "-0.5"},
    {"ТС.9", "3:-0.6|3.5:-0.6|4:-0.04|5:-0.04", "-0.46", "-0.04"},
    {"ТС.10", "3:-0.96|3.5:-0.96|4:-0.96|5:-2.0", "-0.96", "-2.0"},
};

// Relative settlements of the profile positions, in millionths: around a
// quarter of the limit 0.002, 0.8 of it and the limit itself.
const int kRelativeMillionths[] = {500, 499, 501, 1600, 1599, 1601, 2000, 1999, 2001};

// A decimal text read as whole units of 10^-decimals; the texts are printed
// with at most that many places, so nothing is rounded but binary noise.
qint64 units(const QString& text, int decimals)
{
    return std::llround(text.toDouble() * std::pow(10.0, decimals));
}

// The numbers of a text, in order, with an ASCII minus.
QStringList numbers(const QString& text)
{
    // A minus is written as a non-breaking hyphen in the tables.
    QStringList found;
    static const QRegularExpression number(QStringLiteral("[-\\x{2011}\\x{2212}]?\\d+\\.\\d+"));
    for (auto it = number.globalMatch(text); it.hasNext();) {
        QString n = it.next().captured();
        if (!n.at(0).isDigit())
            n[0] = QLatin1Char('-');
        found << n;
    }
    return found;
}

// The names of a category cell "N (a b c) ".
QStringList namesOf(const QString& cell)
{
    const int open = cell.indexOf(QLatin1Char('('));
    const int close = cell.lastIndexOf(QLatin1Char(')'));
    if (open < 0 || close < open)
        return {};
    return cell.mid(open + 1, close - open - 1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// With VELKA_SCREENSHOTS set to a folder, the document is kept there to be
// converted and looked at.
void keep(const QString& path, const QString& name)
{
    const QString folder = qEnvironmentVariable("VELKA_SCREENSHOTS");
    if (!folder.isEmpty() && QDir().mkpath(folder)) {
        QFile::remove(QDir(folder).filePath(name));
        QFile::copy(path, QDir(folder).filePath(name));
    }
}

// The band a value falls in by the printed words "не более A" / "более A, не
// более B" / "более B": 0, 1 or 2.
int bandOf(qint64 value, qint64 lower, qint64 upper)
{
    return value <= lower ? 0 : value <= upper ? 1 : 2;
}

class VerdictsOnBoundsTest : public ReportsDbTest
{
protected:
    void SetUp() override
    {
        ReportsDbTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        QString sql = QStringLiteral(
            "insert into positions_attributes (position_id, temperature_deep_min, temperature_deep_max, temperature_h,"
            " temperature_bf, base_depth, averagediff, relativediff, norm_id) values (1, 3, 4, -1.0, -0.5, 5, 2, 0.002, -1);");
        // Base elevations with four decimals that make the difference noisy in binary.
        for (int k = 0; k < int(std::size(kMarkTenths)); ++k) {
            const qint64 base = 1001234 + 371 * k;  // tenths of a millimetre
            sql += QStringLiteral("insert into dm_elements (element_id, type_id, element_name, state_id, position_id) "
                                  "overriding system value values (%1, 'dm', 'ДМ.М%2', 'exist', 1);"
                                  "insert into dm_meas (element_id, cycle_id, meas) values (%1, 1, %3), (%1, 2, %4);")
                       .arg(101 + k)
                       .arg(k + 1)
                       .arg(elevation(base), elevation(base + kMarkTenths[k]));
        }
        for (int k = 0; k < int(std::size(kWells)); ++k)
            sql += QStringLiteral("insert into ts_elements (element_id, type_id, element_name, state_id, position_id) "
                                  "overriding system value values (%1, 'ts', '%2', 'exist', 1);"
                                  "insert into ts_meas (element_id, cycle_id, meas) values (%1, 2, '%3');")
                       .arg(201 + k)
                       .arg(QString::fromUtf8(kWells[k].name), QString::fromLatin1(kWells[k].series));
        // One position per relative settlement: two marks 100 m apart.
        for (int k = 0; k < int(std::size(kRelativeMillionths)); ++k) {
            const int position = 10 + k;
            const int a = 300 + 2 * k;
            const int b = a + 1;
            const qint64 base = 998765 + 113 * k;
            sql += QStringLiteral(
                       "insert into positions (position_id, subobject_id, position, appearence) overriding system value "
                       " values (%1, 1, 'Профиль %2', %1);"
                       "insert into positions_attributes (position_id, relativediff) values (%1, 0.002);"
                       "insert into dm_elements (element_id, type_id, element_name, state_id, position_id, x, y) "
                       " overriding system value values (%3, 'dm', 'А%2', 'exist', %1, 0, 0), "
                       " (%4, 'dm', 'Б%2', 'exist', %1, 100, 0);"
                       "insert into dm_meas (element_id, cycle_id, meas) values (%3, 1, 100.1234), (%3, 2, 100.1234),"
                       " (%4, 1, %5), (%4, 2, %6);"
                       "insert into deformation_profiles (profile_id, position_id, profile_name) overriding system value "
                       " values (%3, %1, 'ДП');"
                       "insert into deformation_profiles_points (profile_id, element_id, param, dist) values "
                       " (%3, %3, 0, 0), (%3, %4, 1, 100);")
                       .arg(position)
                       .arg(k + 1)
                       .arg(a)
                       .arg(b)
                       .arg(elevation(base), elevation(base - kRelativeMillionths[k]));  // 1e-6 x 100 m = 0.1 mm
        }
        db().exec(sql);
        ASSERT_TRUE(ctx().loadCycles());
        ctx().BaseCycleID = 1;
        ctx().CurrentCycleID = 2;
    }

    static QString elevation(qint64 tenths)
    {
        return QStringLiteral("%1.%2").arg(tenths / 10000).arg(tenths % 10000, 4, 10, QLatin1Char('0'));
    }

    QList<int> profilePositions() const
    {
        QList<int> ids;
        for (int k = 0; k < int(std::size(kRelativeMillionths)); ++k)
            ids << 10 + k;
        return ids;
    }

    // Writes the state report of the positions; the path of each document.
    QMap<int, QString> stateReports(const QList<int>& positions)
    {
        PositionStateExportTemplate report;
        EXPECT_TRUE(report.selectTemplate(0));
        report.cycleTexts = ctx().Cycles;
        report.cycleIds = {1, 2};
        report.positionIds = positions;
        report.exportFolder = outFolder();
        report.overwriteFiles = true;
        report.mergeFiles = false;
        report.exportBatch();
        QMap<int, QString> paths;
        for (int id : positions)
            paths.insert(id, out(id == 1 ? QStringLiteral("Позиция 1.docx") : QStringLiteral("Профиль %1.docx").arg(id - 9)));
        return paths;
    }

    // The summary's rows by position name.
    QMap<QString, QStringList> summaryRows()
    {
        PositionAnalyticExportTemplateClass report;
        EXPECT_TRUE(report.selectTemplate(0));
        report.cycleTexts = ctx().Cycles;
        report.cycleIds = {1, 2};
        report.exportTo(out("summary.docx"));
        QMap<QString, QStringList> rows;
        for (const QString& row : tableRows(out("summary.docx"), "Нормы заданы")) {
            const QStringList cells = row.split(QLatin1Char('|'));
            if (cells.size() == 8)
                rows.insert(cells.at(2), cells);
        }
        return rows;
    }
};

const QStringList kDeformationCodes = {QStringLiteral("Р"), QStringLiteral("ОР"), QStringLiteral("Н")};

} // namespace

TEST_F(VerdictsOnBoundsTest, MarksOnTheSettlementBoundsAreJudgedByThePrintedNorm)
{
    const QString path = stateReports({1}).value(1);
    // "не более A см" | "более A см, не более B см" | "более B см", read in tenths of a millimetre.
    const QStringList norm = tableRows(path, "Показатель").value(3).split(QLatin1Char('|'));
    ASSERT_EQ(norm.size(), 4);
    const QStringList bounds = numbers(norm.at(2));
    ASSERT_EQ(bounds.size(), 2) << norm.at(2).toStdString();
    EXPECT_EQ(norm.at(1), QStringLiteral("не более %1 см").arg(bounds.at(0)));
    EXPECT_EQ(norm.at(3), QStringLiteral("более %1 см").arg(bounds.at(1)));
    const qint64 lower = units(bounds.at(0), 2);  // hundredths of a centimetre: tenths of a millimetre
    const qint64 upper = units(bounds.at(1), 2);
    ASSERT_EQ(lower, 200);
    ASSERT_EQ(upper, 220);

    // The row of the current cycle: "НИ", "Р", "ОР", "Н" lists, the range, the state.
    const QStringList row = tableRows(path, "Марки по категориям").value(3).split(QLatin1Char('|'));
    ASSERT_EQ(row.size(), 10);
    QMap<QString, int> reported;
    for (int c = 0; c < 3; ++c)
        for (const QString& name : namesOf(row.at(2 + c)))
            reported.insert(name, c);
    EXPECT_EQ(numbers(row.at(5)), QStringList({"-22.10", "22.10"}));
    int outside = 0;
    int judged = 0;
    for (int k = 0; k < int(std::size(kMarkTenths)); ++k) {
        const QString name = QStringLiteral("ДМ.М%1").arg(k + 1);
        const int expected = bandOf(std::abs(kMarkTenths[k]), lower, upper);
        EXPECT_EQ(reported.value(name, -1), expected) << name.toStdString() << " moved " << kMarkTenths[k];
        outside += expected > 0 ? 1 : 0;
        ++judged;
    }
    // The position's state from the share of marks outside the limit.
    const QString expectedState = 2 * outside > judged ? "Н" : 4 * outside > judged ? "ОР II" : outside ? "ОР I" : "Р";
    EXPECT_EQ(row.at(6), expectedState);

    // The passport judges each mark alike.
    PositionPassport passport;
    const QStandardItemModel* table = passport.deformationStatesModel();
    ASSERT_EQ(table->rowCount(), 2);
    for (int k = 0; k < int(std::size(kMarkTenths)); ++k) {
        const QString name = QStringLiteral("ДМ.М%1").arg(k + 1);
        const int expected = bandOf(std::abs(kMarkTenths[k]), lower, upper);
        EXPECT_TRUE(table->item(1, 2 + expected)->data(Qt::UserRole).toStringList().contains(name))
            << name.toStdString() << " in the passport's " << kDeformationCodes.at(expected).toStdString();
    }
    EXPECT_EQ(table->item(1, 6)->text(), expectedState);
    // And the summary gives the position that state of its marks.
    EXPECT_EQ(summaryRows().value(QStringLiteral("Позиция 1")).value(5), expectedState);
    keep(path, QStringLiteral("state-on-bounds.docx"));
    keep(out("summary.docx"), QStringLiteral("summary-on-bounds.docx"));
}

TEST_F(VerdictsOnBoundsTest, WellsOnTheTemperatureBoundsAreJudgedByThePrintedNorm)
{
    const QString path = stateReports({1}).value(1);
    const QStringList norm = tableRows(path, "Показатель").value(2).split(QLatin1Char('|'));
    ASSERT_EQ(norm.size(), 4);
    // "средняя не выше X" | "ОР I: средняя выше X, не выше Y; ОР II: средняя выше Y, у основания не выше Y" |
    // "средняя и у основания выше Y".
    const QStringList lowerText = numbers(norm.at(1));
    const QStringList upperText = numbers(norm.at(3));
    ASSERT_EQ(lowerText.size(), 1);
    ASSERT_EQ(upperText.size(), 1);
    EXPECT_EQ(numbers(norm.at(2)), QStringList({lowerText.at(0), upperText.at(0), upperText.at(0), upperText.at(0)}));
    const qint64 x = units(lowerText.at(0), 2);
    const qint64 y = units(upperText.at(0), 2);
    const auto expectedOf = [&](const WellCase& w) {
        const qint64 mean = units(QString::fromLatin1(w.mean), 2);
        if (mean <= x)
            return 0;
        if (mean <= y)
            return 1;
        return units(QString::fromLatin1(w.base), 2) <= y ? 2 : 3;
    };

    // The row of the current cycle: "НИ", "Р", "ОР I", "ОР II", "Н", the means, the state.
    const QStringList row = tableRows(path, "Скважины по категориям").value(3).split(QLatin1Char('|'));
    ASSERT_EQ(row.size(), 8);
    EXPECT_EQ(row.at(1), "0");  // every well is measured: none is "НИ"
    // The means at the places of the finest readings.
    EXPECT_EQ(numbers(row.at(6)), QStringList({"-1.10", "-0.40"}));
    QMap<QString, int> reported;
    for (int c = 0; c < 4; ++c)
        for (const QString& name : namesOf(row.at(2 + c)))
            reported.insert(name, c);
    int worst = 0;
    for (const WellCase& w : kWells) {
        const QString name = QString::fromUtf8(w.name);
        EXPECT_EQ(reported.value(name, -1), expectedOf(w)) << w.name << " mean " << w.mean << " base " << w.base;
        worst = std::max(worst, expectedOf(w));
    }
    const QStringList codes = {"Р", "ОР I", "ОР II", "Н"};
    EXPECT_EQ(row.at(7), codes.at(worst));

    PositionPassport passport;
    const QStandardItemModel* table = passport.thermalStatesModel();
    ASSERT_EQ(table->rowCount(), 2);
    for (const WellCase& w : kWells)
        EXPECT_TRUE(table->item(1, 2 + expectedOf(w))->data(Qt::UserRole).toStringList().contains(QString::fromUtf8(w.name)))
            << w.name << " in the passport";
    EXPECT_EQ(table->item(1, 7)->text(), codes.at(worst));
    EXPECT_EQ(summaryRows().value(QStringLiteral("Позиция 1")).value(4), codes.at(worst));
}

TEST_F(VerdictsOnBoundsTest, ProfilesOnTheRelativeBoundsAreJudgedByThePrintedNorm)
{
    const QMap<int, QString> paths = stateReports(profilePositions());
    const QMap<QString, QStringList> summary = summaryRows();
    const QStringList codes = {"Р", "ОР I", "ОР II", "Н"};
    for (int k = 0; k < int(std::size(kRelativeMillionths)); ++k) {
        const int position = 10 + k;
        const QString path = paths.value(position);
        // "не более Q" | "ОР I: более Q, не более S; ОР II: более S, не более L" | "более L".
        const QStringList norm = tableRows(path, "Показатель").value(4).split(QLatin1Char('|'));
        ASSERT_EQ(norm.size(), 4) << path.toStdString();
        const QStringList bounds = numbers(norm.at(2));
        ASSERT_EQ(bounds.size(), 4) << norm.at(2).toStdString();
        EXPECT_EQ(norm.at(1), QStringLiteral("не более %1").arg(bounds.at(0)));
        EXPECT_EQ(bounds.at(1), bounds.at(2));
        EXPECT_EQ(norm.at(3), QStringLiteral("более %1").arg(bounds.at(3)));
        const qint64 quarter = units(bounds.at(0), 6);
        const qint64 split = units(bounds.at(1), 6);
        const qint64 limit = units(bounds.at(3), 6);
        EXPECT_EQ(QList<qint64>({quarter, split, limit}), QList<qint64>({500, 1600, 2000}));

        // The row of the current cycle prints the relative settlement it judged.
        const QStringList row = tableRows(path, "Марки по категориям").value(3).split(QLatin1Char('|'));
        ASSERT_EQ(row.size(), 10);
        const QStringList relative = numbers(row.at(7));
        ASSERT_EQ(relative.size(), 2) << row.at(7).toStdString();
        const qint64 value = units(relative.at(1), 6);
        EXPECT_EQ(value, kRelativeMillionths[k]);
        const int expected = value <= quarter ? 0 : value <= split ? 1 : value <= limit ? 2 : 3;
        const QString code = codes.at(expected);
        EXPECT_EQ(row.at(8), code) << "relative " << relative.at(1).toStdString();
        // No settlement limit: the marks get no verdict, the position the profiles'.
        EXPECT_EQ(row.at(6), QStringLiteral("нормы не заданы"));
        EXPECT_EQ(row.at(9), code);

        const QStringList line = summary.value(QStringLiteral("Профиль %1").arg(k + 1));
        EXPECT_EQ(line.mid(3), QStringList({"Да", "--", "--", code, code})) << line.join('|').toStdString();

        ctx().PositionID = position;
        PositionPassport passport;
        const QStandardItemModel* table = passport.deformationStatesModel();
        ASSERT_EQ(table->rowCount(), 2);
        EXPECT_EQ(table->item(1, 8)->text(), code) << "passport of position " << position;
        EXPECT_EQ(table->item(1, 9)->text(), code);
    }
}

// The engineer's check: a position with a norm of 2.005 cm and marks levelled
// to 0.01 mm on positive, zero and negative elevations, moving down and up
// exactly on the limit (20.05 mm), on 1.1 times it (22.055 mm) and just
// beyond each. The state report lists every mark by its exact movement, and
// the deformation report prints that very movement for it; of two readings
// in one cycle the later in time counts, whatever their ids.
TEST_F(VerdictsOnBoundsTest, MarksLevelledToHundredthsOfAMillimetreGetOneVerdict)
{
    const struct
    {
        const char* movement;  // mm
        int band;              // 0 Р, 1 ОР, 2 Н
    } kMoves[] = {{"-20.05", 0}, {"+20.05", 0}, {"-20.06", 1}, {"+20.06", 1},
                  {"-22.055", 1}, {"+22.055", 1}, {"-22.056", 2}, {"+22.056", 2}};
    const char* kBases[] = {"100.0", "0.0", "-100.0", "99.97995"};
    QString sql = QStringLiteral(
        "insert into positions (position_id, subobject_id, position, appearence) overriding system value "
        " values (30, 1, 'Позиция 30', 30);"
        "insert into positions_attributes (position_id, averagediff) values (30, 2.005);");
    QMap<QString, QPair<QString, int>> expected;  // mark -> printed movement, band
    int id = 3001;
    for (const char* base : kBases) {
        for (const auto& move : kMoves) {
            const DecimalValue b = DecimalValue::of(QString::fromLatin1(base).toDouble());
            const DecimalValue m = DecimalValue::of(QString::fromLatin1(move.movement).toDouble());
            const QString name = QStringLiteral("ДМ.%1").arg(id - 3000);
            sql += QStringLiteral("insert into dm_elements (element_id, type_id, element_name, state_id, position_id) "
                                  "overriding system value values (%1, 'dm', '%2', 'exist', 30);"
                                  "insert into dm_meas (element_id, cycle_id, meas) values (%1, 1, %3), (%1, 2, %4);")
                       .arg(id)
                       .arg(name, b.text(0), b.plus(m.movedPoint(-3)).text(0));
            expected.insert(name, {QString::fromLatin1(move.movement), move.band});
            ++id;
        }
    }
    // Two readings of one cycle: the later in time has the lower id.
    sql += QStringLiteral(
        "insert into dm_elements (element_id, type_id, element_name, state_id, position_id) "
        "overriding system value values (3100, 'dm', 'Б4', 'exist', 30);"
        "insert into dm_meas (meas_dm_id, element_id, cycle_id, date, meas) values "
        " (9000, 3100, 1, '2024-01-10', 100.0), (9001, 3100, 2, '2024-01-25', 100.0), "
        " (9002, 3100, 2, '2024-01-16', 100.03);");
    expected.insert(QStringLiteral("Б4"), {QStringLiteral("0.0"), 0});
    db().exec(sql);

    // The deformation report's total movement of every mark.
    DeformationExportTemplateClass deformation;
    ASSERT_TRUE(deformation.selectTemplate(0));
    deformation.cycleTexts = ctx().Cycles;
    deformation.cycleIds = {1, 2};
    deformation.partTable = QStringLiteral("positions");
    deformation.partId = 30;
    deformation.exportTo(out("def30.docx"));
    ASSERT_TRUE(deformation.lastExportWritten());
    QMap<QString, QString> printed;
    for (const QString& row : tableRows(out("def30.docx"), "Деформационная марка").mid(4)) {
        const QStringList cells = row.split(QLatin1Char('|'));
        if (cells.size() == 6)
            printed.insert(cells.at(1), cells.at(5));
    }
    ASSERT_EQ(printed.size(), expected.size());

    // The state report's verdicts, and the bounds it prints.
    PositionStateExportTemplate state;
    ASSERT_TRUE(state.selectTemplate(0));
    state.cycleTexts = ctx().Cycles;
    state.cycleIds = {1, 2};
    state.positionIds = {30};
    state.exportFolder = outFolder();
    state.overwriteFiles = true;
    state.mergeFiles = false;
    state.exportBatch();
    const QString path = out(QStringLiteral("Позиция 30.docx"));
    const QStringList norm = tableRows(path, "Показатель").value(3).split(QLatin1Char('|'));
    ASSERT_EQ(norm.size(), 4);
    EXPECT_EQ(norm.mid(1), QStringList({"не более 2.005 см", "более 2.005 см, не более 2.2055 см", "более 2.2055 см"}));
    const QStringList row = tableRows(path, "Марки по категориям").value(3).split(QLatin1Char('|'));
    ASSERT_EQ(row.size(), 10);
    QMap<QString, int> reported;
    for (int c = 0; c < 3; ++c)
        for (const QString& name : namesOf(row.at(2 + c)))
            reported.insert(name, c);
    EXPECT_EQ(row.at(1), "0");
    EXPECT_EQ(numbers(row.at(5)), QStringList({"-22.056", "22.056"}));
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        const std::string mark = it.key().toStdString();
        EXPECT_EQ(printed.value(it.key()), it.value().first) << mark;
        EXPECT_EQ(reported.value(it.key(), -1), it.value().second) << mark << " moved " << it.value().first.toStdString();
        // The printed movement against the printed bounds gives the same band.
        const qint64 movement = std::llabs(units(printed.value(it.key()), 3));
        EXPECT_EQ(bandOf(movement, 20050, 22055), it.value().second) << mark;
    }
    keep(path, QStringLiteral("state-hundredths.docx"));
    keep(out("def30.docx"), QStringLiteral("deformation-hundredths.docx"));
}
