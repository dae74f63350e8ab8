#pragma once

// Writes a drawing as DXF text (AutoCAD 2007 dialect: UTF-8, handles, subclass markers), so that
// other CAD programs open it; one read from a file of another version in that version (an R12 one,
// or one without a version of R12's records alone, as R12 while it holds nothing R12 has no form
// for). Dynamic-block data and multi-line attribute details travel as extended data of the
// application "CADHOST_DYN".

#include "NcDbDatabase.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <string>

class FileDigest;

namespace NcDbDxfWriter {

QByteArray write(const NcDbDatabase& db);
// Writes to a temporary file beside the target and renames it into place: a failed save leaves the
// previous file untouched. `digest` takes the bytes as they go to the file. Once the drawing is
// written, and before anything goes to the target, `mayReplace` (when given) may still refuse the
// save; the file is then left as it was and `error` is empty. `whileWriting` (when given) is then
// called with the drawing's size and its pieces (see NcDbDatabase::saveAs), on this thread while
// another writes the file; what the file took is known once it returns.
bool writeFile(const NcDbDatabase& db, const QString& path, std::wstring& error, FileDigest* digest = nullptr,
               const std::function<bool()>& mayReplace = nullptr,
               const NcDbDatabase::WhileSaving& whileWriting = nullptr);

inline const wchar_t* appName() { return L"CADHOST_DYN"; }

} // namespace NcDbDxfWriter
