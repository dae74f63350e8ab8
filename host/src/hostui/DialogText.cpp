#include "DialogText.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTextDocumentFragment>
#include <QTextEdit>

namespace {

QString plain(const QString& text, Qt::TextFormat format)
{
    const bool rich = format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(text));
    return rich ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
}

QString titleLine(QWidget* widget)
{
    return QStringLiteral("\n[%1]").arg(widget->windowTitle());
}

} // namespace

QString messageBoxText(QWidget* widget)
{
    auto* box = qobject_cast<QMessageBox*>(widget);
    if (!box)
        return QString();
    QString text = titleLine(box) + '\n' + plain(box->text(), box->textFormat());
    if (!box->informativeText().isEmpty())
        text += '\n' + plain(box->informativeText(), box->textFormat());
    return text;
}

QString dialogText(QWidget* dialog)
{
    QString text = titleLine(dialog);
    if (auto* menu = qobject_cast<QMenu*>(dialog)) {
        for (const QAction* action : menu->actions())
            if (!action->isSeparator() && action->isVisible())
                text += '\n' + action->text();
        return text;
    }
    for (QWidget* w : dialog->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(dialog))
            continue;
        QString shown;
        if (auto* label = qobject_cast<QLabel*>(w))
            shown = plain(label->text(), label->textFormat());
        else if (auto* log = qobject_cast<QPlainTextEdit*>(w))
            shown = log->toPlainText();
        else if (auto* rich = qobject_cast<QTextEdit*>(w))
            shown = rich->toPlainText();
        shown = shown.trimmed();
        if (!shown.isEmpty())
            text += '\n' + shown;
    }
    return text;
}
