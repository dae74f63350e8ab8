/*
 * Holds the fixed list of element kinds and finds one by its prefix. Table names and the question
 * about replacing a sheet are composed from a few literals when the list is first asked for, and
 * later lookups read that same list.
 */
#include "palettes/ManagerKinds.h"

namespace {

// A kind's tables are named by its prefix; its question names the element.
ManagerKind kindOf(const char* prefix, const char* selectorText, const char* measIdColumn, const char* elementNoun)
{
    // Prefix "dm" gives dm_elements, dm_meas and dm_inspection; the measurement id column is
    // passed in because it differs between kinds without following the prefix.
    const QString p = QString::fromLatin1(prefix);
    return {p,
            QString::fromUtf8(selectorText),
            p + QStringLiteral("_elements"),
            p + QStringLiteral("_meas"),
            QString::fromLatin1(measIdColumn),
            p + QStringLiteral("_inspection"),
            QString::fromUtf8(elementNoun)
                + QStringLiteral(" %1 уже содержит ведомость обследования для цикла '%2' \n Заменить её?"),
            QString::fromUtf8(elementNoun)};
}

} // namespace

const QVector<ManagerKind>& managerKinds()
{
    // Static because managerKind hands out pointers to these elements, which must stay valid after
    // the call.
    static const QVector<ManagerKind> kinds = {
        kindOf("dm", "Деформационные марки", "meas_dm_id", "Деформационная марка"),
        kindOf("ts", "Термометрические скважины", "meas_ts_id", "Термоскважина"),
        kindOf("rp", "Реперы", "meas_rp_id", "Репер"),
        kindOf("tss", "Точки снегомерной съемки", "meas_id", "Точка снегомерной съемки"),
        kindOf("ggs", "Гидрогеологические скважины", "meas_id", "Гидрогеологическая скважина"),
        kindOf("tsg", "Термостабилизационные элементы", "meas_id", "Термостабилизационный элемент"),
    };
    return kinds;
}

const ManagerKind* managerKind(const QString& prefix)
{
    for (const ManagerKind& kind : managerKinds())
        if (kind.prefix == prefix)
            return &kind;
    return nullptr;
}
