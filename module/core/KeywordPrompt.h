#pragma once

#include <QString>

// Asks for one keyword of KEYWORDS ("local… _ global…", as the host's
// keyword lists are written) with PROMPT, and says on the command line which
// one was taken, in the words the prompt shows (" Выбор 'Да'"). Returns the
// global keyword; empty when the prompt ended without one (ESC, or an empty
// answer: `empty`, when given, tells the empty answer from the others).
QString askKeyword(const QString& keywords, const QString& prompt, bool* empty = nullptr);

// The local keyword of KEYWORDS shown for GLOBAL; GLOBAL itself when the list has none.
QString shownKeyword(const QString& keywords, const QString& global);
