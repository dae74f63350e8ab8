#pragma once

#include <QMessageBox>
#include <QString>

class QWidget;

// A question asked once per row of a long run (overwrite a measurement,
// replace an element...) with "yes / yes for all / no / no for all".
enum class ForAllAnswer { Ask, YesToAll, NoToAll };

struct YesNoForAllTexts
{
    QString yes = QStringLiteral("Да");
    QString yesToAll = QStringLiteral("Да для всех");
    QString no = QStringLiteral("Нет");
    QString noToAll = QStringLiteral("Нет для всех");
};

// Shows the question and returns the button pressed (Yes, YesToAll, No,
// NoToAll; No when the box is closed without an answer).
QMessageBox::StandardButton askYesNoAll(QWidget* parent, const QString& title, const QString& text,
                                        const YesNoForAllTexts& texts = {});

// True for "yes". A "for all" answer given earlier is returned without asking;
// a new one is remembered.
bool askYesNoForAll(QWidget* parent, const QString& title, const QString& text, ForAllAnswer& remembered,
                    const YesNoForAllTexts& texts = {});
