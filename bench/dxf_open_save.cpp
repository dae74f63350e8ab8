// Opens drawings and saves them again, as OPEN and SAVEAS do, to compare what two builds of the
// host make of the same files: a change to the reader or the writer that must not change what is
// read or written leaves the folders of both builds alike, byte for byte.
// Run: dxf_open_save OUTPUT_FOLDER FILE...   (or a list of files, one a line, on the standard input
// when no FILE is given). For the n-th file (from 0) the folder gets n.dxf (saved to a file), and
// n.kept.dxf (saved while the bytes are handed on a piece at a time, as the store takes them, and
// gathered: a drawing whose bytes handed on differ from its file counts as not saved), or n.refused
// holding why the file could not be opened. A list of the files read, in their order, goes to the
// folder's "inputs". Exits with 1 when a drawing read could not be saved.

#include "NrxDbGate.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTextStream>

#include <cstdio>
#include <string>
#include <vector>

namespace {

bool writeWhole(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: dxf_open_save OUTPUT_FOLDER [FILE...]\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(out.path());
    std::vector<QString> inputs;
    for (int i = 2; i < argc; ++i)
        inputs.push_back(QString::fromLocal8Bit(argv[i]));
    if (argc == 2) {
        QTextStream in(stdin);
        for (QString line = in.readLine(); !line.isNull(); line = in.readLine())
            if (!line.isEmpty())
                inputs.push_back(line);
    }
    QByteArray list;
    int failures = 0, refused = 0;
    for (std::size_t n = 0; n < inputs.size(); ++n) {
        list += inputs[n].toUtf8() + '\n';
        const QString base = out.filePath(QString::number(n));
        NcDbDatabase db(false, true);
        if (db.readDwgFile(inputs[n].toStdWString().c_str()) != Nc::eOk) {
            ++refused;
            writeWhole(base + QStringLiteral(".refused"), QString::fromStdWString(db.lastFileError()).toUtf8());
            continue;
        }
        QByteArray gathered;
        const QString kept = base + QStringLiteral(".kept.dxf");
        if (db.saveAs((base + QStringLiteral(".dxf")).toStdWString().c_str()) != Nc::eOk
            || db.saveAs(kept.toStdWString().c_str(), gathered) != Nc::eOk) {
            std::fprintf(stderr, "%s: not saved: %ls\n", qPrintable(inputs[n]), db.lastFileError().c_str());
            ++failures;
        } else if (QFile file(kept); !file.open(QIODevice::ReadOnly) || file.readAll() != gathered) {
            std::fprintf(stderr, "%s: the bytes handed on are not the file's\n", qPrintable(inputs[n]));
            ++failures;
        }
    }
    writeWhole(out.filePath(QStringLiteral("inputs")), list);
    std::printf("%zu files: %zu saved, %d refused, %d not saved\n", inputs.size(), inputs.size() - std::size_t(refused + failures),
                refused, failures);
    return failures ? 1 : 0;
}
