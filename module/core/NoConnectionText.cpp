#include "core/NoConnectionText.h"

QString noConnectionText(const QString& missing, const QString& host, const QString& port)
{
    int end = missing.size();
    while (end > 0 && missing.at(end - 1).isSpace())
        --end;
    // Every command checks the connection first and opens a new one when the
    // old one is gone: once the server answers, running the command again is enough.
    QString advice = host.isEmpty()
        ? QStringLiteral("команда не выполнена, в базу данных ничего не записано. Проект не загружен: загрузите "
                         "его (VELKA_LOADPROJECT) и выполните команду снова.")
        : QStringLiteral("команда не выполнена, в базу данных ничего не записано. Проверьте, что сервер базы "
                         "данных %1:%2 запущен и доступен по сети, и выполните команду снова.")
              .arg(host, port);
    // A text that ends its sentence is followed by a sentence of its own.
    if (end > 0 && missing.at(end - 1) == QLatin1Char('.')) {
        advice[0] = advice.at(0).toUpper();
        advice.prepend(QLatin1Char(' '));
    } else {
        advice.prepend(QStringLiteral(": "));
    }
    return missing.left(end) + advice + missing.mid(end);
}
