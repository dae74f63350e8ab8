#pragma once

#include "core/ProjectContext.h"

#include <QString>

// The element families that the insertion commands serve: the enumerator that
// names new elements, the height with its prompts, whether the project's
// block scale applies, and the RP elevation attribute.
struct InsertionFamily
{
    ProjectContext::Family enumerator;
    bool asksHeight;
    double defaultHeight;
    QString cyclicHeightPrompt;
    QString namePrompt;
    QString singleHeightPrompt;
    bool usesBlockScale;
    bool writesRpZ;  // cyclic mode: the picked elevation in "rp_z"

    static const InsertionFamily& dm();
    static const InsertionFamily& ts();
    static const InsertionFamily& tss();
    static const InsertionFamily& ggs();
    static const InsertionFamily& rp();
    static const InsertionFamily& igs();
};

// The insertion worker shared by the insertion commands: asks for cyclic or
// single mode, then for points (and in single mode a name and a height), and
// writes every element to the database and into the drawing. An element whose
// row cannot be written is reported and left out of the drawing.
void insertElementsCyclic(const InsertionFamily& family, int kind);

// The command handler's part: the current position check, then the worker.
void insertElementsCommand(const InsertionFamily& family, int kind);
