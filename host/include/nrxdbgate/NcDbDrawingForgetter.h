#pragma once

// What is kept about a drawing outside it, by the drawing's address (its pick-first set, its undo
// journal, the messages said once per drawing), is forgotten as the drawing is destroyed: a drawing
// made later at the same address starts with none of it.

#include <functional>
#include <map>

class NcDbDatabase;

// Calls `forget` with each drawing destroyed while the forgetter lives, before the drawing drops
// its objects.
class NcDbDrawingForgetter {
public:
    explicit NcDbDrawingForgetter(std::function<void(const NcDbDatabase*)> forget);
    ~NcDbDrawingForgetter();
    NcDbDrawingForgetter(const NcDbDrawingForgetter&) = delete;
    NcDbDrawingForgetter& operator=(const NcDbDrawingForgetter&) = delete;

    // Internal (the drawing's destructor): every forgetter living forgets the drawing.
    static void drawingGoes(const NcDbDatabase* db);

private:
    std::function<void(const NcDbDatabase*)> m_forget;
};

// A value kept for each drawing that was given one, forgotten as the drawing is destroyed.
template <class T>
class NcDbPerDrawing {
public:
    T& operator[](const NcDbDatabase* db) { return m_held[db]; }
    // Null while the drawing has none.
    const T* find(const NcDbDatabase* db) const
    {
        const auto it = m_held.find(db);
        return it == m_held.end() ? nullptr : &it->second;
    }
    void erase(const NcDbDatabase* db) { m_held.erase(db); }

private:
    std::map<const NcDbDatabase*, T> m_held;
    NcDbDrawingForgetter m_forgetter{[this](const NcDbDatabase* gone) { m_held.erase(gone); }};
};
