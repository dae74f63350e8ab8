#pragma once

#include <QByteArray>
#include <QString>

class QIODevice;

// Whether a PNG, a JPEG or a BMP is whole, found by walking its structure before a
// decoder is asked: a decoder given a cut or false picture prints its own
// English complaint ("libpng error: Not enough image data", "Invalid JPEG
// file structure: missing SOS marker") on the program's output before it
// gives up, even while it reads only the header.
enum class PictureCheck
{
    // A PNG's chunks whole with their checksums, in order, up to the end
    // chunk; a JPEG's segments whole, a frame header and a scan before its
    // end marker, and the end marker. Nothing is inflated or decoded.
    Structure,
    // The structure, and a PNG's image data inflating to exactly the bytes the
    // header's size and pixel format take (stopped as soon as it gives more).
    Data,
};

// Reads the device from its current position; other formats than PNG, JPEG
// and BMP are not looked at. A BMP is checked for its headers, a pixel
// offset inside the file and, uncompressed, all the rows its header claims. Returns "" when the picture is whole, else what is
// wrong, in the user's words.
QString pictureDataFault(QIODevice* device, const QByteArray& format, PictureCheck check);
