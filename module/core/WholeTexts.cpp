#include "core/WholeTexts.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QAbstractScrollArea>
#include <QHeaderView>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTableView>
#include <QVariant>

namespace {

// The width the style gives a combo box showing the text, measured by the
// text's advance: Qt's own hint measures its ink, which leaves out a trailing
// space and the last letter's bearing.
int comboWidthFor(const QComboBox* combo, const QString& text)
{
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = combo->isEditable();
    option.currentText = text;
    const QSize content(combo->fontMetrics().horizontalAdvance(text), combo->fontMetrics().height());
    return combo->style()->sizeFromContents(QStyle::CT_ComboBox, &option, content, combo).width();
}

void fitCombo(QComboBox* combo)
{
    int width = 0;
    for (int i = 0; i < combo->count(); ++i)
        width = std::max(width, comboWidthFor(combo, combo->itemText(i)));
    combo->setMinimumWidth(width);
}

int titleWidth(const QHeaderView* header, int section)
{
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    int width = 0;
    const QString title = header->model()->headerData(section, header->orientation(), Qt::DisplayRole).toString();
    for (const QString& line : title.split(QLatin1Char('\n')))
        width = std::max(width, header->fontMetrics().horizontalAdvance(line));
    width += 2 * margin;
    if (header->isSortIndicatorShown() || header->sectionsClickable())
        width = std::max(width, header->sectionSizeHint(section));
    return width;
}

void fitHeader(QHeaderView* header)
{
    if (!header->model() || header->orientation() != Qt::Horizontal)
        return;
    // Sections the header sizes itself (stretched ones) get their room from the
    // view's width: the view is kept wide enough for all the titles.
    int needed = 0;
    bool stretched = false;
    for (int i = 0; i < header->count(); ++i) {
        if (header->isSectionHidden(i))
            continue;
        const int width = titleWidth(header, i);
        const bool sized = header->sectionResizeMode(i) == QHeaderView::Stretch
                           || (header->stretchLastSection() && i == header->count() - 1);
        if (header->sectionResizeMode(i) == QHeaderView::Interactive && !sized && width > header->sectionSize(i))
            header->resizeSection(i, width);
        stretched = stretched || (sized && width > header->sectionSize(i));
        needed += sized ? width : header->sectionSize(i);
    }
    auto* view = qobject_cast<QAbstractScrollArea*>(header->parentWidget());
    if (!stretched || !view)
        return;
    int rows = 0;
    if (auto* table = qobject_cast<QTableView*>(view))
        rows = table->verticalHeader()->isVisible() ? table->verticalHeader()->width() : 0;
    needed += rows + 2 * view->frameWidth() + view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view);
    if (view->minimumWidth() >= needed)
        return;
    // A window on the screen keeps its width when its table's columns grow (a
    // long text read into them): the table scrolls instead, its stretched
    // sections taking their titles' widths. Widened, the window would run off
    // the screen it opened on.
    if (view->isVisible() && needed > view->width()) {
        for (int i = 0; i < header->count(); ++i) {
            const bool last = header->stretchLastSection() && i == header->count() - 1;
            if (header->isSectionHidden(i) || (header->sectionResizeMode(i) != QHeaderView::Stretch && !last))
                continue;
            header->setSectionResizeMode(i, QHeaderView::Interactive);
            if (last)
                header->setStretchLastSection(false);
            header->resizeSection(i, std::max(titleWidth(header, i), header->sectionSize(i)));
        }
        return;
    }
    view->setMinimumWidth(needed);
}


// Marks a widget already followed, so that a form filled again connects once.
bool followedAlready(QObject* object)
{
    static const char* const kFollowed = "velkaWholeTexts";
    if (object->property(kFollowed).toBool())
        return true;
    object->setProperty(kFollowed, true);
    return false;
}

// Titles given after the columns came (setHorizontalHeaderLabels on a model
// that has them) change no section count: the model is followed too.
void followModel(QHeaderView* header)
{
    QAbstractItemModel* model = header->model();
    if (!model || followedAlready(model))
        return;
    QObject::connect(model, &QAbstractItemModel::headerDataChanged, header, [header] { fitHeader(header); });
}

} // namespace

void keepComboItemsWhole(QComboBox* combo)
{
    fitCombo(combo);
    if (followedAlready(combo))
        return;
    QAbstractItemModel* model = combo->model();
    const auto refit = [combo] { fitCombo(combo); };
    QObject::connect(model, &QAbstractItemModel::rowsInserted, combo, refit);
    QObject::connect(model, &QAbstractItemModel::rowsRemoved, combo, refit);
    QObject::connect(model, &QAbstractItemModel::dataChanged, combo, refit);
    QObject::connect(model, &QAbstractItemModel::modelReset, combo, refit);
}

void keepHeaderTitlesWhole(QHeaderView* header)
{
    fitHeader(header);
    if (followedAlready(header))
        return;
    const auto refit = [header] {
        followModel(header);
        fitHeader(header);
    };
    followModel(header);
    QObject::connect(header, &QHeaderView::sectionCountChanged, header, refit);
    QObject::connect(header, &QHeaderView::geometriesChanged, header, refit);
}
