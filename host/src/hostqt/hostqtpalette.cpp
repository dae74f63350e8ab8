/*
 * Gives a palette's page an inner content widget that fills it. createWindow adds the content and
 * a resize filter to the page built by the base class; a resize of the page then reaches OnSize
 * through the filter, and OnSize stretches the content to match.
 */
#include "hostqt/hostqtpalette.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace {

// Turns resizes of the palette's page into OnSize calls.
class ResizeForwarder : public QObject {
public:
    explicit ResizeForwarder(hostQtPalette* palette) : m_palette(palette) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize) {
            auto* w = static_cast<QWidget*>(watched);
            m_palette->OnSize(SIZE_RESTORED, w->width(), w->height());
        }
        // The base filter returns false, so the page still handles the event itself.
        return QObject::eventFilter(watched, event);
    }

private:
    hostQtPalette* m_palette;
};

} // namespace

// Both objects are children of the page and can die with it before the palette does; the pointers
// are null from then on.
struct hostQtPalette::Private {
    QPointer<QWidget> paletteWidget;
    QPointer<QObject> forwarder;
};

hostQtPalette::hostQtPalette() : p(new Private) {}

hostQtPalette::~hostQtPalette()
{
    delete p->forwarder.data(); // no more OnSize calls into a dying object
    delete p;
}

BOOL hostQtPalette::Create(DWORD style, const wchar_t* name, hostUiPaletteSet* paletteSet, DWORD paletteStyle)
{
    return hostUiPalette::Create(style, name, paletteSet, paletteStyle);
}

void hostQtPalette::createWindow(hostUiPaletteSet* set)
{
    hostUiPalette::createWindow(set);
    QWidget* page = widget();
    auto* forwarder = new ResizeForwarder(this);
    forwarder->setParent(page);
    page->installEventFilter(forwarder);
    p->forwarder = forwarder;
    auto* content = new QWidget(page);
    content->setObjectName(QStringLiteral("paletteWidget"));
    // No layout manages the content, so it takes the page's present size here and later sizes from
    // OnSize.
    content->setGeometry(0, 0, page->width(), page->height());
    content->show();
    p->paletteWidget = content;
}

QWidget* hostQtPalette::paletteWidget() const
{
    return p->paletteWidget.data();
}

void hostQtPalette::OnSize(UINT, int cx, int cy)
{
    if (QWidget* w = paletteWidget())
        w->setGeometry(0, 0, cx, cy);
}
