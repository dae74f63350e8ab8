#pragma once

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <QTimer>

// Answers every message box that comes up with the button and records
// "title|text"; a box without that button takes its first one.
class MessageBoxAnswer
{
public:
    explicit MessageBoxAnswer(QMessageBox::StandardButton button)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this, button] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            texts << box->windowTitle() + "|" + box->text();
            QAbstractButton* b = box->button(button);
            (b ? b : box->buttons().first())->click();
        });
        m_timer.start(5);
    }
    QStringList texts;

private:
    QTimer m_timer;
};

// Answers the next input dialogs: with the text (accepted), or cancels when
// the text is null; records the proposed texts.
class InputAnswer
{
public:
    explicit InputAnswer(const QString& answer)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this, answer] {
            auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            proposed << dialog->windowTitle() + "|" + dialog->textValue();
            if (answer.isNull()) {
                dialog->reject();
            } else {
                dialog->setTextValue(answer);
                dialog->accept();
            }
        });
        m_timer.start(5);
    }
    QStringList proposed;

private:
    QTimer m_timer;
};
