/*
 * Builds matching test data for measurement imports: SQL that fills a database and the text file
 * to be imported into it. setup() creates a position with its marks and cycles, and file() writes
 * lines that name those marks on days inside those cycles. Both must be called with the same
 * number of marks, since it sets how many digits a name has. What differs between kinds sits in
 * one table of cases, built on first use, while the list of import commands is drawn separately
 * from the command table.
 */
#include "support/MeasureImportKinds.h"

#include "app/CommandTable.h"
#include "kinds/dm/DMImportCmdDialog.h"
#include "kinds/ggs/GGSImportCmdDialog.h"
#include "kinds/rp/RPImportCmdDialog.h"
#include "kinds/ts/TSImportCmdDialog.h"
#include "kinds/tsg/TSGImportCmdDialog.h"
#include "kinds/tss/TSSImportCmdDialog.h"

#include <QDate>
#include <QRegularExpression>

#include <iterator>

namespace {

QString shortDate(const QDate& day) { return day.toString(QStringLiteral("dd.MM.yy")); }
QString longDate(const QDate& day) { return day.toString(QStringLiteral("dd.MM.yyyy")); }

// The depths of the thermometric wells' files and of their criterion.
constexpr double kDepths[] = {0.5, 1.0, 1.5, 2.0, 2.5};

// Gives ";0.5;1;1.5;2;2.5", as arg() writes 1.0 without its trailing zero. Each title brings its
// own leading semicolon, so the text can follow the last fixed title directly.
QString depthHeader()
{
    QString text;
    for (double d : kDepths)
        text += QStringLiteral(";%1").arg(d);
    return text;
}

// Marks of one kind with their measurements in cycle 0 (cycle_id 1):
// `values` are the measurement's columns after the date and their values.
// "{marks}" and "{digits}" stand for the number of marks and of their digits.
QString elementsOf(const QString& kind, const QString& prefix, const QString& type, const QString& columns,
                   const QString& values)
{
    // `type` and `values` go in as raw SQL, so a text value must bring its own quotes ('ts') while
    // null comes bare. Both inserts run over the same series 1..{marks}, and the explicit
    // element_id is what lets measurement i refer to mark i.
    return QStringLiteral("insert into ") + kind +
           QStringLiteral("_elements (element_id, element_name, type_id, state_id, position_id)"
                          " overriding system value select i, '") + prefix +
           QStringLiteral("' || lpad(i::text, {digits}, '0'), ") + type +
           QStringLiteral(", 'exist', 1 from generate_series(1, {marks}) i;"
                          "insert into ") + kind + QStringLiteral("_meas (element_id, cycle_id, device_id, date, ") + columns +
           QStringLiteral(", performer_id) select i, 1, 1, date '2023-01-05', ") + values +
           QStringLiteral(", 1 from generate_series(1, {marks}) i;");
}

} // namespace

QString MeasureImportKindCase::setup(int marks, int cycles) const
{
    // Must give the same width as markName(). It grows with the count because lpad() cuts longer
    // text: at a fixed 3 digits, mark 1000 would become "100" and collide with mark 100.
    const QString digits = QString::number(qMax(3, int(QString::number(marks).size())));
    // Cycle k gets cycle_id k + 1 and the days from 1 Jan + 10k to nine days later, so cycle 1 has
    // id 2 and runs 11-20 Jan. The series includes both ends and makes cycles + 1 rows. The marks
    // come last, as they refer to position, device, performer and cycle 1.
    return QStringLiteral(
               "insert into projects (project_id, name) overriding system value values (1, 'bench');"
               "insert into objects (object_id, project_id, object, appearence) overriding system value values (1, 1, 'o', 1);"
               "insert into subobjects (subobject_id, object_id, subobject, appearence) overriding system value values (1, 1, 's', 1);"
               "insert into positions (position_id, subobject_id, position, appearence) overriding system value values (1, 1, 'p', 1);"
               "insert into positions_attributes (position_id, averagediff, temperature_deep_min, temperature_deep_max)"
               " values (1, 2, 0.5, 2.5);"
               "insert into devices (device_id, name, serial) overriding system value values (1, 'Прибор', 'SN1');"
               "insert into performers (performer_id, fullname, name) overriding system value values (1, 'Иванов Иван', 'Иванов И.');"
               "insert into cycles (cycle_id, number, date_start, date_end, description) overriding system value"
               " select k + 1, k, date '2023-01-01' + 10 * k, date '2023-01-01' + 10 * k + 9, '' from generate_series(0, %1) k;")
               .arg(cycles) +
           QString(elementsSql)
               .replace(QStringLiteral("{digits}"), digits)
               .replace(QStringLiteral("{marks}"), QString::number(marks));
}

