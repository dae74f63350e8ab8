/*
 * Keeps the path of the last opened project in the user's settings and names it on the command
 * line at the next start if the file is still there.
 */
#include "core/LastProject.h"

#include "core/HostOutput.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace {

const QString kKey = QStringLiteral("project/last");

QSettings settings()
{
    return QSettings(QStringLiteral("velka"), QStringLiteral("velka"));
}

} // namespace

void rememberLastProject(const QString& path)
{
    // Made absolute, since a later start may have another working directory.
    settings().setValue(kKey, QFileInfo(path).absoluteFilePath());
}

QString lastProject()
{
    const QString path = settings().value(kKey).toString();
    // A missing file leaves the setting alone, so it is offered again once it is back.
    return !path.isEmpty() && QFileInfo(path).isFile() ? path : QString();
}

void offerLastProject()
{
    const QString path = lastProject();
    if (path.isEmpty())
        return;
    hostPrint(QStringLiteral("\nПоследний открытый проект: %1. Открыть: VELKA_LOADPROJECT (меню «Проекты › Открыть "
                             "проект...»), окно выбора откроется на этом файле.\n")
                  .arg(QDir::toNativeSeparators(path)));
}
