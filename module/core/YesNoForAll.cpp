#include "core/YesNoForAll.h"

#include <QEvent>
#include <algorithm>
#include <QLayout>
#include <QScreen>
#include <QTimer>

namespace {

// Centres a box on its parent's window once it is laid out, and moves a box
// whose place would put its title bar above the screen, or a side off it,
// back onto the screen.
class StayOnScreen : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* box = qobject_cast<QWidget*>(watched);
        if (box && event->type() == QEvent::Show)
            QTimer::singleShot(0, box, [box] { placeOnScreen(box); });
        return false;
    }

    static void placeOnScreen(QWidget* box)
    {
        const QScreen* screen = box->screen();
        if (!screen)
            return;
        const QRect room = screen->availableGeometry();
        const QRect frame = box->frameGeometry();
        // Centred on its window as it is once laid out (it may have grown after Qt placed it).
        QPoint at = frame.topLeft();
        if (const QWidget* parent = box->parentWidget())
            at = parent->window()->frameGeometry().center() - QPoint(frame.width() / 2, frame.height() / 2);
        at.setX(std::max(room.left(), std::min(at.x(), room.right() - frame.width() + 1)));
        at.setY(std::max(room.top(), std::min(at.y(), room.bottom() - frame.height() + 1)));
        if (at != frame.topLeft())
            box->move(box->pos() + (at - frame.topLeft()));
    }
};

} // namespace

QMessageBox::StandardButton askYesNoAll(QWidget* parent, const QString& title, const QString& text,
                                        const YesNoForAllTexts& texts)
{
    QMessageBox box(QMessageBox::Question, title, text,
                    QMessageBox::Yes | QMessageBox::YesToAll | QMessageBox::No | QMessageBox::NoToAll, parent);
    box.setButtonText(QMessageBox::Yes, texts.yes);
    box.setButtonText(QMessageBox::YesToAll, texts.yesToAll);
    box.setButtonText(QMessageBox::No, texts.no);
    box.setButtonText(QMessageBox::NoToAll, texts.noToAll);
    box.layout()->setSizeConstraint(QLayout::SetFixedSize);
    box.installEventFilter(new StayOnScreen(&box));
    const int answer = box.exec();
    switch (answer) {
    case QMessageBox::Yes:
    case QMessageBox::YesToAll:
    case QMessageBox::NoToAll:
        return QMessageBox::StandardButton(answer);
    default:
        return QMessageBox::No;
    }
}

bool askYesNoForAll(QWidget* parent, const QString& title, const QString& text, ForAllAnswer& remembered,
                    const YesNoForAllTexts& texts)
{
    if (remembered == ForAllAnswer::YesToAll)
        return true;
    if (remembered == ForAllAnswer::NoToAll)
        return false;
    switch (askYesNoAll(parent, title, text, texts)) {
    case QMessageBox::Yes: return true;
    case QMessageBox::YesToAll: remembered = ForAllAnswer::YesToAll; return true;
    case QMessageBox::NoToAll: remembered = ForAllAnswer::NoToAll; return false;
    default: return false;
    }
}
