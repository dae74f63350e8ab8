/*
 * Compares the width that texts in a window need with the width they get, and reports one line for
 * each shortfall. cutTextsShown shows the window, fits it to the screen size, saves a picture and
 * then calls cutTexts. cutTexts walks the child widgets and hands each visible one to a single
 * checker chosen by its class. The checkers append to one shared list and leave the widgets as
 * they are. Sizes are real only once the layout has settled, so events are processed before
 * anything is measured.
 */
#include "CutTexts.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTabBar>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>
#include <QTreeView>

namespace {

// Visibility is asked relative to the window, so a widget on a page that is not current is left
// out. A widget of zero width or height shows no text to judge.
bool shown(const QWidget* w, const QWidget* window)
{
    return w->isVisibleTo(const_cast<QWidget*>(window)) && w->width() > 0 && w->height() > 0;
}

QString line(const QString& place, const QWidget* w, const QString& text, int needs, int has)
{
    return QStringLiteral("%1: %2 (%3) «%4» needs %5 px, has %6 px")
        .arg(place, w->objectName(), QString::fromLatin1(w->metaObject()->className()), text)
        .arg(needs)
        .arg(has);
}

// horizontalAdvance does not break lines, so each line is measured alone and the longest counts:
// "Ab\nAbcd" gives the width of "Abcd", and an empty text gives 0.
int widest(const QFontMetrics& fm, const QString& text)
{
    int width = 0;
    for (const QString& part : text.split('\n'))
        width = std::max(width, fm.horizontalAdvance(part));
    return width;
}

void checkLabel(QLabel* label, const QString& place, QStringList* cut)
{
    // Wrapped labels grow downwards, rich text cannot be measured by its raw characters, and a
    // label with a pixmap shows no text, so all of these are passed over.
    const QString text = label->text();
    if (text.isEmpty() || label->wordWrap() || Qt::mightBeRichText(text) || !label->pixmap(Qt::ReturnByValue).isNull())
        return;
    // contentsRect already leaves out the frame. The margin is taken from both sides and the
    // indent from one; a negative indent, Qt's default, counts as 0. With 100 px of contents,
    // margin 2 and indent -1, 96 px remain.
    const int has = label->contentsRect().width() - 2 * std::max(0, label->margin())
                    - std::max(0, label->indent());
    const int needs = widest(label->fontMetrics(), text);
    // The second test finds a label whose text was shortened before it was set: "Long na…" fits,
    // but a tooltip "Long name" starts with the part before the ellipsis. Such a line may report
    // fewer pixels needed than there are.
    if (needs > has || (text.contains(QChar(0x2026)) && label->toolTip().startsWith(text.left(text.indexOf(QChar(0x2026))))))
        *cut << line(place, label, text, needs, has);
}

void checkButton(QAbstractButton* button, const QString& place, QStringList* cut)
{
    // The "&" marks a shortcut letter and is not drawn as such, so it is dropped from the report.
    // The width comes from the size hint, not from this text.
    const QString text = button->text().remove('&');
    if (text.isEmpty())
        return;
    // The style's own measure of what the text and its indicator or frame need.
    const int needs = button->sizeHint().width();
    // An icon-only tool button may have a text but does not draw it.
    if (qobject_cast<QToolButton*>(button) && static_cast<QToolButton*>(button)->toolButtonStyle() == Qt::ToolButtonIconOnly)
        return;
    // One pixel of slack is allowed: a button that needs 80 px passes at 79 and is reported at 78.
    if (needs > button->width() + 1)
        *cut << line(place, button, text, needs, button->width());
}

void checkCombo(QComboBox* combo, const QString& place, QStringList* cut)
{
    // Only the current text is judged. The size hint of a combo box can depend on its other items,
    // so the need is worked out here for this one text.
    const QString text = combo->currentText();
    if (text.isEmpty())
        return;
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = combo->isEditable();
    option.currentText = text;
    // An item's icon stands before its text.
    const int icon = combo->itemIcon(combo->currentIndex()).isNull() ? 0 : combo->iconSize().width() + 4;
    // The content is the text plus its icon, where a 16 px icon adds 20 px with the gap. The style
    // then adds its frame and arrow in sizeFromContents.
    const QSize content(combo->fontMetrics().horizontalAdvance(text) + icon, combo->fontMetrics().height());
    const int needs = combo->style()->sizeFromContents(QStyle::CT_ComboBox, &option, content, combo).width();
    if (needs > combo->width() + 1)
        *cut << line(place, combo, text, needs, combo->width());
}

void checkTabs(QTabBar* tabs, const QString& place, QStringList* cut)
{
    for (int i = 0; i < tabs->count(); ++i) {
        if (!tabs->isTabVisible(i))
            continue;
        const QString text = tabs->tabText(i).remove('&');
        const QRect r = tabs->tabRect(i);
        const int needs = tabs->fontMetrics().horizontalAdvance(text);
        // A tab shorter than its text is elided; one past the bar's end is out of sight.
        const bool vertical = tabs->shape() == QTabBar::RoundedWest || tabs->shape() == QTabBar::RoundedEast
                              || tabs->shape() == QTabBar::TriangularWest || tabs->shape() == QTabBar::TriangularEast;
        // On a vertical bar the text runs along the tab's height, so that is the length to
        // compare.
        const int has = vertical ? r.height() : r.width();
        // The 8 px stand for space around the text: a text of 50 px needs 58, so a tab of 57 is
        // reported. A horizontal tab that ends past the bar is reported even when its text fits.
        if (needs + 8 > has || (!vertical && r.right() > tabs->width()))
            *cut << line(place, tabs, text, needs + 8, has);
    }
}

void checkHeader(QHeaderView* header, const QString& place, QStringList* cut)
{
    if (header->orientation() != Qt::Horizontal || !header->model())
        return;
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    for (int i = 0; i < header->count(); ++i) {
        if (header->isSectionHidden(i))
            continue;
        // i is a logical index here and in the hidden and size queries, so title and width belong
        // together even after columns were moved.
        const QString text = header->model()->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
        if (text.isEmpty())
            continue;
        // A section past the view's edge is scrolled to, not cut.
        const int needs = widest(header->fontMetrics(), text) + 2 * margin;
        const int has = header->sectionSize(i);
        if (needs > has)
            *cut << line(place, header, text, needs, has);
    }
}

QString itemPlace(const QModelIndex& index)
{
    // Rows of the ancestors are put in front, nearest parent first, so the outermost ends up
    // leftmost: row 2, column 1 under top row 0 gives "#0/#2,1".
    QString where = QStringLiteral("#%1,%2").arg(index.row()).arg(index.column());
    for (QModelIndex up = index.parent(); up.isValid(); up = up.parent())
        where.prepend(QStringLiteral("#%1/").arg(up.row()));
    return where;
}

// The indexes of the view's model a user can reach: every row of a list or
// table, the children of expanded tree rows.
void reachable(QAbstractItemView* view, const QModelIndex& parent, QModelIndexList* out)
{
    QAbstractItemModel* model = view->model();
    auto* tree = qobject_cast<QTreeView*>(view);
    for (int row = 0; row < model->rowCount(parent); ++row) {
        for (int column = 0; column < model->columnCount(parent); ++column)
            out->append(model->index(row, column, parent));
        // Child rows hang from column 0, so that index decides whether to go deeper. Views other
        // than trees give a null tree and never recurse. The cells of a hidden row are still
        // listed; checkItems drops them by their invalid rectangle.
        const QModelIndex first = model->index(row, 0, parent);
        if (tree && !tree->isRowHidden(row, parent) && tree->isExpanded(first))
            reachable(view, first, out);
    }
}

// Each item whose text the delegate would draw narrower (or lower) than it
// needs: elided with "…" or clipped. A cell of a table or tree of several
// columns counts as it will be seen when scrolled to; the items of a list or
// of a tree of one column are read in the viewport's width (one scrolled
// sideways to read a row is cut), as is a view that cannot scroll sideways.
void checkItems(QAbstractItemView* view, const QString& place, QStringList* cut)
{
    if (!view->model() || !view->itemDelegate())
        return;
    QModelIndexList indexes;
    reachable(view, view->rootIndex(), &indexes);
    for (const QModelIndex& index : qAsConst(indexes)) {
        const bool clipsRight = view->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff
                                || view->model()->columnCount(index.parent()) == 1;
        const QString text = index.data(Qt::DisplayRole).toString();
        // A widget set on a cell covers the item's text, and cutTexts meets that widget as a child
        // in its own right.
        if (text.isEmpty() || view->indexWidget(index))
            continue;
        const QRect rect = view->visualRect(index);
        if (!rect.isValid())
            continue; // a hidden row or column
        // The option is filled by hand to resemble what the view passes to its delegate, because
        // the size hint depends on font, icon size and wrapping.
        QStyleOptionViewItem option;
        option.initFrom(view);
        option.widget = view;
        option.rect = rect;
        option.font = view->font();
        option.fontMetrics = view->fontMetrics();
        option.decorationSize = view->iconSize().isValid() ? view->iconSize() : QSize(16, 16);
        option.decorationPosition = QStyleOptionViewItem::Left;
        option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
        option.textElideMode = view->textElideMode();
        option.showDecorationSelected = true;
        option.features |= QStyleOptionViewItem::HasDisplay;
        // wordWrap is read by property name because the base view class lacks it. A view without
        // the property gives an invalid variant, which reads as false.
        if (view->property("wordWrap").toBool())
            option.features |= QStyleOptionViewItem::WrapText;
        const QSize needs = view->itemDelegate(index)->sizeHint(option, index);
        const int scrolled = view->horizontalScrollBar() ? view->horizontalScrollBar()->value() : 0;
        // rect is in viewport coordinates and moves with scrolling, so subtracting the scroll
        // value gives the width seen unscrolled. An item starting at 20 in a 200 px viewport
        // scrolled by 30 px has its left at -10, and 200 + 10 - 30 = 180 px remain.
        const int has = clipsRight ? std::min(rect.width(), view->viewport()->width() - rect.left() - scrolled)
                                   : rect.width();
        // The delegate elides (or clips) a text that needs a single pixel more.
        const bool narrow = needs.width() > has;
        // Height is judged only for texts with a line break. When an item is both too narrow and
        // too low, the widths are reported; heights are marked with " high".
        const bool low = text.contains(QLatin1Char('\n')) && needs.height() > rect.height();
        if (narrow || low)
            *cut << line(place, view, itemPlace(index) + QLatin1Char(' ') + text.simplified(),
                         narrow ? needs.width() : needs.height(), narrow ? has : rect.height())
                        + (narrow ? QString() : QStringLiteral(" high"));
    }
}

void checkGroup(QGroupBox* group, const QString& place, QStringList* cut)
{
    const QString text = group->title().remove('&');
    if (text.isEmpty())
        return;
    // The title needs room for the frame's ends, or for the check box: 100 px of text needs 108
    // px, or 124 when the group is checkable.
    const int needs = group->fontMetrics().horizontalAdvance(text) + (group->isCheckable() ? 24 : 8);
    if (needs > group->width())
        *cut << line(place, group, text, needs, group->width());
}

} // namespace

