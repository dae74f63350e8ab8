/*
 * Parses a sort table's raw groups into pairs of entity and sort handle, then ranks a block's
 * entities by them; the ranking holds indexes into the caller's list, not handles.
 */
#include "DxfDrawOrder.h"

#include <algorithm>
#include <charconv>
#include <numeric>
#include <unordered_map>

namespace dxfdraworder {

namespace {

std::optional<std::uint64_t> hexNumber(const std::string& value)
{
    const auto first = value.find_first_not_of(" \t\r");
    const auto last = value.find_last_not_of(" \t\r");
    if (first == std::string::npos)
        return std::nullopt;
    std::uint64_t n = 0;
    const char* end = value.data() + last + 1;
    const auto parsed = std::from_chars(value.data() + first, end, n, 16);
    // The whole trimmed value must parse: "1F" gives 31, while "1G", "0x1F" or a number beyond 64
    // bits gives nullopt.
    return parsed.ec == std::errc() && parsed.ptr == end ? std::optional<std::uint64_t>(n) : std::nullopt;
}

} // namespace

std::optional<std::vector<Entry>> entriesOf(const std::vector<NcDbForeignPair>& pairs)
{
    std::vector<Entry> entries;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        if (pairs[i].code != 331)
            continue;
        const auto entity = hexNumber(pairs[i].value);
        const bool sortFollows = i + 1 < pairs.size() && pairs[i + 1].code == 5;
        // A 331 without a 5 right after it sorts by its own handle, as if it were not listed.
        const auto sort = sortFollows ? hexNumber(pairs[i + 1].value) : entity;
        if (!entity || !sort)
            return std::nullopt;
        entries.push_back({*entity, *sort});
    }
    return entries;
}

std::vector<std::size_t> drawOrder(const std::vector<std::uint64_t>& entities, const std::vector<Entry>& entries)
{
    std::unordered_map<std::uint64_t, std::uint64_t> sortOf;
    // emplace() keeps the first entry when an entity is listed twice.
    for (const Entry& e : entries)
        if (e.entity != 0)
            sortOf.emplace(e.entity, e.sort);
    std::vector<std::uint64_t> keys(entities.size());
    for (std::size_t i = 0; i < entities.size(); ++i) {
        const auto it = sortOf.find(entities[i]);
        // Entities 10, 20, 30 with one entry 30 to 5 get the keys 10, 20, 5, hence the order 2, 0,
        // 1.
        keys[i] = it != sortOf.end() ? it->second : entities[i];
    }
    std::vector<std::size_t> order(entities.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    return order;
}

} // namespace dxfdraworder
