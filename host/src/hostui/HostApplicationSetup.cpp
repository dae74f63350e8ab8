#include "hostui/HostApplicationSetup.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QLibraryInfo>
#include <QLocale>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>
#include <QTextDocument>
#include <QTranslator>

#include <algorithm>

namespace {

// The frame the window manager gives a window around its contents: the real
// one once the window is framed, else a title bar and thin borders.
QMargins frameMargins(const QWidget* window)
{
    const QRect frame = window->frameGeometry();
    const QRect inner = window->geometry();
    if (frame != inner)
        return QMargins(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                        frame.bottom() - inner.bottom());
    return hostWindowFrameAllowance(window);
}

// Whether the window's frame lies on its screen's free area.
bool frameOnScreen(const QWidget* window, const QRect& area)
{
    return area.contains(window->geometry().marginsAdded(frameMargins(window)));
}

// A window that runs past its screen's free area is made smaller (not below
// its minimum size) and moved back onto it, its left and top edges first.
void keepWindowOnScreen(QWidget* window)
{
    QScreen* screen = window->screen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    if (frameOnScreen(window, area))
        return;
    const QMargins margins = frameMargins(window);
    const QSize room = area.size().shrunkBy(margins);
    if (window->width() > room.width() || window->height() > room.height())
        window->resize(window->size().boundedTo(room).expandedTo(window->minimumSize()));
    const QRect frame = window->geometry().marginsAdded(margins);
    QPoint to = frame.topLeft();
    if (frame.right() > area.right())
        to.setX(area.right() - frame.width() + 1);
    if (frame.bottom() > area.bottom())
        to.setY(area.bottom() - frame.height() + 1);
    to.setX(std::max(to.x(), area.left()));
    to.setY(std::max(to.y(), area.top()));
    if (to == frame.topLeft())
        return;
    // A framed window's position is its frame's; one not framed yet keeps room for its frame.
    if (window->frameGeometry() != window->geometry())
        window->move(to);
    else
        window->move(to + QPoint(margins.left(), margins.top()));
}

bool isDialogOrWindow(const QWidget* widget)
{
    return widget->isWindow() && (widget->windowType() == Qt::Dialog || widget->windowType() == Qt::Window);
}

// Fits every window that is shown.
class WindowFitter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!watched->isWidgetType())
            return QObject::eventFilter(watched, event);
        auto* widget = static_cast<QWidget*>(watched);
        if (event->type() == QEvent::Show && widget->isWindow()) {
            fitWindowToScreen(widget);
            if (isDialogOrWindow(widget)) {
                keepWindowOnScreen(widget);
                // The window manager frames the window after it is shown: fitted again then.
                widget->setProperty(kFramePending, true);
            }
        }
        // A window that grows while shown (a dialog given a wider text) stays on its screen.
        if (event->type() == QEvent::Resize && widget->isVisible() && isDialogOrWindow(widget))
            keepWindowOnScreen(widget);
        if (event->type() == QEvent::Move && widget->isVisible() && isDialogOrWindow(widget)
            && widget->property(kFramePending).toBool() && widget->frameGeometry() != widget->geometry()) {
            widget->setProperty(kFramePending, false);
            keepWindowOnScreen(widget);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    static constexpr const char* kFramePending = "hostFramePending";
};

// Whether a label's text needs more than the width: a wrapped text by its longest word only.
bool tooWide(const QLabel* label, int width)
{
    if (!label->wordWrap())
        return label->minimumSizeHint().width() > width;
    const QFontMetrics metrics = label->fontMetrics();
    for (const QString& word : label->text().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
        if (metrics.horizontalAdvance(word) > width)
            return true;
    return false;
}

int availableWidth(QWidget* window)
{
    QScreen* screen = window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry().width() : 1024;
}

} // namespace

bool installHostTranslations(QApplication& app)
{
    auto* translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral("qtbase_ru"), QLibraryInfo::location(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QApplication::installTranslator(translator);
}

void installHostLocale()
{
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
}

void quietDebugOutput()
{
    if (qEnvironmentVariableIsEmpty("QT_LOGGING_RULES"))
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
}

QObject* installWindowFitting(QApplication& app)
{
    auto* fitter = new WindowFitter(&app);
    app.installEventFilter(fitter);
    return fitter;
}

QMargins hostWindowFrameAllowance(const QWidget* window)
{
    const int border = 4;
    return QMargins(border, window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window), border, border);
}

void fitWindowToScreen(QWidget* window)
{
    // A message box fits its text to the screen itself when it is shown.
    if (qobject_cast<QMessageBox*>(window))
        return;
    const int screenWidth = availableWidth(window);
    // Only a window that cannot be made narrow enough is touched: there the texts that cannot
    // wrap take at most half the screen each.
    if (window->minimumSizeHint().width() <= screenWidth && window->width() <= screenWidth)
        return;
    const int textWidth = screenWidth / 2;
    // The labels elided, with their whole texts.
    QList<QPair<QLabel*, QString>> elided;
    const auto elide = [](QLabel* label, const QString& text, int width) {
        QString fitted;
        for (const QString& line : text.split('\n'))
            fitted += (fitted.isEmpty() ? QString() : QStringLiteral("\n"))
                    + label->fontMetrics().elidedText(line, Qt::ElideMiddle, width);
        label->setText(fitted);
    };
    for (QLabel* label : window->findChildren<QLabel*>()) {
        const QString text = label->text();
        if (text.isEmpty() || Qt::mightBeRichText(text) || !tooWide(label, textWidth))
            continue;
        elide(label, text, textWidth);
        if (label->text() == text)
            continue;
        if (label->toolTip().isEmpty())
            label->setToolTip(text);
        elided.append({label, text});
    }
    // A combo box shows its text elided; its list still shows the items in full.
    for (QComboBox* combo : window->findChildren<QComboBox*>())
        if (combo->minimumSizeHint().width() > textWidth)
            combo->setMaximumWidth(textWidth);
    // The layout's minimum size still holds the long texts until it is worked out again.
    if (QLayout* layout = window->layout()) {
        layout->invalidate();
        layout->activate();
    }
    window->adjustSize();
    // Still wider than the screen (a window wide for other reasons): the texts
    // elided give back what they add beyond it, down to a short start and end.
    if (window->width() > screenWidth && !elided.isEmpty()) {
        const int narrower = std::max(120, textWidth - (window->width() - screenWidth));
        for (const auto& label : elided)
            elide(label.first, label.second, narrower);
        if (QLayout* layout = window->layout()) {
            layout->invalidate();
            layout->activate();
        }
        window->adjustSize();
    }
    if (window->width() > screenWidth)
        window->resize(screenWidth, window->height());
}
