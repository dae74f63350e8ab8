/*
 * Keeps a number at full precision behind its rounded text: show stores both, and read compares
 * the edit's text with the shown one to choose between the stored number and parsing.
 */
#include "measures/ShownNumberField.h"

#include "measures/MeasureNumber.h"

#include <QLineEdit>

void ShownNumberField::show(double value, int decimals)
{
    m_value = value;
    m_shown = QString::number(value, 'f', decimals);
    if (m_edit)
        m_edit->setText(m_shown);
}

bool ShownNumberField::read(double* value) const
{
    const QString typed = text();
    if (typed == m_shown) {
        *value = m_value;
        return true;
    }
    return measurenumber::read(typed, *value);
}

bool ShownNumberField::isAsShown() const
{
    return text() == m_shown;
}

QString ShownNumberField::statementText(double value, bool asShown, int decimals)
{
    // 17 significant digits bring a double back exactly.
    return asShown ? QString::number(value, 'g', 17) : QString::number(value, 'f', decimals);
}

QString ShownNumberField::text() const
{
    return m_edit ? m_edit->text() : QString();
}
