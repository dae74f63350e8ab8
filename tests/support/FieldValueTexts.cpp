/*
 * Builds value texts from prefixes of one digit string plus a hand-picked list, then mirrors them
 * with a minus sign. Zero is added last, so it appears without a sign.
 */
#include "support/FieldValueTexts.h"

QStringList fieldValueTexts()
{
    const QString digits = QStringLiteral("12345678901234567");
    QStringList texts;
    for (int n = 1; n <= 17; ++n) {
        const QString d = digits.left(n);
        // For n = 3 this gives 123, 0.123 and 0.000123, and the next step adds 1.23. At n = 9 the
        // seven-digit split adds 1234567.89.
        texts << d << QStringLiteral("0.") + d << QStringLiteral("0.000") + d;
        if (n > 1)
            texts << d.left(1) + QLatin1Char('.') + d.mid(1);
        if (n > 7)
            texts << d.left(7) + QLatin1Char('.') + d.mid(7);
    }
    texts << QStringLiteral("0.5") << QStringLiteral("2.5") << QStringLiteral("0.25") << QStringLiteral("0.125")
          << QStringLiteral("0.05") << QStringLiteral("0.005") << QStringLiteral("0.0005") << QStringLiteral("1.005")
          << QStringLiteral("2.675") << QStringLiteral("0.455") << QStringLiteral("1.725") << QStringLiteral("0.045")
          << QStringLiteral("1.45") << QStringLiteral("0.000001") << QStringLiteral("7000000.123456789")
          << QStringLiteral("9999999.999999999") << QStringLiteral("10000000") << QStringLiteral("0.1")
          << QStringLiteral("0.3");
    // A copy takes the negatives, as appending to the list being walked would break the loop.
    QStringList signedTexts = texts;
    for (const QString& t : texts)
        signedTexts << QLatin1Char('-') + t;
    return signedTexts << QStringLiteral("0");
}
