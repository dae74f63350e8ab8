#pragma once

// Widths at which lists and combo boxes show every item's text whole.

class QAbstractItemView;
class QComboBox;

// The width a list (or a tree or table of one column) needs to show items of
// the given width whole: the items, the view's frame and room for a vertical
// scroll bar.
int itemViewWidthFor(const QAbstractItemView* view, int itemsWidth);

// Makes the view at least as wide as its widest item needs, so that no item
// is cut or read by scrolling sideways. Call it once the items are in.
void fitItemViewToItems(QAbstractItemView* view);

// Makes the combo box at least as wide as its longest item needs (and at
// least minimum pixels), measured as the text is drawn. Call it once the
// items are in.
void fitComboToItems(QComboBox* combo, int minimum = 0);
