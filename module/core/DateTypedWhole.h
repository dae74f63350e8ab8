#pragma once

#include <QDateTime>
#include <QString>

class QDateTimeEdit;

// A date typed whole over the editor's selected text ("30.09.2024" after
// Ctrl+A, or after Tab selected it) is taken whole when it is finished (Enter,
// Tab, a click elsewhere) or visibly refused: the editor goes back to its date
// and says, in its tool tip shown at once, what was not taken. Qt alone types
// such digits into the day section and keeps the rest of the old date.
void takeDatesTypedWhole(QDateTimeEdit* editor);

// Every date editor of the module is set up through this one call: the
// calendar pop-up styled, a click selecting the section under it, a date
// typed whole taken whole.
void setUpDateEditor(QDateTimeEdit* editor);

// The date (and time) typed: "d.M.yyyy" or "d.M.yy" (a two-digit year in the
// 2000s), the separators ".", ",", "/" or "-", or the editor's display format;
// a time after the date ("H:mm", "H:mm:ss") where the editor shows one, else
// `keptTime`. Invalid for a text that is no date of the calendar.
QDateTime readTypedDate(const QString& typed, const QString& displayFormat, const QTime& keptTime);

// Why a text typed whole is not taken, as the editor says it.
QString refusedTypedDateText(const QString& typed);
