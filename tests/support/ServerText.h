#pragma once

#include <QRegularExpression>
#include <QString>

// Whether a transcript holds text of the database server's as it comes (an
// error, a statement's position, a failed query) rather than the system's own
// words: what a command must never print after Esc or Cancel.
inline bool hasRawServerText(const QString& text)
{
    static const QRegularExpression serverText(QStringLiteral(
        "ERROR:|ОШИБКА:|FATAL:|LINE \\d|zero-length delimited identifier|Query execution failed|syntax error"));
    return text.contains(serverText);
}
