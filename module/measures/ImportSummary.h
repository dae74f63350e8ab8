#pragma once

#include <QString>
#include <QStringList>

// The counters of an import whose rows are validated against earlier
// measurements, in the words the preview shows: a verified row is one with
// data and with its element, device, cycle and performer found; it is valid
// or, with the verdict its last column shows, one the import asks about
// before writing it ("содержит невалидные данные").
struct ValidatedImportCounts
{
    int total = 0;
    int withoutData = 0;
    int verified = 0;
    int valid = 0;
    // The verdict of each verified row that is not valid, as the row shows it.
    QStringList askedReasons;

    // "Всего: … | Без данных: … | Верифицированных: … (валидных …, с вопросом
    // при импорте …: <verdict> <n>; …)", the verdicts in order of first appearance.
    QString text() const;
};
