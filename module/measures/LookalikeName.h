#pragma once

#include <QString>

// True when two element names denote the same element although one is typed
// with Latin letters in place of Cyrillic ones (or the reverse), in another
// letter case, or with other separators (blank, point, hyphen, underscore).
// The longer name (the second one when both are as long) gives a pattern of
// letter groups that both names must match, so the result may depend on the
// order of the arguments: callers that want both readings try both.
bool matchLookalikeName(const QString& a, const QString& b);

// The same decision made the long way, with the regular expression built from
// the pattern name. matchLookalikeName falls back to it for the rare names
// (line breaks, surrogate pairs) whose reading depends on the engine.
bool matchLookalikeNameByPattern(const QString& a, const QString& b);
