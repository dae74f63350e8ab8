// An object's extended data is held packed: every field of every kind of item comes back as it went
// in, through the object, a copy of it and the list the extended data functions give.

#include "NcDbCurves.h"
#include "NcDbObject.h"
#include "adsdefs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

using Item = NcDbObject::XDataItem;

Item item(short code, std::wstring text, double x = 0, double y = 0, double z = 0, std::int64_t integer = 0)
{
    Item i;
    i.code = code;
    i.text = std::move(text);
    i.values[0] = x;
    i.values[1] = y;
    i.values[2] = z;
    i.integer = integer;
    return i;
}

// What points into a list of items is had from a held list only: the list a call returns goes back
// to its thread's spare lists when the statement ends, so a reference to its items kept past it, as
// `const std::vector<Item>& items = object.xDataItems();` kept one, would dangle. Such a line does
// not compile.
using List = NcDbObject::XDataList;
template <template <class> class Call, class T, class = void>
struct Compiles : std::false_type {};
template <template <class> class Call, class T>
struct Compiles<Call, T, std::void_t<Call<T>>> : std::true_type {};
template <class T>
using ItemsCall = decltype(std::declval<T>().items());
template <class T>
using BeginCall = decltype(std::declval<T>().begin());
template <class T>
using EndCall = decltype(std::declval<T>().end());
template <class T>
using IndexCall = decltype(std::declval<T>()[0]);
template <class T>
using VectorBinding = decltype(static_cast<const std::vector<Item>&>(std::declval<T>()));
template <class T>
constexpr bool pointsInto()
{
    return Compiles<ItemsCall, T>::value || Compiles<BeginCall, T>::value || Compiles<EndCall, T>::value
        || Compiles<IndexCall, T>::value || Compiles<VectorBinding, T>::value;
}
static_assert(Compiles<ItemsCall, const List&>::value && Compiles<BeginCall, const List&>::value
                  && Compiles<EndCall, const List&>::value && Compiles<IndexCall, const List&>::value,
              "a held list shows its items");
static_assert(!pointsInto<List>() && !pointsInto<const List>(), "a returned list gives nothing that points into it");
static_assert(!Compiles<VectorBinding, const List&>::value, "a list binds to no vector of items");

// got: a list of items, as set or as an object gives them.
template <class Items>
void expectSame(const std::vector<Item>& expected, const Items& got)
{
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].code, expected[i].code);
        EXPECT_EQ(got[i].text, expected[i].text);
        EXPECT_EQ(std::memcmp(got[i].values, expected[i].values, sizeof got[i].values), 0);   // bit for bit
        EXPECT_EQ(got[i].integer, expected[i].integer);
    }
}

TEST(XDataItems, EveryFieldOfEveryKindComesBackAsSet)
{
    const std::vector<Item> items = {
        item(1001, L"VELKA_ROW"),
        item(1000, L"1001"),
        item(1000, L""),
        item(1000, L"Выноска видна"),
        item(1000, std::wstring(1, wchar_t(0x10FFFF)) + L"x" + std::wstring(1, wchar_t(-1)) + std::wstring(300, L'\x7f')),
        item(1010, L"", 412000.354, -6210000.5, -0.0),
        item(1040, L"", std::numeric_limits<double>::denorm_min()),
        item(1041, L"", 0, 0, 1e308),
        item(1070, L"", 0, 0, 0, -32768),
        item(1071, L"", 0, 0, 0, std::numeric_limits<std::int64_t>::min()),
        item(1002, L"{"),
        item(1005, L"1F", 1, 2, 3, 4),   // every field at once
    };
    NcDbLine line;
    EXPECT_TRUE(line.xDataItems().empty());
    line.setXDataItems(items);
    expectSame(items, line.xDataItems());
    const std::unique_ptr<NcDbObject> copy(line.clone());
    expectSame(items, copy->xDataItems());
    line.setXDataItems(nullptr, 0);
    EXPECT_TRUE(line.xDataItems().empty());
    expectSame(items, copy->xDataItems());
}

// The items of an object are its own however they are held: a list kept while another object's
// items are asked, and a walk over one object's items that asks another's (or its own) at each
// step, as a copy or a save may, see the items of the object they were asked of.
TEST(XDataItems, ListsHeldAtOnceEachKeepTheirObjectsItems)
{
    const std::vector<Item> first = {item(1001, L"ONE"), item(1000, L"первый"), item(1070, L"", 0, 0, 0, 5)};
    const std::vector<Item> second = {item(1001, L"TWO"), item(1040, L"", 2.5)};
    NcDbLine a, b, none;
    a.setXDataItems(first);
    b.setXDataItems(second);
    const auto& held = a.xDataItems();
    const auto& other = b.xDataItems();
    const auto& empty = none.xDataItems();
    expectSame(first, held);
    expectSame(second, other);
    EXPECT_TRUE(empty.empty());
    std::vector<Item> walked;
    for (const Item& i : a.xDataItems()) {
        expectSame(second, b.xDataItems());
        expectSame(first, a.xDataItems());
        walked.push_back(i);
    }
    expectSame(first, walked);
}

// The list the extended data functions give holds the items of the application asked for.
TEST(XDataItems, TheFunctionsListTheItemsOfOneApplication)
{
    NcDbLine line;
    line.setXDataItems({item(1001, L"ONE"), item(1000, L"первый"), item(1001, L"TWO"), item(1040, L"", 2.5),
                        item(1070, L"", 0, 0, 0, 7)});
    resbuf* list = line.xData(L"TWO");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->restype, 1001);
    EXPECT_EQ(std::wstring(list->resval.rstring), L"TWO");
    ASSERT_NE(list->rbnext, nullptr);
    EXPECT_EQ(list->rbnext->resval.rreal, 2.5);
    ASSERT_NE(list->rbnext->rbnext, nullptr);
    EXPECT_EQ(list->rbnext->rbnext->resval.rint, 7);
    EXPECT_EQ(list->rbnext->rbnext->rbnext, nullptr);
    ncutRelRb(list);
}

} // namespace
