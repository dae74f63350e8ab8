#pragma once

class QDateTimeEdit;

// A click into the editor's text selects the section under the pointer (day,
// month or year), so that the digits typed next replace it. Without it Qt
// puts them beside the section's digits, where they make no date and are
// dropped: a typed day was ignored until the section was double-clicked.
// A click that selects text itself is left as it is.
void selectSectionOnClick(QDateTimeEdit* editor);
