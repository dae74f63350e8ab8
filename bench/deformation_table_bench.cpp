// The command a user runs for this table (VELKA_REPORTS, "Табл.верт.перемещений")
// is the deformation report's, timed through the real host beside its floor
// by deformation_report_bench. This one times what that does not: the marks
// table's own writing, layout and saving at each of its sizes, with no server
// and no other table, against python-docx (Debian: python3-docx) writing the
// same table into the same template in the same run. N marks in 20 positions, 20 cycles
// (42 columns), elevations held in memory so that neither side waits for a
// server. Each side is called several times at each N, timed alike in
// processor seconds from opening the template to the saved file (a busy
// machine stretches wall-clock time unevenly), and the medians compared:
//   goal: the engine within 0.3x python-docx, and its time per mark flat from
//   1,000 to 10,000 marks.
// Prints, per N, both sides' least / median / most, the ratio of the medians,
// the time per mark and both files'
// sizes (the report of 2,000 marks x 20 cycles is the one a user receives of
// that size); then the growth of each side's time per mark from each size to
// the next. The rows python-docx writes are read back from the engine's
// document, untimed. With VELKA_BENCH_OUTPUT set to a folder the engine's
// document of each size is kept there. Run by hand:
//   scripts/bench deformation_table_bench [--engine-only] [MARKS...]
#include "app/ReportEnvironmentSetup.h"
#include "common/ProcStatus.h"
#include "core/ProjectContext.h"
#include "docx/DocxTable.h"
#include "docx/DocxTemplate.h"
#include "docx/DocxXml.h"
#include "reports/DeformationExportTemplateClass.h"
#include "reports/ReportDocumentExport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

constexpr int Cycles = 20;
constexpr int Positions = 20;
const char* Python = "/usr/bin/python3";

// "least/median/most" of the calls.
QByteArray spread(QVector<double> values)
{
    std::sort(values.begin(), values.end());
    if (values.isEmpty())
        return "-";
    return QStringLiteral("%1/%2/%3")
        .arg(values.first(), 0, 'f', 3)
        .arg(values.at(values.size() / 2), 0, 'f', 3)
        .arg(values.last(), 0, 'f', 3)
        .toLatin1();
}

double median(QVector<double> values)
{
    std::sort(values.begin(), values.end());
    const int n = values.size();
    return n == 0 ? 0 : (n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2);
}

std::unique_ptr<DeformationExportTemplateClass> makeReport(int marks)
{
    auto report = std::make_unique<DeformationExportTemplateClass>();
    report->selectTemplate(0);
    for (int c = 1; c <= Cycles; ++c) {
        report->cycleIds << c;
        report->cycleTexts.insert(c, {QString::number(c), QStringLiteral("01.%1.20%2").arg(1 + c % 12, 2, 10, QLatin1Char('0')).arg(20 + c / 12),
                                      QString(), QString()});
    }
    report->colorScale.loadPreset(LevelMapPreset::Deformation);
    for (int e = 1; e <= marks; ++e) {
        ElementPoint point;
        point.element_id = e;
        point.name = QStringLiteral("ДМ.%1").arg(e);
        point.group = QStringLiteral("Позиция %1").arg(1 + (e - 1) * Positions / marks);
        report->dmElements << point;
    }
    return report;
}

// Elevations about 100 m that settle a little from cycle to cycle, a mark in
// fifty missing one cycle.
QVector<QVector<DecimalValue>> elevations(int marks)
{
    QVector<QVector<DecimalValue>> all(marks + 1, QVector<DecimalValue>(Cycles));
    for (int e = 1; e <= marks; ++e) {
        for (int c = 1; c <= Cycles; ++c) {
            if (e % 50 == 0 && c == 7)
                continue;
            const double elevation = 100 + ((e * 7 + c * 13) % 100) / 10000.0 - c * 0.0011 * (e % 5);
            all[e][c - 1] = DecimalValue::of(QString::number(elevation, 'f', 4).toDouble());
        }
    }
    return all;
}

