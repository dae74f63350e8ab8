#pragma once

// What a SORTENTSTABLE's entries mean: each entity listed (331) is drawn by the sort handle after it
// (5), every other entity of the block by its own handle, lower ones first, the handles compared
// unsigned. A file lists most often only the entities brought to the front or sent to the back; an
// entry of no entity (331 0) orders nothing.

#include "NcDbForeign.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace dxfdraworder {

struct Entry {
    std::uint64_t entity = 0;   // its handle in the file; 0 for an entry of no entity
    std::uint64_t sort = 0;     // the handle it is drawn by
};

// The entries of the groups of a table as read (331, each with the 5 after it, if any); nullopt
// when a handle is no hexadecimal number.
std::optional<std::vector<Entry>> entriesOf(const std::vector<NcDbForeignPair>& pairs);

// The places in `entities` (the block's, by their handles in the file, in the block's order) in
// the order they are drawn; entities of equal sort handles keep the block's order.
std::vector<std::size_t> drawOrder(const std::vector<std::uint64_t>& entities, const std::vector<Entry>& entries);

} // namespace dxfdraworder
