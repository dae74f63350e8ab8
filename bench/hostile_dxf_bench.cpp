// A part, not a command: hostile drawings no user makes, fed to the reader and writer to find a
// shape whose cost outgrows its size; OPEN of common drawings is timed through the host in
// dxf_reader_bench.
// Drawings made to cost the DXF reader and writer far more than their size: each shape is read and
// written again at several sizes, and the fitted complexity is shown (goal: O(N) for every shape;
// the plain drawing of lines beside them gives the pace of a megabyte of a common drawing). The shapes
// are those that cost the square of their size before: a multi-line text of many chunks, plain and
// with escapes, a group of many members, a draw order of many entities; and those that cost far more
// than their size: hatch edges of splines of a high degree, a table claiming more cells than its
// groups hold.
// A shape the reader refuses costs only its refusal.
// Run: scripts/bench hostile_dxf_bench

#include "NrxDbGate.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <string>

namespace {

QByteArray section(const char* name, const QByteArray& body)
{
    return QByteArray("  0\nSECTION\n  2\n") + name + "\n" + body + "  0\nENDSEC\n";
}

QByteArray drawing(const QByteArray& entities, const QByteArray& objects = {})
{
    return section("HEADER", "  9\n$ACADVER\n  1\nAC1024\n") + section("ENTITIES", entities)
           + (objects.isEmpty() ? QByteArray() : section("OBJECTS", objects)) + "  0\nEOF\n";
}

QByteArray hex(long long n) { return QByteArray::number(n, 16).toUpper(); }

QByteArray lines(int n)
{
    QByteArray text;
    for (int k = 0; k < n; ++k)
        text += "  0\nLINE\n  5\n" + hex(0x1000 + k) + "\n  8\n0\n 10\n0.0\n 20\n0.0\n 11\n1.0\n 21\n1.0\n";
    return text;
}

QByteArray plain(int n) { return drawing(lines(n)); }

QByteArray multiLineText(int chunks, const QByteArray& chunk)
{
    QByteArray text = "  0\nMTEXT\n  5\n30\n100\nAcDbEntity\n  8\n0\n100\nAcDbMText\n 10\n0.0\n 20\n0.0\n 40\n1.0\n";
    for (int k = 0; k < chunks; ++k)
        text += "  3\n" + chunk + "\n";
    return drawing(text + "  1\nend\n");
}

QByteArray chunksPlain(int n) { return multiLineText(n / 4, QByteArray(250, 'A')); }

QByteArray chunksEscaped(int n) { return multiLineText(n / 4, "\\U+0410" + QByteArray(243, 'A')); }

// The group dictionary naming one group of every line.
QByteArray group(int n)
{
    QByteArray members;
    for (int k = 0; k < n; ++k)
        members += "340\n" + hex(0x1000 + k) + "\n";
    return drawing(lines(n), "  0\nDICTIONARY\n  5\nC\n  3\nACAD_GROUP\n350\nD\n  0\nDICTIONARY\n  5\nD\n330\nC\n  3\nALL\n350\nE\n"
                             "  0\nGROUP\n  5\nE\n330\nD\n300\n\n 70\n0\n 71\n1\n" + members);
}

// Model space's lines drawn in the reverse order.
QByteArray drawOrder(int n)
{
    QByteArray entries;
    for (int k = 0; k < n; ++k)
        entries += "331\n" + hex(0x1000 + k) + "\n  5\n" + hex(0x100000 + n - k) + "\n";
    const QByteArray model = section("TABLES", "  0\nTABLE\n  2\nBLOCK_RECORD\n  5\n1\n 70\n1\n  0\nBLOCK_RECORD\n  5\n1F\n"
                                               "  2\n*Model_Space\n  0\nENDTAB\n");
    QByteArray text = drawing(lines(n), "  0\nSORTENTSTABLE\n  5\nAAA\n100\nAcDbSortentsTable\n330\n1F\n" + entries);
    return text.insert(text.indexOf("  0\nSECTION\n  2\nENTITIES"), model);
}

// Hatch edges of splines of degree 30, of a hundred spans each.
QByteArray splines(int n)
{
    constexpr int kDegree = 30, kSpans = 100, kControls = kDegree + kSpans;
    QByteArray edge = " 72\n4\n 94\n" + QByteArray::number(kDegree) + "\n 73\n0\n 74\n0\n 95\n"
                      + QByteArray::number(kControls + kDegree + 1) + "\n 96\n" + QByteArray::number(kControls) + "\n";
    for (int k = 0; k < kControls + kDegree + 1; ++k)
        edge += " 40\n" + QByteArray::number(std::clamp(k - kDegree, 0, kSpans)) + "\n";
    for (int k = 0; k < kControls; ++k)
        edge += " 10\n" + QByteArray::number(k) + "\n 20\n" + QByteArray::number(k % 7) + "\n";
    const int edges = std::max(1, n / 200);
    QByteArray loop = " 91\n1\n 92\n0\n 93\n" + QByteArray::number(edges) + "\n";
    for (int k = 0; k < edges; ++k)
        loop += edge;
    return drawing("  0\nHATCH\n  5\n30\n100\nAcDbEntity\n  8\n0\n100\nAcDbHatch\n 10\n0.0\n 20\n0.0\n 30\n0.0\n210\n0.0\n"
                   "220\n0.0\n230\n1.0\n  2\nSOLID\n 70\n1\n 71\n0\n" + loop + " 97\n0\n 75\n0\n 76\n1\n 98\n0\n");
}

// A table of as many rows as the file gives heights, of a thousand columns, without its cells.
QByteArray tableWithoutCells(int n)
{
    const int rows = std::max(1, n / 100);
    QByteArray text = "  0\nACAD_TABLE\n  5\n30\n  8\n0\n 10\n0.0\n 20\n0.0\n 91\n" + QByteArray::number(rows) + "\n 92\n1000\n";
    for (int k = 0; k < rows; ++k)
        text += "141\n1.0\n";
    for (int k = 0; k < 1000; ++k)
        text += "142\n1.0\n";
    return drawing(text);
}

// One iteration opens the drawing and saves it under another name, as OPEN and SAVEAS do.
void readAndWrite(benchmark::State& state, const std::function<QByteArray(int)>& shape)
{
    const QByteArray text = shape(int(state.range(0)));
    QTemporaryDir dir;
    const QString in = QDir(dir.path()).filePath(QStringLiteral("hostile.dxf"));
    const std::wstring out = QDir(dir.path()).filePath(QStringLiteral("saved.dxf")).toStdWString();
    QFile file(in);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size()) {
        state.SkipWithError("the drawing could not be written");
        return;
    }
    file.close();
    for (auto _ : state) {
        NcDbDatabase db(false, true);
        if (db.readDwgFile(in.toStdWString().c_str()) == Nc::eOk)
            db.saveAs(out.c_str());
    }
    state.SetBytesProcessed(state.iterations() * text.size());
    state.SetComplexityN(text.size());
}

#define HOSTILE(name, shape)                                                                           \
    void name(benchmark::State& state) { readAndWrite(state, shape); }                                 \
    BENCHMARK(name)->RangeMultiplier(2)->Range(20000, 160000)->Unit(benchmark::kMillisecond)->Complexity()

HOSTILE(BM_PlainLines, plain);
HOSTILE(BM_MultiLineTextChunks, chunksPlain);
HOSTILE(BM_MultiLineTextChunksWithEscapes, chunksEscaped);
HOSTILE(BM_GroupOfEveryLine, group);
HOSTILE(BM_DrawOrderOfEveryLine, drawOrder);
HOSTILE(BM_HatchOfHighDegreeSplines, splines);
HOSTILE(BM_TableWithoutItsCells, tableWithoutCells);

} // namespace
