#pragma once

// Status values, open modes and other constants of the drawing database.

#include <cstdint>

namespace Nc {

// Every drawing-database call answers eOk (0) on success. No status equals 3 or 5:
// callers give those values a meaning of their own and pass ours through.
enum ErrorStatus : int {
    eOk = 0,
    eNotImplementedYet = 10,
    eNotApplicable = 11,
    eInvalidInput = 12,
    eNullObjectId = 13,
    eNullObjectPointer = 14,
    eUnknownHandle = 15,
    eWasErased = 16,
    eNotThatKindOfClass = 17,
    eOnLockedLayer = 18,
    eWasOpenForRead = 19,
    eWasOpenForWrite = 20,
    eNotOpenForWrite = 21,
    eWasNotOpen = 22,
    eAlreadyInDb = 23,
    eNotInDatabase = 24,
    eNoDatabase = 25,
    eKeyNotFound = 26,   // also: a missing custom summary property
    eDuplicateKey = 27,
    eDuplicateRecordName = 28,
    eInvalidSymbolTableName = 29,
    eInvalidIndex = 30,
    eOutOfRange = 31,
    eInvalidDxfCode = 32,
    eFileNotFound = 33,
    eFileAccessErr = 34,
    eBadDwgFile = 35,
    eFileWriteError = 36,
    eNotInApplicationContext = 37,
    eNoDocument = 38,
    eDegenerateGeometry = 39,
    eInvalidColorIndex = 40,
    eReadOnly = 41,
    eNotAllowedValue = 42,
};

} // namespace Nc

namespace NcDb {

enum OpenMode { kForRead = 0, kForWrite = 1, kForNotify = 2 };

enum DuplicateRecordCloning {
    kDrcNotApplicable = 0,
    kDrcIgnore = 1,    // keep the existing record
    kDrcReplace = 2,   // the cloned record replaces the existing one
    kDrcMangleName = 3,
};

// Share modes accepted by NcDbDatabase::readDwgFile (files are read whole, so they only document intent).
enum { kForReadAndReadShare = 1, kForReadAndWriteNoShare = 2, kForReadAndAllShare = 3, kTryForReadShare = 4 };

enum TextHorzMode { kTextLeft = 0, kTextCenter = 1, kTextRight = 2, kTextAlign = 3, kTextMid = 4, kTextFit = 5 };
enum TextVertMode { kTextBase = 0, kTextBottom = 1, kTextVertMid = 2, kTextTop = 3 };

enum SegType { kLine = 0, kArc = 1, kCoincident = 2, kPoint = 3, kEmpty = 4 };

enum { kColorByBlock = 0, kColorByLayer = 256 };

// Types of dynamic-block property values, as group codes.
enum DynPropertyType : short { kDynText = 1, kDynReal = 40, kDynInt16 = 70, kDynInt32 = 90 };

} // namespace NcDb