// The engine: the template opened, the marks' table filled and laid out as
// the report's export does it, saved.
double engineCall(const DeformationExportTemplateClass& prototype, const QVector<QVector<DecimalValue>>& values,
                  const QString& path)
{
    DeformationExportTemplateClass report;
    report.selectTemplate(0);
    report.cycleIds = prototype.cycleIds;
    report.cycleTexts = prototype.cycleTexts;
    report.colorScale = prototype.colorScale;
    report.dmElements = prototype.dmElements;
    const auto readings = [&](const ElementPoint& e, QVector<DecimalValue>& out) { out = values.at(e.element_id); };
    const double start = processCpuSeconds();
    DocxTemplate document;
    document.open(report.m_docx_path);
    ReportDocumentExport::fillTaggedTables(report, document,
                                           {{report.m_key_dm_table, [&](DocxTable& table) {
                                                 report.writeHeader(table);
                                                 report.writeDeformationRows(table, readings);
                                             }}});
    document.save(path);
    document.close();
    return processCpuSeconds() - start;
}

QString cellText(const QDomElement& cell)
{
    QString text;
    for (const QDomElement& t : DocxXml::descendants(cell, QStringLiteral("w:t")))
        text += t.text();
    return text;
}

// The body rows of the engine's marks table, in the form the python side reads.
bool writeRows(const QString& docx, const QString& rowsPath)
{
    QuaZip zip(docx);
    if (!zip.open(QuaZip::mdUnzip) || !zip.setCurrentFile(QStringLiteral("word/document.xml")))
        return false;
    QuaZipFile part(&zip);
    if (!part.open(QIODevice::ReadOnly))
        return false;
    QDomDocument document;
    if (!document.setContent(part.readAll()))
        return false;
    const QList<QDomElement> tables = DocxXml::descendants(document.documentElement(), QStringLiteral("w:tbl"));
    if (tables.size() < 2)
        return false;
    QFile out(rowsPath);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    QTextStream stream(&out);
    stream.setCodec("UTF-8");
    const QList<QDomElement> rows = DocxXml::descendants(tables.at(1), QStringLiteral("w:tr"));
    for (int r = 4; r < rows.size(); ++r) {
        const QList<QDomElement> cells = DocxXml::descendants(rows.at(r), QStringLiteral("w:tc"));
        if (cells.size() == 1) {
            stream << "G\t" << cellText(cells.first()) << '\n';
            continue;
        }
        stream << 'R';
        for (const QDomElement& cell : cells) {
            const QString fill = DocxXml::firstDescendant(cell, QStringLiteral("w:shd")).attribute(QStringLiteral("w:fill"));
            stream << '\t' << cellText(cell) << '|' << fill;
        }
        stream << '\n';
    }
    return true;
}

QVector<double> pythonCalls(const QString& templatePath, const QString& rowsPath, const QString& output, int calls)
{
    QProcess python;
    python.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    python.start(QString::fromLatin1(Python), {QStringLiteral(VELKA_SOURCE_DIR "/bench/deformation_table_python_docx.py"),
                                               templatePath, rowsPath, output, QString::number(calls)});
    python.waitForFinished(-1);
    QVector<double> seconds;
    for (const QByteArray& line : python.readAllStandardOutput().split('\n')) {
        if (!line.trimmed().isEmpty())
            seconds << line.toDouble();
    }
    return seconds;
}

const char* const ResultPrefix = "result:";

