/*
 * Times a map build from the object's construction and prints its stages once the quiet time has
 * passed; a build that printed no stage also ends without a message.
 */
#include "contours/MapBuildProgress.h"

#include "core/HostOutput.h"

MapBuildProgress::MapBuildProgress(qint64 quietMilliseconds) : m_quiet(quietMilliseconds)
{
    m_clock.start();
}

void MapBuildProgress::stage(const QString& name)
{
    const qint64 elapsed = m_clock.elapsed();
    if (elapsed < m_quiet)
        return;
    hostPrint(QStringLiteral("\nПостроение карты: %1 (%2 с)").arg(name, QString::number(elapsed / 1000.0, 'f', 1)));
    m_spoke = true;
}

void MapBuildProgress::finish()
{
    if (m_spoke)
        hostPrint(QStringLiteral("\nКарта построена за %1 с").arg(QString::number(m_clock.elapsed() / 1000.0, 'f', 1)));
}
