/*
 * Asks the host for a keyword and echoes the choice in the user's language, pairing the words
 * before and after the "_" of the list by position.
 */
#include "core/KeywordPrompt.h"

#include "core/HostOutput.h"
#include "nrxhostgate/edprompts.h"

#include <QRegularExpression>
#include <QStringList>

QString shownKeyword(const QString& keywords, const QString& global)
{
    const QStringList words = keywords.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    const int separator = words.indexOf(QStringLiteral("_"));
    if (separator < 0)
        return global;
    const int at = words.indexOf(global, separator + 1);
    // With "Да Нет _ Yes No" the separator is at 2 and "No" at 4, so word 4 - 2 - 1 = 1, "Нет", is
    // shown. The second test covers a global word without a local partner.
    return at > separator && at - separator - 1 < separator ? words[at - separator - 1] : global;
}

QString askKeyword(const QString& keywords, const QString& prompt, bool* empty)
{
    ncedInitGet(0, keywords.toStdWString().c_str());
    wchar_t answer[NCED_MAX_INPUT] = {0};
    const int status = ncedGetKword(prompt.toStdWString().c_str(), answer, NCED_MAX_INPUT);
    if (empty)
        *empty = status == RTNONE;
    if (status != RTNORM)
        return QString();
    const QString global = QString::fromWCharArray(answer);
    hostPrint(QStringLiteral("\n Выбор '%1'").arg(shownKeyword(keywords, global)));
    return global;
}
