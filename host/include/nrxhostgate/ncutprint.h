#pragma once

// Command-line output. ncutPrintf formats like wprintf, except that %s (and
// %ls, %S) takes a WIDE string and %hs a narrow UTF-8 one; the text is
// written verbatim (no line break added) to the transcript and to the
// command line output (hostoutput.h).

#include <cstdarg>
#include <string>

int ncutPrintf(const wchar_t* format, ...);

// The formatter behind ncutPrintf: %d %i %u %x %X %o %c %s %f %F %e %E %g %G
// %p %%, flags "-+ #0", width and precision (also "*"), length modifiers
// hh h l ll j z t L. Returns the formatted text.
std::wstring ncutFormatV(const wchar_t* format, va_list args);
std::wstring ncutFormat(const wchar_t* format, ...);
