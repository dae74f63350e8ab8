// The main of the benchmarks that need no set-up of their own: an offscreen
// QApplication around the registered benchmarks. A benchmark with its own main
// keeps it (the linker takes this one only where none is defined). It runs
// with the host's memory settings, as the module runs inside the host.
#include "hostui/HostMemorySteps.h"

#include <QApplication>
#include <benchmark/benchmark.h>

int main(int argc, char** argv)
{
    useLargeMemorySteps(argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
