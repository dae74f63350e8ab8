// The DXF reader's pace on a large drawing: a position drawing of 100,000 marks as the module leaves
// it (a block with two attributes, six dynamic properties and its row's version at each mark), saved
// by the host, then read from the file as OPEN reads it (the file's digest included). The anchor is
// the least any reader of the file does: read its bytes as the reader reads them and split them into
// lines with memchr. Each is timed the same number of times and the median is reported, with MB/s
// and the reader's ratio to the anchor. The first read of the run, into memory the process has never
// used, is shown beside: it is what the user meets on opening the drawing in a freshly started host.
// The benchmark runs with the host's memory settings (hostui/HostMemorySteps.h). Closing the drawing
// is timed apart.
// Run: scripts/bench dxf_reader_bench [MARKS]
// With VELKA_BENCH_DRAWING=FILE the drawing is saved to FILE and kept, or read from it when it is
// there already (to profile the reader alone).

#include "common/MarkDrawing.h"
#include "core/RowVersion.h"
#include "NrxDbGate.h"
#include "hostui/HostMemorySteps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// The position drawing as the module leaves it: the drawing benchmark's blocks, each with the
// version of the row it was drawn from.
std::unique_ptr<NcDbDatabase> buildDrawing(int marks)
{
    auto db = markdrawing::buildDrawing(marks);
    NcDbBlockTableRecord* ms = nullptr;
    ncdbOpenNcDbObject(ms, db->modelSpaceId(), NcDb::kForRead);
    NcDbBlockTableRecordIterator* it = nullptr;
    ms->newIterator(it);
    qint64 version = 1000;
    for (; !it->done(); it->step()) {
        NcDbEntity* e = nullptr;
        if (it->getEntity(e, NcDb::kForWrite) != Nc::eOk)
            continue;
        if (NcDbBlockReference::cast(e))
            setBlockRowVersion(e, ++version);
        e->close();
    }
    delete it;
    ms->close();
    return db;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double timeMs(const std::function<void()>& f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv)
{
    useLargeMemorySteps(argv);
    const int marks = argc > 1 ? std::atoi(argv[1]) : 100000;
    QTemporaryDir dir;
    const QString kept = qEnvironmentVariable("VELKA_BENCH_DRAWING");
    const QString path = kept.isEmpty() ? QDir(dir.path()).filePath(QStringLiteral("positionID1.dwg")) : kept;
    if (!QFile::exists(path) && buildDrawing(marks)->saveAs(path.toStdWString().c_str()) != Nc::eOk) {
        std::fprintf(stderr, "the drawing could not be saved\n");
        return 1;
    }
    const double mb = double(QFileInfo(path).size()) / 1e6;
    constexpr int kCalls = 5;
    std::vector<double> reader, split, closing;
    std::size_t lines = 0;
    for (int call = 0; call < kCalls; ++call) {
        // Alternating, so that both see the same state of the machine and of the file's pages.
        split.push_back(timeMs([&] {
            // As the reader reads: unbuffered, a megabyte at a time.
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
                std::exit(1);
            QByteArray piece(1 << 20, Qt::Uninitialized);
            lines = 0;
            qint64 got = 0;
            while ((got = f.read(piece.data(), piece.size())) > 0) {
                const char* p = piece.constData();
                const char* end = p + got;
                while (const void* nl = std::memchr(p, '\n', std::size_t(end - p))) {
                    p = static_cast<const char*>(nl) + 1;
                    ++lines;
                }
            }
        }));
        // The drawing is closed after the clock stops: closing is not reading.
        auto side = std::make_unique<NcDbDatabase>(false, true);
        reader.push_back(timeMs([&] {
            if (side->readDwgFile(path.toStdWString().c_str()) != Nc::eOk) {
                std::fprintf(stderr, "the drawing could not be read: %ls\n", side->lastFileError().c_str());
                std::exit(1);
            }
        }));
        closing.push_back(timeMs([&] { side.reset(); }));
    }
    const double readerMs = median(reader), splitMs = median(split);
    std::printf("drawing of %d marks: %.1f MB, %zu lines; median of %d calls each\n", marks, mb, lines, kCalls);
    std::printf("memchr line split  %8.1f ms  %7.1f MB/s\n", splitMs, mb / splitMs * 1000);
    std::printf("DXF reader (OPEN)  %8.1f ms  %7.1f MB/s   goal >= 300 MB/s\n", readerMs, mb / readerMs * 1000);
    std::printf("reader / memchr split: %.1f x\n", readerMs / splitMs);
    std::printf("first read in the process %8.1f ms  %7.1f MB/s\n", reader.front(), mb / reader.front() * 1000);
    std::printf("closing the drawing read  %8.1f ms (not counted above)\n", median(closing));
    return 0;
}
