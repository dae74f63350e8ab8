#pragma once

#include <QString>

// Asks for one keyword of KEYWORDS ("local… _ global…", as the host's
// keyword lists are written) with PROMPT, and says on the command line which
// one was taken, in the words the prompt shows (" Выбор 'Да'"). Returns the
// global keyword; empty when the prompt ended without one (ESC).
QString askKeyword(const QString& keywords, const QString& prompt);

// The local keyword of KEYWORDS shown for GLOBAL; GLOBAL itself when the list has none.
QString shownKeyword(const QString& keywords, const QString& global);
