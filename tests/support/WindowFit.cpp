/*
 * Inspects a shown window and returns each layout problem as a line of text. One pass skips
 * buttons that are not visible, so the pass is repeated for each enabled page of the visible tab
 * widgets, and the page found open is then put back. Pages are switched for real, so the window's
 * own handlers of a page change run too.
 */
#include "support/WindowFit.h"

#include "support/CutTexts.h"

#include "hostui/HostApplicationSetup.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QTabWidget>
#include <QAbstractScrollArea>
#include <QHeaderView>
#include <QLabel>
#include <QRegularExpression>
#include <QScreen>
#include <QWidget>

namespace {

bool insideScrolledArea(const QWidget* widget, const QWidget* window)
{
    for (const QWidget* w = widget->parentWidget(); w && w != window; w = w->parentWidget())
        if (qobject_cast<const QAbstractScrollArea*>(w) && !qobject_cast<const QHeaderView*>(widget))
            return true;
    return false;
}

QString nameOf(const QWidget* widget)
{
    return widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                          : widget->objectName();
}

// The problems of what the window shows now.
QStringList shownProblems(QWidget* window)
{
    QStringList problems;
    const QString title = window->windowTitle().isEmpty() ? nameOf(window) : window->windowTitle();
    const QScreen* screen = window->screen();
    const QRect area = screen->availableGeometry();
    // geometry() leaves out the window manager's frame, so an allowance for it is added before
    // comparing with the free area.
    const QRect frame = window->geometry().marginsAdded(hostWindowFrameAllowance(window));
    if (!area.contains(frame))
        problems << QStringLiteral("%1: %2×%3 at (%4, %5), its frame past the screen's %6×%7")
                        .arg(title)
                        .arg(window->width())
                        .arg(window->height())
                        .arg(window->x())
                        .arg(window->y())
                        .arg(area.width())
                        .arg(area.height());
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        // findChildren also returns buttons of child dialogs, which are windows of their own. A
        // button in a scrolled area may be partly hidden, as scrolling brings it into view.
        if (!button->isVisible() || button->window() != window || insideScrolledArea(button, window))
            continue;
        // The visible region loses what a parent clips: a button 80 wide with 10 past the edge
        // shows 70 and is reported.
        if (button->visibleRegion().boundingRect() != button->rect())
            problems << QStringLiteral("%1: button \"%2\" cut").arg(title, button->text());
    }
    // Tabs and column titles cut, as the shared check of cut texts finds them.
    static const QRegularExpression tabsAndTitles(QStringLiteral("\\((\\w*TabBar|\\w*HeaderView)\\)"));
    problems << cutTexts(window, title).filter(tabsAndTitles);
    for (QLabel* label : window->findChildren<QLabel*>())
        if (label->text() == QLatin1String("TextLabel"))
            problems << QStringLiteral("%1: label %2 shows \"TextLabel\"").arg(title, nameOf(label));
    return problems;
}

} // namespace

QStringList windowFitProblems(QWidget* window)
{
    QStringList problems = shownProblems(window);
    // Each page of each tab widget, as the user opens it.
    for (QTabWidget* pages : window->findChildren<QTabWidget*>()) {
        if (!pages->isVisible() || pages->window() != window)
            continue;
        const int shown = pages->currentIndex();
        for (int i = 0; i < pages->count(); ++i) {
            // The open page was already judged by the first pass.
            if (i == shown || !pages->isTabEnabled(i))
                continue;
            pages->setCurrentIndex(i);
            // Lets pending layout work for the new page run before its geometry is judged.
            QCoreApplication::processEvents();
            problems << shownProblems(window);
        }
        pages->setCurrentIndex(shown);
    }
    // The frame and labels are judged again on every pass, so one problem can be listed several
    // times.
    problems.removeDuplicates();
    return problems;
}
