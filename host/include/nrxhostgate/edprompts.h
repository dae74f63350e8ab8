#pragma once

// Editor prompts. Each reads one answer from the session's input source
// (hostinput.h: a test queue, a script, or the window's command line) and
// returns RTNORM (5100) for an answer, RTNONE (5000) for an empty answer,
// RTCAN (-5002) when cancelled (ESC, or the input is exhausted), RTERROR
// (-5001) for an input error, RTKWORD (-5005) when a keyword set by
// ncedInitGet answered a non-keyword prompt (read it with ncedGetInput).

#include "adsdefs.h"

#include <cstddef>

// ncedInitGet flags.
enum : int {
    RSG_NONULL = 1,    // an empty answer is refused
    RSG_NOZERO = 2,    // 0 is refused (real, integer)
    RSG_NONEG = 4,     // negative values are refused (real, integer)
    RSG_NOLIM = 8,
    RSG_GETZ = 16,
    RSG_DASH = 32,
    RSG_2D = 64,
    RSG_OTHER = 128,   // ncedGetKword accepts any text as well
};

// Result buffers of the prompts without a length hold at least this many
// wide characters (terminating 0 included); longer answers are cut.
constexpr std::size_t NCED_MAX_INPUT = 512;

// Flags and keywords for the next prompt only. The list is "local ... _ global
// ..." (blank separated; without "_" the global names equal the local ones).
// An answer matches a keyword of either form, ignoring case, in full or as an
// unambiguous beginning; a leading "_" matches global names only.
int ncedInitGet(int flags, const wchar_t* keywordList);

// The GLOBAL keyword of the answer, for a local or a global answer.
// An empty answer gives RTNONE (the prompt's shown default is not applied).
int ncedGetKword(const wchar_t* prompt, wchar_t* result);
int ncedGetKword(const wchar_t* prompt, wchar_t* result, std::size_t resultLength);
// The global keyword of the last RTKWORD answer.
int ncedGetInput(wchar_t* result);

// base may be null (no rubber band). The answer is a point in the current UCS.
int ncedGetPoint(const ads_point base, const wchar_t* prompt, ads_point result);
// result keeps its value on an empty answer.
int ncedGetReal(const wchar_t* prompt, ads_real* result);
int ncedGetInt(const wchar_t* prompt, int* result);
// cronly 0: a blank ends the string (only the text before it counts);
// otherwise the whole line. An empty answer is RTNORM with "".
int ncedGetString(int cronly, const wchar_t* prompt, wchar_t* result);
int ncedGetString(int cronly, const wchar_t* prompt, wchar_t* result, std::size_t resultLength);
// entity[0] is the picked object's handle; pickPoint the point of the pick.
// Enter gives RTNONE, a pick on nothing RTERROR, ESC RTCAN.
int ncedEntSel(const wchar_t* prompt, ads_name entity, ads_point pickPoint);
