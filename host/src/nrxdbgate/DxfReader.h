#pragma once

// Reads DXF text into a database. Any damage (truncation, bad group codes or numbers, broken
// structure, references to missing blocks) gives false and a message; the caller then clears the
// database.

#include <QByteArray>
#include <string>

class NcDbDatabase;
class FileDigest;
class QIODevice;

class NcDbDxfReader {
public:
    static bool read(const QByteArray& bytes, NcDbDatabase& db, std::wstring& error);
    // Reads the device piece by piece, as a large file is best read; with a digest, every byte of
    // the device goes into it on the way, so that the file is read once.
    static bool read(QIODevice& device, NcDbDatabase& db, std::wstring& error, FileDigest* digest = nullptr);
};
