#include "palettes/ManagerKinds.h"

const QVector<ManagerKind>& managerKinds()
{
    static const QVector<ManagerKind> kinds = {
        {QStringLiteral("dm"), QStringLiteral("Деформационные марки"), QStringLiteral("dm_elements"),
         QStringLiteral("dm_meas"), QStringLiteral("meas_dm_id"), QStringLiteral("dm_inspection"),
         QStringLiteral("Деформационная марка %1 уже содержит ведомость обследования для цикла '%2' \n Заменить её?")},
        {QStringLiteral("ts"), QStringLiteral("Термометрические скважины"), QStringLiteral("ts_elements"),
         QStringLiteral("ts_meas"), QStringLiteral("meas_ts_id"), QStringLiteral("ts_inspection"),
         QStringLiteral("Термоскважина %1 уже содержит ведомость обследования для цикла '%2' \n Заменить её?")},
        {QStringLiteral("rp"), QStringLiteral("Реперы"), QStringLiteral("rp_elements"), QStringLiteral("rp_meas"),
         QStringLiteral("meas_rp_id"), QStringLiteral("rp_inspection"),
         QStringLiteral("Репер %1 уже содержит ведомость обследования для цикла '%2' \n Заменить её?")},
        {QStringLiteral("tss"), QStringLiteral("Точки снегомерной съемки"), QStringLiteral("tss_elements"),
         QStringLiteral("tss_meas"), QStringLiteral("meas_id"), QStringLiteral("tss_inspection"),
         QStringLiteral("Точка снегомерной съемки %1 уже содержит ведомость обследования для цикла '%2' \n Заменить её?")},
        {QStringLiteral("ggs"), QStringLiteral("Гидрогеологические скважины"), QStringLiteral("ggs_elements"),
         QStringLiteral("ggs_meas"), QStringLiteral("meas_id"), QStringLiteral("ggs_inspection"),
         QStringLiteral("Гидрогеологическая скважина %1 уже содержит ведомость обследования для цикла '%2' \n Заменить её?")},
        {QStringLiteral("tsg"), QStringLiteral("Термостабилизационные элементы"), QStringLiteral("tsg_elements"),
         QStringLiteral("tsg_meas"), QStringLiteral("meas_id"), QStringLiteral("tsg_inspection"),
         QStringLiteral("Термостабилизационный элемент %1 уже содержит ведомость обследования для цикла '%2' \n Заменить её?")},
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
