#pragma once

// How deep the host follows block references inside blocks. A file can nest blocks as deep as it
// likes (a chain of 100,000, each inserting the next): every walk through references (extents,
// the view, picking) stops at the same depth, so that none takes a step of the stack per level.

#include <string>

class NcDbDatabase;

// A reference inside this many blocks inserted in one another is still measured and drawn; one
// further in stands for its insertion point alone.
constexpr int kNcDbDeepestNesting = 16;

// The block that a space of the drawing (model or paper space) inserts first whose references nest
// deeper than kNcDbDeepestNesting; empty when there is none. Each block is walked once, with a
// stack of its own.
std::wstring ncdbTooDeeplyNestedBlock(const NcDbDatabase* db);
