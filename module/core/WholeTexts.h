#pragma once

class QComboBox;
class QHeaderView;

// Widgets whose texts come from the data, not from the form: a layout sizes
// them by what they held when the form was built, so a text added later (a
// cycle's dates, a long kind name, a column title) would show cut. These keep
// such a widget at least as wide as its whole text.

// The combo box never narrower than its widest item, now and as items come.
void keepComboItemsWhole(QComboBox* combo);

// Every section of the header at least as wide as its title, now and as
// columns come; the user may still widen a section.
void keepHeaderTitlesWhole(QHeaderView* header);
