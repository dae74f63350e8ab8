#include "elements/SyncFindings.h"

#include "core/HostOutput.h"

#include <QDir>
#include <QSaveFile>

void SyncFindings::report(const QString& sort, const QString& message)
{
    int& count = m_counts[sort];
    if (count == 0)
        m_sorts << sort;
    if (count < kShown)
        hostPrint(message);
    ++count;
    const QByteArray line = QStringRef(&message).trimmed().toUtf8();
    // Room grows by half again at a time: a list of thousands of lines is not copied for each.
    if (m_all.capacity() < m_all.size() + line.size() + 1)
        m_all.reserve((m_all.size() + line.size() + 1) * 3 / 2);
    m_all += line;
    m_all += '\n';
    ++m_total;
}

void SyncFindings::summarise()
{
    for (const QString& sort : m_sorts) {
        const int count = m_counts.value(sort);
        if (count > kShown) {
            m_held = true;
            hostPrint(QStringLiteral("\n ... и ещё %1 (всего %2): %3").arg(count - kShown).arg(count).arg(sort));
        }
        m_counts.remove(sort);
    }
    m_sorts.clear();
}

void SyncFindings::finish(const QString& listPath)
{
    summarise();
    if (!m_held)
        return;
    QSaveFile file(listPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(m_all) != m_all.size() || !file.commit()) {
        hostPrint(QStringLiteral("\n Не удалось записать список сообщений синхронизации в файл %1")
                      .arg(QDir::toNativeSeparators(listPath)));
        return;
    }
    hostPrint(QStringLiteral("\n Все сообщения синхронизации (%1) записаны в файл %2; места отмечены кругами на слое "
                             "VELKA_ERROR_SYNC")
                  .arg(m_total)
                  .arg(QDir::toNativeSeparators(listPath)));
}
