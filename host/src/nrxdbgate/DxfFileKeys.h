#pragma once

// Where the reader leaves, in what a drawing keeps of its file (NcDbForeignDrawingData), what the
// writer gives back of records it writes anew.

#include <cstdint>
#include <iterator>
#include <limits>
#include <string>

namespace dxfkeys {

// recordPairs: the groups of the root dictionary and of the group dictionary as read.
constexpr std::int64_t kRootDictionary = -1;
constexpr std::int64_t kGroupDictionary = -2;
// ... and of the dictionary of a block's draw order, by the block's id.
inline std::int64_t sortentsDictionary(std::int64_t block) { return -3 - block; }

// recordHandles: the handles of a 2D polyline's vertices, by the entity's id and the vertex's place.
// (The end of an entity's vertices or attributes is in sequenceEnds, by the entity's id.)
inline std::string vertex(std::int64_t entity, std::size_t place)
{
    return "VERTEX " + std::to_string(entity) + ' ' + std::to_string(place);
}

// recordHandles: the handle the save gave a record kept as read in a space's block (see
// NcDbForeignDrawingData::spaceBlockRecords) whose own handle was taken by another, by the space's
// block id and the record's place there.
inline std::string spaceBlockRecord(std::int64_t space, std::size_t place)
{
    return "SPACE RECORD " + std::to_string(space) + ' ' + std::to_string(place);
}

// otherPairs of an entity the host interprets: the marker under which its layer (8) is kept as
// read when the record gives the group again, the groups given again after it.
constexpr const wchar_t* kLayerGivenAgain = L"LAYER GIVEN AGAIN";

// otherPairs of a block: the marker under which the extended data of its start (BLOCK) is kept,
// as read, in a version whose block records hold their own.
constexpr const wchar_t* kBlockStartData = L"BLOCK extended data";

// otherPairs of a polyline or a block reference: the marker under which the layer (8) and colour
// (62) of the end of its vertices or attributes (SEQEND) are kept where they were not the entity's.
constexpr const wchar_t* kSequenceEndLook = L"SEQEND";

// otherPairs of an entity read with an owner (330) in a file without a version: the marker under
// which it is kept as written, for an R12 writer that names no owners of its own (see RecordStyle).
constexpr const wchar_t* kOwnerWithoutVersion = L"owner without version";

// AutoCAD 2's versions ("AC2.10", "AC2.21", "AC2.22"), before R10's "AC1006": read as R12's form
// and written so again, named as read.
inline bool ofAutoCad2(const std::string& version)
{
    return version.size() == 6 && version.compare(0, 4, "AC2.") == 0;
}

// recordHandles: a group the file marked unnamed (flag 70 = 1, its name "*A1"...), by the group's id
// (handle 0, which is no record's).
inline std::string unnamedGroup(std::int64_t group)
{
    return "UNNAMED GROUP " + std::to_string(group);
}

// recordHandles: the codec the texts of a file before DXF 2007 were read in (the key, handle 0),
// none for UTF-8.
inline const std::string& textCodecPrefix()
{
    static const std::string prefix = "TEXT CODEC ";
    return prefix;
}

// recordHandles: the file's tables, blocks and entities had no handles (R12 allows a file without:
// "$HANDLING 0", no group 5); the key, handle 0, is there only then. Their objects are given
// handles in memory, and a save writes those records without them while nothing written needs to
// point at one.
inline const std::string& handlesLeftOut()
{
    static const std::string key = "HANDLES LEFT OUT";
    return key;
}

// groupsLeftOut: the groups the end of a block (ENDBLK) was read without, by the block's id (its
// start's are the block's own).
inline std::int64_t blockEnd(std::int64_t block) { return -1 - block; }
// codeTexts and recordStyles: a block's start (BLOCK), apart from its record (BLOCK_RECORD), by the
// block's id; its end by blockEnd().
inline std::int64_t blockStart(std::int64_t block) { return std::numeric_limits<std::int64_t>::min() + block; }

// codeTexts and recordStyles: the head of a table (TABLE) by its name, one of the tables the writer
// writes (0 for another); a class declaration (CLASS) and a header variable (from its group 9 on) by
// their place among those read.
inline std::int64_t tableHead(const std::string& name)
{
    static const char* const names[] = {"VPORT", "LTYPE", "LAYER", "STYLE", "VIEW", "UCS", "APPID", "DIMSTYLE", "BLOCK_RECORD"};
    for (std::size_t k = 0; k < std::size(names); ++k)
        if (name == names[k])
            return std::numeric_limits<std::int64_t>::min() / 2 + std::int64_t(k);
    return 0;
}
inline std::int64_t classDeclaration(std::size_t place)
{
    return std::numeric_limits<std::int64_t>::min() / 2 + 16 + std::int64_t(place);
}
inline std::int64_t headerVariable(std::size_t place)
{
    return std::numeric_limits<std::int64_t>::min() / 4 + std::int64_t(place);
}

// recordHandles: a file whose tables, blocks and entities had no subclass markers (group 100), as
// small libraries write one of a later version than R12, or an R12 file; the key, handle 0, is there
// only then. A save in a later version read writes those sections without them (the objects keep
// theirs), as does an R12 save the block records some libraries give an R12 file.
inline const std::string& markersLeftOut()
{
    static const std::string key = "SUBCLASS MARKERS LEFT OUT";
    return key;
}

// recordHandles: the dictionary of a block's draw order whose block record the file wrote without
// the reference to it (no "{ACAD_XDICTIONARY" group), by the block's id (the key, handle 0): the
// record is written without it again (readers find the dictionary by its owner).
inline std::string sortentsUnreferenced(std::int64_t block)
{
    return "SORTENTS UNREFERENCED " + std::to_string(block);
}

// recordHandles: a section the file did not have ("HEADER", "BLOCKS"; a file of entities alone
// reads as a whole); the key, handle 0, is there only then. A save leaves it out again while it
// would hold nothing the drawing needs to be read back (see Writer::header and Writer::blocks).
inline std::string sectionLeftOut(const char* name)
{
    return std::string("SECTION LEFT OUT ") + name;
}

} // namespace dxfkeys
