#include "core/WorkingDrawingFiles.h"

#include "core/HostOutput.h"
#include "core/WholeFile.h"

#include <QFile>

bool writeDrawingFile(const QString& path, const QByteArray& bytes)
{
    QString reason;
    if (wholefile::write(path, bytes, &reason))
        return true;
    hostPrint(wholefile::withReason(QStringLiteral("\n Не удается создать файл %1").arg(path), reason));
    return false;
}

QString replacedDrawingPath(const QString& path)
{
    return path + QStringLiteral(".bak");
}

bool keepReplacedDrawing(const QString& path, const QByteArray* replacement)
{
    QFile current(path);
    if (!current.exists())
        return true;
    if (!current.open(QIODevice::ReadOnly)) {
        hostPrint(QStringLiteral("\n Не удается прочитать файл %1").arg(path));
        return false;
    }
    const QByteArray bytes = current.readAll();
    if (bytes.size() < current.size()) {
        hostPrint(QStringLiteral("\n Ошибка чтения  %1").arg(path));
        return false;
    }
    // An empty file holds no work; an identical one loses nothing.
    if (bytes.isEmpty() || (replacement && bytes == *replacement))
        return true;
    const QString kept = replacedDrawingPath(path);
    if (!writeDrawingFile(kept, bytes))
        return false;
    hostPrint(QStringLiteral("\nПредыдущий чертеж позиции сохранен как %1\n").arg(kept));
    return true;
}