// One size: the engine's calls, then python-docx's; prints the line of figures after ResultPrefix.
int runOne(int marks, bool engineOnly)
{
    ProjectContext& ctx = projectContext();
    ctx.TemplateDir = QStringLiteral(VELKA_MODULE_DIR "/templates");
    installReportEnvironment();
    QTemporaryDir work;
    const int calls = marks <= 2000 ? 5 : 3;
    const std::unique_ptr<DeformationExportTemplateClass> report = makeReport(marks);
    const QVector<QVector<DecimalValue>> values = elevations(marks);
    const QString ours = work.filePath(QStringLiteral("engine.docx"));
    QVector<double> engine;
    for (int i = 0; i < calls; ++i)
        engine << engineCall(*report, values, ours);
    const double e = median(engine);
    const QString keep = qEnvironmentVariable("VELKA_BENCH_OUTPUT");
    if (!keep.isEmpty()) {
        const QString target = QDir(keep).filePath(QStringLiteral("deformation-table-%1.docx").arg(marks));
        QFile::remove(target);
        QFile::copy(ours, target);
    }
    if (engineOnly) {
        std::printf("%s%6d %6d %19s %19s %7s %9.3f %9s %9.1f %9s\n", ResultPrefix, marks, calls,
                    spread(engine).constData(), "-", "-", e * 1000 / marks, "-", QFileInfo(ours).size() / 1024.0, "-");
        return 0;
    }
    const QString rows = work.filePath(QStringLiteral("rows.tsv"));
    const QString theirs = work.filePath(QStringLiteral("python.docx"));
    if (!writeRows(ours, rows)) {
        std::fprintf(stderr, "the engine's document of %d marks cannot be read back\n", marks);
        return 1;
    }
    const QVector<double> python = pythonCalls(report->m_docx_path, rows, theirs, calls);
    if (python.size() != calls) {
        std::fprintf(stderr, "python-docx did not write the table of %d marks\n", marks);
        return 1;
    }
    const double p = median(python);
    std::printf("%s%6d %6d %19s %19s %7.2f %9.3f %9.3f %9.1f %9.1f\n", ResultPrefix, marks, calls,
                spread(engine).constData(), spread(python).constData(), e / p, e * 1000 / marks, p * 1000 / marks,
                QFileInfo(ours).size() / 1024.0, QFileInfo(theirs).size() / 1024.0);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "default.debug=false");
    QApplication app(argc, argv);
    if (QProcess::execute(QString::fromLatin1(Python), {QStringLiteral("-c"), QStringLiteral("import docx")}) != 0) {
        std::fprintf(stderr, "python-docx is not installed (Debian: python3-docx; scripts/bench installs it)\n");
        return 1;
    }
    // --engine-only: the engine's calls alone, for a profiler.
    bool engineOnly = false;
    int one = 0;
    QList<int> sizes;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--engine-only")
            engineOnly = true;
        else if (arg == "--one" && i + 1 < argc)
            one = QByteArray(argv[++i]).toInt();
        else
            sizes << arg.toInt();
    }
    if (one > 0)
        return runOne(one, engineOnly);
    if (sizes.isEmpty())
        sizes = {1000, 2000, 4000, 10000};
    // Each size in a process of its own, so that none runs on the heap the
    // others left; the report's progress lines stay in the child's output.
    QStringList lines;
    for (int marks : sizes) {
        QProcess child;
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.setReadChannel(QProcess::StandardOutput);
        QStringList arguments = {QStringLiteral("--one"), QString::number(marks)};
        if (engineOnly)
            arguments << QStringLiteral("--engine-only");
        child.start(QCoreApplication::applicationFilePath(), arguments);
        child.waitForFinished(-1);
        std::fprintf(stderr, "%s", child.readAllStandardError().constData());
        bool found = false;
        for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
            if (line.startsWith(ResultPrefix)) {
                lines << QString::fromUtf8(line.mid(int(strlen(ResultPrefix))));
                found = true;
            }
        }
        if (!found || child.exitCode() != 0)
            return 1;
        std::printf("\ngoal: engine <= 0.3x python-docx, ms/mark flat from 1,000 to 10,000 marks (%d cycles; "
                    "processor time, least/median/most of the calls, ratio of the medians)\n",
                    Cycles);
        std::printf("%6s %6s %19s %19s %7s %9s %9s %9s %9s\n", "marks", "calls", "engine_s", "python_s", "ratio",
                    "ms/mark", "py_ms/mk", "file_KB", "py_KB");
        for (const QString& l : qAsConst(lines))
            std::printf("%s\n", qPrintable(l));
        std::fflush(stdout);
    }
    // The time per mark of each side, the sixth and seventh figures of a line ("-" for a side not run).
    const auto perMark = [](const QString& line, int field) {
        return line.split(QLatin1Char(' '), Qt::SkipEmptyParts).value(field).toDouble();
    };
    for (int i = 1; i < lines.size(); ++i) {
        const auto growth = [&](int field) {
            const double before = perMark(lines.at(i - 1), field);
            return before > 0 ? perMark(lines.at(i), field) / before : 0.0;
        };
        std::printf("growth of the time per mark %d -> %d marks: engine %.2f, python-docx %.2f (flat is 1)\n",
                    sizes.at(i - 1), sizes.at(i), growth(5), growth(6));
    }
    std::fflush(stdout);
    return 0;
}