QString MeasureImportKindCase::markName(int number, int marks) const
{
    const int digits = qMax(3, int(QString::number(marks).size()));
    // Mark 7 of 50 ends in "007", mark 7 of 1000 in "0007".
    return namePrefix + QStringLiteral("%1").arg(number, digits, 10, QLatin1Char('0'));
}

QByteArray MeasureImportKindCase::file(int marks, int cycles) const
{
    QByteArray text = header.toUtf8();
    // One sample line sets the estimate; the 8 spare bytes leave room for the line break and for
    // letters that take two bytes in UTF-8.
    text.reserve(marks * cycles * (line(markName(1, marks), QDate(2023, 1, 1), 0).size() + 8));
    for (int k = 1; k <= cycles; ++k) {
        // The second day of cycle k: 12 Jan for k = 1, inside 11-20 Jan.
        const QDate day = QDate(2023, 1, 2).addDays(10 * k);
        // Passing m + k changes the values from mark to mark and also from cycle to cycle of one
        // mark.
        for (int m = 1; m <= marks; ++m)
            text += (line(markName(m, marks), day, m + k) + QLatin1Char('\n')).toUtf8();
    }
    return text;
}

const std::vector<MeasureImportKindCase>& measureImportKindCases()
{
    // The name prefix stands twice in each case, in the SQL and as namePrefix; the two must stay
    // equal, or the file would name marks that the position does not hold.
    static const std::vector<MeasureImportKindCase> cases = {
        {"VELKA_IMPORT_DM_MEASURE", "dm_meas",
         elementsOf(QStringLiteral("dm"), QStringLiteral("ДМ."), QStringLiteral("null"), QStringLiteral("meas"),
                    QStringLiteral("100")),
         QStringLiteral("Имя;Дата;Отметка;SN прибора\n"),
         [](const QString& name, const QDate& day, int i) {
             // Mark 1 in cycle 1 has i = 2 and gives "ДМ.001;12.01.23;100,002;SN1".
             return QStringLiteral("%1;%2;100,00%3;SN1").arg(name, shortDate(day)).arg(i % 10);
         },
         QStringLiteral("ДМ."), [] { return static_cast<MeasureImportDialog*>(new DMImportCmdDialog); }},
        {"VELKA_IMPORT_TS_MEASURE", "ts_meas",
         elementsOf(QStringLiteral("ts"), QStringLiteral("TS-"), QStringLiteral("'ts'"), QStringLiteral("t_vozd, meas"),
                    QStringLiteral("-5, '0.50:-1.00|1.00:-1.00|1.50:-1.00|2.00:-1.00|2.50:-1.00'")),
         QStringLiteral("Имя;Серийный номер;Дата замера;Время замера;Темп.возд") + depthHeader() + QLatin1Char('\n'),
         [](const QString& name, const QDate& day, int i) {
             QString text = QStringLiteral("%1;SN1;%2;07:05;-12,5").arg(name, longDate(day));
             // One reading for each column of depthHeader(): i = 2 gives -1.002 to -1.006. The
             // cycle 0 values of this case spell out the same depths by hand, so a change to
             // kDepths must be repeated there.
             for (int d = 0; d < int(std::size(kDepths)); ++d)
                 text += QStringLiteral(";-%1").arg(1.0 + 0.001 * ((i + d) % 50), 0, 'f', 3);
             return text;
         },
         QStringLiteral("TS-"), [] { return static_cast<MeasureImportDialog*>(new TSImportCmdDialog); }},
        {"VELKA_IMPORT_RP_MEASURE", "rp_meas",
         elementsOf(QStringLiteral("rp"), QStringLiteral("RP"), QStringLiteral("'rp_gl'"), QStringLiteral("meas, precis"),
                    QStringLiteral("100, 0.002")),
         QStringLiteral("Ведомость\nИмя;Дата;Отметка;Точность;SN прибора\n"),
         [](const QString& name, const QDate& day, int i) {
             // The four-digit padding keeps values apart: i = 2 gives 100,0002 and i = 20 gives
             // 100,0020, which unpadded would be 100,2 and 100,20.
             return QStringLiteral("%1;%2;100,%3 м;0.002;SN1").arg(name, longDate(day)).arg(i % 10000, 4, 10, QLatin1Char('0'));
         },
         QStringLiteral("RP"), [] { return static_cast<MeasureImportDialog*>(new RPImportCmdDialog); }},
        {"VELKA_IMPORT_TSS_MEASURE", "tss_meas",
         elementsOf(QStringLiteral("tss"), QStringLiteral("Т."), QStringLiteral("'tss_p'"), QStringLiteral("meas_density, meas_heigth"),
                    QStringLiteral("0.2, 0.3")),
         QStringLiteral("Имя;Дата;Плотность;Высота;SN прибора\n"),
         [](const QString& name, const QDate& day, int i) {
             // Adding 10 keeps both fractions at two digits: 0,10 to 0,49 and 0.10 to 0.99. One
             // line thus carries both a decimal comma and a decimal point.
             return QStringLiteral("%1;%2;0,%3;0.%4;SN1").arg(name, shortDate(day)).arg(i % 40 + 10).arg(i % 90 + 10);
         },
         QStringLiteral("Т."), [] { return static_cast<MeasureImportDialog*>(new TSSImportCmdDialog); }},
        {"VELKA_IMPORT_GGS_MEASURE", "ggs_meas",
         elementsOf(QStringLiteral("ggs"), QStringLiteral("ГГС."), QStringLiteral("'ggs'"), QStringLiteral("meas"),
                    QStringLiteral("-3")),
         QStringLiteral("Имя;Дата;Уровень ГВ;SN прибора\n"),
         [](const QString& name, const QDate& day, int i) {
             // Runs from -3,00 to -3,99.
             return QStringLiteral("%1;%2;-3,%3 м;SN1").arg(name, shortDate(day)).arg(i % 100, 2, 10, QLatin1Char('0'));
         },
         QStringLiteral("ГГС."), [] { return static_cast<MeasureImportDialog*>(new GGSImportCmdDialog); }},
        {"VELKA_IMPORT_TSG_MEASURE", "tsg_meas",
         elementsOf(QStringLiteral("tsg"), QStringLiteral("ТСГ."), QStringLiteral("'tsg'"), QStringLiteral("env_temp, exchanger_temp"),
                    QStringLiteral("-10, -3")),
         QStringLiteral("Имя;Дата;Температура воздуха;Температура конденсатора;SN прибора\n"),
         [](const QString& name, const QDate& day, int i) {
             // The different periods, 30 and 20, part the two temperatures from i = 20 on: i = 25
             // gives -25,5 and -5.5.
             return QStringLiteral("%1;%2;-%3,5;-%4.5;SN1").arg(name, shortDate(day)).arg(i % 30).arg(i % 20);
         },
         QStringLiteral("ТСГ."), [] { return static_cast<MeasureImportDialog*>(new TSGImportCmdDialog); }},
    };
    return cases;
}

QStringList measureImportCommands()
{
    // Matches the whole name, and \w+ also takes underscores within the kind. A command is listed
    // even if measureImportKindCases() has no case for it, so the two can be compared.
    static const QRegularExpression measureImport(QStringLiteral("^VELKA_IMPORT_\\w+_MEASURE$"));
    QStringList names;
    for (const CommandEntry& e : commandTable())
        if (measureImport.match(QLatin1String(e.name)).hasMatch())
            names << QLatin1String(e.name);
    return names;
}
