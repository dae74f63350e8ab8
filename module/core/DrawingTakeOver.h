#pragma once

// VELKA_TAKE_DRAWING: the administrator or the project's owner takes over
// the hold of the current position's drawing from the colleague who holds it
// (a host left open, a colleague gone home) and opens the drawing for writing.
// The former holder is told at his next command; his drawing is read-only
// from then on.
void cmdTakeDrawing();
