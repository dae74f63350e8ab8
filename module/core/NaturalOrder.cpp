#include "core/NaturalOrder.h"

#include <QCollator>
#include <QLocale>

namespace {

QCollator makeCollator()
{
    // Qt compares plainly under the C locale and ignores the numeric mode there.
    QLocale locale;
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::Russian, QLocale::Russia);
    QCollator collator(locale);
    collator.setNumericMode(true);
    return collator;
}

// One collator per default locale; rebuilt when the default locale changes.
const QCollator& naturalCollator()
{
    static thread_local QLocale cachedFor;
    static thread_local QCollator collator = makeCollator();
    if (QLocale() != cachedFor) {
        cachedFor = QLocale();
        collator = makeCollator();
    }
    return collator;
}

} // namespace

int naturalCompare(const QString& left, const QString& right)
{
    // A column's texts repeat (a table's name on many rows): the same text needs no collation.
    if (left == right)
        return 0;
    return naturalCollator().compare(left, right);
}

bool naturalLessThan(const QString& left, const QString& right)
{
    return naturalCompare(left, right) < 0;
}

QCollatorSortKey naturalSortKey(const QString& text)
{
    return naturalCollator().sortKey(text);
}
