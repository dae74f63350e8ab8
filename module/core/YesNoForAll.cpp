#include "core/YesNoForAll.h"

#include <QLayout>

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
