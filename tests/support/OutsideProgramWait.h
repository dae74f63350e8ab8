#pragma once

// How long a test waits for another program (LibreOffice, Python with ezdxf, LibreCAD, pdftotext,
// the host run as a program) before it calls it hung. On a machine loaded by other builds a
// conversion of seconds takes minutes: only a program that really hangs may fail a test, and the
// limit ctest sets on a whole suite stays the last word.
constexpr int kOutsideProgramMs = 20 * 60 * 1000;
