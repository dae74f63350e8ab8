#pragma once

#include <QString>

// The word for rows after their count, as Russian agrees it with the number:
// "1 строка", "3 строки", "12 строк", "21 строка".
inline QString rowsWord(qint64 n)
{
    const qint64 tens = n % 100, ones = n % 10;
    if (tens >= 11 && tens <= 14)
        return QStringLiteral("строк");
    return ones == 1 ? QStringLiteral("строка") : ones >= 2 && ones <= 4 ? QStringLiteral("строки") : QStringLiteral("строк");
}
