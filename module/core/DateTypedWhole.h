#pragma once

#include <QDateTime>
#include <QString>

class QDateTimeEdit;

// A date typed whole over the editor's selected text ("30.09.2024" after
// Ctrl+A) is taken whole when it is finished (Enter, Tab, a click elsewhere)
// or visibly refused: the editor goes back to its date and says, in its tool
// tip shown at once, what was not taken. Qt alone types such digits into the
// day section and keeps the rest of the old date. Typed section by section
// (after a click at the field's start, a double-click on the day, Tab into
// the field), a digit at the start of a section replaces that section: Qt
// alone puts it beside the section's digits, where it makes no date and is
// dropped, so that "10.08.2025" typed after a click at the start kept the
// old month.
void takeDatesTypedWhole(QDateTimeEdit* editor);

// Every calendar date's editor of the module is set up through this one call:
// it holds the date on the wall clock (Qt::UTC: a day whose local midnight is
// skipped is a day like any other), the calendar pop-up styled, a click
// selecting the section under it, a date typed whole taken whole wherever the
// cursor stood. A date refused on leaving the field by a button stops that
// button's click; refused on Tab or Enter, the focus stays.
void setUpDateEditor(QDateTimeEdit* editor);
// The same for an editor of an instant on the local clock (the audit log's
// period): a time the local clock skips is refused in words.
void setUpInstantEditor(QDateTimeEdit* editor);

// The date (and time) typed: "d.M.yyyy" or "d.M.yy" (a two-digit year in the
// 2000s), the separators ".", ",", "/" or "-", or the editor's display format;
// a time after the date ("H:mm", "H:mm:ss") where the editor shows one, else
// `keptTime`. Invalid for a text that is no date of the calendar.
[[nodiscard]] QDateTime readTypedDate(const QString& typed, const QString& displayFormat, const QTime& keptTime);

// The section (0 for the first run of digits) of the text shown that starts at
// the position; -1 when no section starts there.
int sectionStartingAt(const QString& shown, int position);
// The section whose digits the position is among or just after; -1 for none.
int sectionContaining(const QString& shown, int position);

// True for keys that make a whole date themselves ("20.12.2025", with a time
// after it or without).
bool looksLikeWholeDate(const QString& typed);

// Why a text typed whole is not taken, as the editor says it.
QString refusedTypedDateText(const QString& typed);
// Why a time the local clock skips is not taken.
QString skippedTimeText(const QString& typed);
