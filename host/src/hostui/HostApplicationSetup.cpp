#include "hostui/HostApplicationSetup.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QLibraryInfo>
#include <QLoggingCategory>
#include <QScreen>
#include <QTextDocument>
#include <QTranslator>

namespace {

// Fits every window that is shown.
class WindowFitter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            if (widget->isWindow())
                fitWindowToScreen(widget);
        }
        return QObject::eventFilter(watched, event);
    }
};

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

void quietDebugOutput()
{
    if (qEnvironmentVariableIsEmpty("QT_LOGGING_RULES"))
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
}

void installWindowFitting(QApplication& app)
{
    app.installEventFilter(new WindowFitter(&app));
}

void fitWindowToScreen(QWidget* window)
{
    const int screenWidth = availableWidth(window);
    // A single text may take at most half the screen.
    const int textWidth = screenWidth / 2;
    bool changed = false;
    for (QLabel* label : window->findChildren<QLabel*>()) {
        const QString text = label->text();
        if (text.isEmpty() || Qt::mightBeRichText(text) || label->sizeHint().width() <= textWidth)
            continue;
        QString fitted;
        for (const QString& line : text.split('\n'))
            fitted += (fitted.isEmpty() ? QString() : QStringLiteral("\n"))
                    + label->fontMetrics().elidedText(line, Qt::ElideMiddle, textWidth);
        if (fitted == text)
            continue;
        if (label->toolTip().isEmpty())
            label->setToolTip(text);
        label->setText(fitted);
        changed = true;
    }
    for (QComboBox* combo : window->findChildren<QComboBox*>()) {
        if (combo->sizeHint().width() <= textWidth)
            continue;
        // The box shows its text elided; its list still shows the items in full.
        combo->setMaximumWidth(textWidth);
        changed = true;
    }
    if (changed) {
        // The layout's minimum size still holds the long texts until it is worked out again.
        if (QLayout* layout = window->layout()) {
            layout->invalidate();
            layout->activate();
        }
        window->adjustSize();
    }
    if (window->width() > screenWidth)
        window->resize(screenWidth, window->height());
}
