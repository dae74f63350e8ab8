#include "docbar/paletteplacement.h"

#include <QDockWidget>
#include <QGuiApplication>
#include <QMainWindow>
#include <QPointer>
#include <QScreen>
#include <QSettings>
#include <QTimer>

#include <algorithm>

namespace {

// The narrowest width a palette's pages (trees, tables, forms) are usable at.
constexpr int kUsableWidth = 440;
// The lowest height a palette's pages are usable at: a tree or table with a
// few rows under the page's own buttons.
constexpr int kUsableHeight = 240;

QString keyOf(const QDockWidget* dock, const char* what)
{
    return QStringLiteral("palettes/%1/%2").arg(dock->objectName(), QLatin1String(what));
}

bool isPalette(const QDockWidget* dock)
{
    return !dock->objectName().isEmpty() && dock->objectName() != QLatin1String("commandLineDock");
}

// The rectangle moved and cut so that it lies on a screen.
QRect onScreen(const QRect& rect)
{
    QScreen* screen = QGuiApplication::screenAt(rect.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return rect;
    const QRect area = screen->availableGeometry();
    QRect r(rect.topLeft(), rect.size().boundedTo(area.size()));
    r.moveLeft(std::clamp(r.left(), area.left(), area.right() - r.width() + 1));
    r.moveTop(std::clamp(r.top(), area.top(), area.bottom() - r.height() + 1));
    return r;
}

bool isAcross(Qt::DockWidgetArea area)
{
    return area == Qt::TopDockWidgetArea || area == Qt::BottomDockWidgetArea;
}

void resizeDocked(QMainWindow* main, QDockWidget* dock, Qt::DockWidgetArea area, int size)
{
    main->resizeDocks({dock}, {size}, isAcross(area) ? Qt::Vertical : Qt::Horizontal);
}

// The palettes docked in the same area as the dock and shown beside it (above
// or below it on a side), not in tabs with it.
QList<QDockWidget*> neighboursOf(QMainWindow* main, QDockWidget* dock, Qt::DockWidgetArea area)
{
    const QList<QDockWidget*> tabbed = main->tabifiedDockWidgets(dock);
    QList<QDockWidget*> out;
    for (QDockWidget* other : main->findChildren<QDockWidget*>())
        if (other != dock && isPalette(other) && !other->isFloating() && !other->isHidden()
            && main->dockWidgetArea(other) == area && !tabbed.contains(other))
            out << other;
    return out;
}

// A palette docked above or below others opens at the length it was left
// with, else at an equal share of the column, and never shorter than its pages
// can be used at while the column has room for that: a palette added to an
// occupied column would otherwise get only its empty frame's height, its title.
void shareColumn(QMainWindow* main, QDockWidget* dock, Qt::DockWidgetArea area, int saved)
{
    const QList<QDockWidget*> others = neighboursOf(main, dock, area);
    if (others.isEmpty())
        return;
    const bool across = isAcross(area);
    int column = across ? dock->width() : dock->height();
    for (QDockWidget* other : others)
        column += across ? other->width() : other->height();
    const int share = column / (others.size() + 1);
    const int wanted = std::max(saved > 0 ? saved : share, std::min(kUsableHeight, share));
    main->resizeDocks({dock}, {wanted}, across ? Qt::Horizontal : Qt::Vertical);
}

// Shares the column now and again once the window has laid out the dock with
// the pages its palette set adds right after placing it.
void shareColumnSettled(QMainWindow* main, QDockWidget* dock, Qt::DockWidgetArea area, int saved)
{
    shareColumn(main, dock, area, saved);
    QTimer::singleShot(0, dock, [main = QPointer<QMainWindow>(main), dock, area, saved] {
        if (main && !dock->isFloating() && main->dockWidgetArea(dock) == area)
            shareColumn(main, dock, area, saved);
    });
}

} // namespace

int hostDefaultPaletteWidth(QMainWindow* main, QDockWidget* dock)
{
    const int wanted = std::max(kUsableWidth, dock->widget() ? dock->widget()->sizeHint().width() : 0);
    return std::min(wanted, std::max(kUsableWidth, int(main->width() * 0.45)));
}

void hostPlacePaletteDock(QMainWindow* main, QDockWidget* dock)
{
    if (!main || !dock)
        return;
    QSettings settings(QStringLiteral("cadhost"), QStringLiteral("cadhost"));
    if (!settings.contains(keyOf(dock, "floating"))) {
        if (dock->isFloating())
            return;
        // A palette set shown on the same side already: the new one goes in a tab beside it, at
        // the full height.
        const Qt::DockWidgetArea area = main->dockWidgetArea(dock);
        for (QDockWidget* other : main->findChildren<QDockWidget*>()) {
            if (other != dock && isPalette(other) && !other->isFloating() && !other->isHidden()
                && main->dockWidgetArea(other) == area) {
                main->tabifyDockWidget(other, dock);
                dock->raise();
                break;
            }
        }
        resizeDocked(main, dock, area, hostDefaultPaletteWidth(main, dock));
        shareColumnSettled(main, dock, area, 0);
        return;
    }
    if (settings.value(keyOf(dock, "floating")).toBool()) {
        dock->setFloating(true);
        const QRect saved = settings.value(keyOf(dock, "geometry")).toRect();
        if (saved.isValid())
            dock->setGeometry(onScreen(saved));
        return;
    }
    const auto area = Qt::DockWidgetArea(settings.value(keyOf(dock, "area"), int(Qt::LeftDockWidgetArea)).toInt());
    if (!(dock->allowedAreas() & area))
        return;
    const bool visible = !dock->isHidden();
    main->addDockWidget(area, dock);
    dock->setFloating(false);
    dock->setVisible(visible);
    // Above or below the drawing never lower than usable: a height left collapsed is not kept.
    const int size = settings.value(keyOf(dock, "size")).toInt();
    resizeDocked(main, dock, area,
                 isAcross(area) ? std::max(size, kUsableHeight) : size > 0 ? size : hostDefaultPaletteWidth(main, dock));
    shareColumnSettled(main, dock, area, settings.value(keyOf(dock, "length")).toInt());
}

void hostKeepDockedPaletteUsable(QMainWindow* main, QDockWidget* dock, Qt::DockWidgetArea area)
{
    if (!main || !dock || !isAcross(area))
        return;
    // Measured once the window has laid the dock out in its new row.
    QTimer::singleShot(0, dock, [main = QPointer<QMainWindow>(main), dock, area] {
        if (main && !dock->isFloating() && main->dockWidgetArea(dock) == area && dock->height() < kUsableHeight)
            resizeDocked(main, dock, area, kUsableHeight);
    });
}

void hostSavePalettePlacements(QMainWindow* main)
{
    if (!main)
        return;
    QSettings settings(QStringLiteral("cadhost"), QStringLiteral("cadhost"));
    for (QDockWidget* dock : main->findChildren<QDockWidget*>()) {
        if (!isPalette(dock))
            continue;
        settings.setValue(keyOf(dock, "floating"), dock->isFloating());
        if (dock->isFloating()) {
            settings.setValue(keyOf(dock, "geometry"), dock->geometry());
            continue;
        }
        const Qt::DockWidgetArea area = main->dockWidgetArea(dock);
        settings.setValue(keyOf(dock, "area"), int(area));
        const bool across = isAcross(area);
        settings.setValue(keyOf(dock, "size"), across ? dock->height() : dock->width());
        settings.setValue(keyOf(dock, "length"), across ? dock->width() : dock->height());
    }
}
