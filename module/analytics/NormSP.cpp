/*
 * Registers NormSP with Qt's metatypes once per process, and parses stored limits, where empty or
 * unreadable text becomes 0, not infinity.
 */
#include "analytics/NormSP.h"

void registerNormSP()
{
    static const int id = qRegisterMetaType<NormSP>("NormSP");
    Q_UNUSED(id);
}

double normLimitFromText(const QString& text)
{
    if (text.contains(QLatin1String("inf"), Qt::CaseInsensitive))
        return std::numeric_limits<double>::infinity();
    bool ok = false;
    const double v = text.toDouble(&ok);
    return ok ? v : 0;
}
