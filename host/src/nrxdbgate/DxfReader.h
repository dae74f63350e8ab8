#pragma once

// Reads DXF text into a database. Any damage (truncation, bad group codes or numbers, broken
// structure, references to missing blocks) gives false and a message; the caller then clears the
// database.

#include <QByteArray>
#include <string>

class NcDbDatabase;
class QIODevice;

class NcDbDxfReader {
public:
    static bool read(const QByteArray& bytes, NcDbDatabase& db, std::wstring& error);
    // Reads the device piece by piece, as a large file is best read.
    static bool read(QIODevice& device, NcDbDatabase& db, std::wstring& error);
};
