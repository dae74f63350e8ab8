// Not a command's benchmark: the tool that writes the block drawings the module ships, kept with
// the benchmarks for their shared build.
// Writes the element block drawings (blocks/<code>.dwg) and the position
// drawing template (Default.dwt) into a folder, as tests/support/ElementBlockDrawings
// describes them: the tool that made resources/blocks and resources/Default.dwt.
// Run: scripts/bench write_element_resources resources

#include "support/ElementBlockDrawings.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: write_element_resources FOLDER\n");
        return 2;
    }
    QString error;
    if (!writeElementResources(QString::fromLocal8Bit(argv[1]), error)) {
        std::fprintf(stderr, "write_element_resources: %s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