QStringList cutTexts(QWidget* window, const QString& place)
{
    QStringList cut;
    // In the chain below, the header test must stay before the item view test: QHeaderView derives
    // from QAbstractItemView and would otherwise go to checkItems.
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!shown(w, window))
            continue;
        // Inside a scroll area's hidden part nothing is cut: it is scrolled to.
        if (auto* label = qobject_cast<QLabel*>(w))
            checkLabel(label, place, &cut);
        else if (auto* button = qobject_cast<QAbstractButton*>(w))
            checkButton(button, place, &cut);
        else if (auto* combo = qobject_cast<QComboBox*>(w))
            checkCombo(combo, place, &cut);
        else if (auto* tabs = qobject_cast<QTabBar*>(w))
            checkTabs(tabs, place, &cut);
        else if (auto* header = qobject_cast<QHeaderView*>(w))
            checkHeader(header, place, &cut);
        else if (auto* view = qobject_cast<QAbstractItemView*>(w))
            checkItems(view, place, &cut);
        else if (auto* group = qobject_cast<QGroupBox*>(w))
            checkGroup(group, place, &cut);
    }
    return cut;
}

QStringList cutTextsShown(QWidget* window, const QString& place, QSize screen)
{
    window->show();
    // A window that never appears gives a line of its own, so a caller that expects an empty list
    // notices the failure.
    if (!QTest::qWaitForWindowExposed(window))
        return {QStringLiteral("%1: the window was not shown").arg(place)};
    QApplication::processEvents();
    QStringList cut;
    // A window that cannot fit the screen is reported, but the check goes on and its texts are
    // still measured.
    if (window->minimumSizeHint().width() > screen.width() || window->minimumSizeHint().height() > screen.height())
        cut << QStringLiteral("%1: the window needs at least %2×%3, the screen is %4×%5")
                   .arg(place)
                   .arg(window->minimumSizeHint().width())
                   .arg(window->minimumSizeHint().height())
                   .arg(screen.width())
                   .arg(screen.height());
    // Each side is only ever reduced: 1400×700 on a 1280×720 screen becomes 1280×700.
    if (window->width() > screen.width() || window->height() > screen.height())
        window->resize(std::min(window->width(), screen.width()), std::min(window->height(), screen.height()));
    // The resize may leave layout events pending; they must run before the picture and the
    // measuring.
    QApplication::processEvents();
    saveScreenshot(window, place, screen);
    return cut + cutTexts(window, place);
}

void saveScreenshot(QWidget* window, const QString& place, QSize screen)
{
    // With the variable unset or empty nothing is saved. The "/" is replaced in the file name
    // alone, before the folder is joined: "a/b" at 1280×720 gives "a-b-1280x720.png" instead of
    // pointing into a subfolder.
    const QString folder = qEnvironmentVariable("VELKA_SCREENSHOTS");
    if (!folder.isEmpty() && QDir().mkpath(folder))
        window->grab().save(QDir(folder).filePath(
            QStringLiteral("%1-%2x%3.png").arg(place).arg(screen.width()).arg(screen.height()).replace('/', '-')));
}
