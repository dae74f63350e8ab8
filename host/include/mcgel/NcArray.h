/*
 * Wraps a std::vector behind signed int lengths and indexes. The indexes that append and find
 * return fit the access methods, while insertAt, removeAt and the other in-place edits return the
 * array itself so that calls can be chained. The iterators and the raw pointer come straight from
 * the vector, so growing the array can invalidate them.
 */
#pragma once

// A growable array in the style of the host SDK: ids, points and the like.

#include <algorithm>
#include <vector>

template <class T>
class NcArray {
public:
    NcArray() = default;
    // Reserves room only: after NcArray(8) the length is still 0, so elements must be appended
    // before they can be indexed.
    explicit NcArray(int initialSize) { m_items.reserve(initialSize > 0 ? initialSize : 0); }

    int length() const { return int(m_items.size()); }
    int logicalLength() const { return length(); }
    bool isEmpty() const { return m_items.empty(); }
    bool empty() const { return m_items.empty(); }

    int append(const T& value) { m_items.push_back(value); return length() - 1; }
    NcArray& insertAt(int index, const T& value) { m_items.insert(m_items.begin() + index, value); return *this; }
    NcArray& removeAt(int index) { m_items.erase(m_items.begin() + index); return *this; }
    NcArray& removeAll() { m_items.clear(); return *this; }
    // Growing from 2 to 5 adds three value-initialised elements; shrinking drops the tail, and a
    // negative n empties the array.
    NcArray& setLogicalLength(int n) { m_items.resize(n > 0 ? n : 0); return *this; }
    NcArray& reverse() { std::reverse(m_items.begin(), m_items.end()); return *this; }

    bool contains(const T& value) const { return find(value) >= 0; }
    // Compares with T's own ==, so an array of points yields the first one within tolerance, not
    // an exact match.
    int find(const T& value) const
    {
        auto it = std::find(m_items.begin(), m_items.end(), value);
        return it == m_items.end() ? -1 : int(it - m_items.begin());
    }

    // Throws std::out_of_range for a bad index, negative ones included, whereas operator[] does no
    // check.
    T& at(int i) { return m_items.at(i); }
    const T& at(int i) const { return m_items.at(i); }
    T& operator[](int i) { return m_items[i]; }
    const T& operator[](int i) const { return m_items[i]; }
    T& first() { return m_items.front(); }
    T& last() { return m_items.back(); }
    const T& first() const { return m_items.front(); }
    const T& last() const { return m_items.back(); }

    const T* asArrayPtr() const { return m_items.data(); }
    typename std::vector<T>::iterator begin() { return m_items.begin(); }
    typename std::vector<T>::iterator end() { return m_items.end(); }
    typename std::vector<T>::const_iterator begin() const { return m_items.begin(); }
    typename std::vector<T>::const_iterator end() const { return m_items.end(); }

private:
    std::vector<T> m_items;
};
