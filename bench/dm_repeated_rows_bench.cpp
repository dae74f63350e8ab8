// A DM measurement file of 300,000 lines (about 9 MB) that repeats one mark's
// line in one cycle, imported through the real host in script mode as a user
// runs it: the file opened, the performer given to every row, "Импорт" and
// the one overwrite question answered "Да". Each round times a host run with
// the import and one with the same set-up lines alone (the project loaded, the
// dialog opened and closed); the import's time is the difference, min /
// median / max over the rounds. The peak is the maximum resident size of the
// run with the import. Wall seconds and peaks are those /usr/bin/time reports.
// Goal: the whole run, host start included, ends within 10 s, asking one
// question; the import writes one measurement.
// Run by hand on a throw-away cluster, which scripts/bench starts:
//   scripts/bench dm_repeated_rows_bench [LINES] [ROUNDS]
// With VELKA_BENCH_PERF set to a file, the first host run with the import is
// recorded there by perf (call graphs), for a look at where the time goes.
#include "support/HostProgramRun.h"
#include "support/HostProject.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kHostTimeoutMs = 10 * 60 * 1000;
constexpr double kGoalSeconds = 10;

struct Footprint
{
    bool ok = false;
    double seconds = 0;
    long peakKb = 0;
    QString out;
};

Footprint measureHost(const QString& folder, const QStringList& lines, bool profiled)
{
    const QString figures = QDir(folder).filePath(QStringLiteral("time.txt"));
    QFile::remove(figures);
    QStringList launcher{QStringLiteral("/usr/bin/time"), QStringLiteral("-f"), QStringLiteral("%e %M"),
                         QStringLiteral("-o"), figures};
    const QString perf = qEnvironmentVariable("VELKA_BENCH_PERF");
    if (profiled && !perf.isEmpty())
        launcher = QStringList{QStringLiteral("perf"), QStringLiteral("record"), QStringLiteral("-F"), QStringLiteral("250"),
                               QStringLiteral("--call-graph"), QStringLiteral("dwarf,32768"), QStringLiteral("-o"), perf,
                               QStringLiteral("--")} +
                   launcher;
    const std::unique_ptr<QProcess> process = startHostScript(folder, lines, {}, launcher);
    Footprint f;
    if (!process)
        return f;
    const HostRun run = finishHostRun(*process, kHostTimeoutMs);
    f.out = run.out;
    QFile file(figures);
    if (run.exitCode != 0 || !file.open(QIODevice::ReadOnly))
        return f;
    const QList<QByteArray> words = file.readAll().trimmed().split('\n').last().split(' ');
    f.seconds = words.value(0).toDouble();
    f.peakKb = words.value(1).toLong();
    f.ok = words.size() == 2;
    return f;
}

QString spread(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return QStringLiteral("%1 / %2 / %3")
        .arg(values.front(), 0, 'f', 2)
        .arg(values[values.size() / 2], 0, 'f', 2)
        .arg(values.back(), 0, 'f', 2);
}

int run(int lines, int rounds)
{
    if (!TestDatabase::available()) {
        std::fprintf(stderr, "no test PostgreSQL cluster (VELKA_TEST_PG* variables)\n");
        return 2;
    }
    TestDatabase db;
    db.exec("insert into projects (project_id, name) overriding system value values (1, 'bench');"
            "insert into objects (object_id, project_id, object, appearence) overriding system value values (1, 1, 'o', 1);"
            "insert into subobjects (subobject_id, object_id, subobject, appearence) overriding system value"
            " values (1, 1, 's', 1);"
            "insert into positions (position_id, subobject_id, position, appearence) overriding system value"
            " values (1, 1, 'p', 1);"
            "insert into positions_attributes (position_id, averagediff) values (1, 2);"
            "insert into performers (performer_id, fullname, name, post) overriding system value"
            " values (1, 'Иванов Иван', 'Иванов И.', '');"
            "insert into dm_elements (element_id, type_id, element_name, state_id, position_id) overriding system value"
            " values (21, 'dm', 'DM-001', 'exist', 1);"
            "insert into devices (device_id, name, serial) overriding system value values (1, 'Нивелир', '1234');"
            "insert into cycles (cycle_id, number, date_start, date_end, description) overriding system value values"
            " (2, 2, '2024-03-01', '2024-03-31', '');");
    QTemporaryDir dir;
    const QString project = writeHostProject(db, dir.path(), 1);
    const QString csv = dir.filePath(QStringLiteral("dm.csv"));
    {
        QByteArray text = QStringLiteral("Имя;Дата;Отметка;SN прибора\n").toUtf8();
        for (int i = 0; i < lines; ++i)
            text += "DM-001;15.03.24;100," + QByteArray::number(100000 + i % 900000).right(5) + ";1234\n";
        QFile f(csv);
        if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
            return 2;
        std::printf("%d lines, %.1f MB\n", lines, text.size() / 1e6);
    }
    const QStringList setUp{"VELKA_LOADPROJECT", "@file " + project, "VELKA_IMPORT_DM_MEASURE"};
    const QStringList alone = setUp + QStringList{"@dialog click CloseBtn"};
    const QStringList import =
        setUp + QStringList{"@dialog click OpenFileBtn", "@file " + csv,
                            QStringLiteral("@dialog choose OperatorCombo Иванов Иван - Иванов И."),
                            "@dialog click BTNOperatorToAll", "@dialog click ImportBtn", "@dialog? click Да",
                            "@dialog? click Да", "@dialog click CloseBtn"};

    std::vector<double> whole, differences, peaks;
    for (int round = 0; round < rounds; ++round) {
        db.exec("delete from dm_meas");
        const Footprint base = measureHost(dir.path(), alone, false);
        const Footprint with = measureHost(dir.path(), import, round == 0);
        const int questions = with.out.count(QStringLiteral("измерения для заданного цикла"));
        const bool closed = with.out.contains(
            QStringLiteral("В базе данных создано (обновлено) измерений - %1 ").arg(lines));
        const QStringList stored = db.rows("select element_id, cycle_id from dm_meas");
        if (!base.ok || !with.ok || questions != 1 || !closed || stored != QStringList{"21|2"}) {
            std::fprintf(stderr, "round %d failed: %d questions, closing line %s, rows %s\n%s\n", round + 1, questions,
                         closed ? "seen" : "missing", qPrintable(stored.join(QLatin1Char(','))),
                         qPrintable(with.out.right(3000)));
            return 1;
        }
        whole.push_back(with.seconds);
        differences.push_back(with.seconds - base.seconds);
        peaks.push_back(with.peakKb / 1024.0);
        std::printf("round %d: host with the import %.2f s, without %.2f s, peak %.0f MB\n", round + 1, with.seconds,
                    base.seconds, with.peakKb / 1024.0);
    }
    std::printf("whole run s (min / median / max): %s (goal under %.0f s)\n", qPrintable(spread(whole)), kGoalSeconds);
    std::printf("import alone s: %s\n", qPrintable(spread(differences)));
    std::printf("peak MB: %s\n", qPrintable(spread(peaks)));
    const double median = [&] {
        std::vector<double> v = whole;
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    }();
    return median < kGoalSeconds ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int lines = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 300000;
    const int rounds = argc > 2 ? std::max(1, QByteArray(argv[2]).toInt()) : 3;
    return run(lines, rounds);
}
