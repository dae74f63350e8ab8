#pragma once

#include <QRegularExpression>
#include <QString>

// A transcript with the advice that follows a command's no-connection text
// ("Не установлено соединение с базой данных") taken out, for tests that count
// or compare those lines; the advice itself is checked where the text is made.
inline QString withoutNoConnectionAdvice(QString transcript)
{
    static const QRegularExpression advice(QStringLiteral(
        "(: к| К)оманда не выполнена, в базу данных ничего не записано\\. [^\\n]*? выполните команду снова\\."));
    return transcript.remove(advice);
}
