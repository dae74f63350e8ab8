#include "core/HostOutput.h"

#include "core/LockWaitBound.h"

#include "nrxhostgate/ncutprint.h"

#include <string>

namespace {

// A report of many thousand lines goes to the host in pieces of about this
// many characters, each cut before a line break: the command line shows the
// same text, and no copy of the whole report is made on its way there (at
// 300,000 lines each such copy was tens of megabytes of fresh memory).
constexpr int kPiece = 16384;

void printPiece(const QString& text, int from, int size)
{
    std::wstring wide(size_t(size), L'\0');
    wide.resize(size_t(QStringView(text).mid(from, size).toWCharArray(&wide[0])));
    ncutPrintf(L"%s", wide.c_str());
}

} // namespace

void hostPrint(const QString& text)
{
    sql::lockwait::notePrinted(text);
    int from = 0;
    while (text.size() - from > kPiece) {
        // Cut before the last line break of the piece; a piece without one is cut whole.
        int cut = text.lastIndexOf(QLatin1Char('\n'), from + kPiece);
        if (cut <= from)
            cut = text.indexOf(QLatin1Char('\n'), from + kPiece);
        if (cut < 0)
            break;
        printPiece(text, from, cut - from);
        from = cut;
    }
    printPiece(text, from, text.size() - from);
}
