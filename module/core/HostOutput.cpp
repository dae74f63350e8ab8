#include "core/HostOutput.h"

#include "nrxhostgate/ncutprint.h"

#include <string>

void hostPrint(const QString& text)
{
    const std::wstring wide = text.toStdWString();
    ncutPrintf(L"%s", wide.c_str());
}
