#pragma once

#include <QString>

class QLineEdit;

// A stored number shown in a line edit with a fixed number of decimals. Read
// back, a field whose text is still as shown gives the stored value unrounded;
// a changed text is read like a file value (MeasureNumber.h).
class ShownNumberField
{
public:
    ShownNumberField() = default;
    explicit ShownNumberField(QLineEdit* edit) : m_edit(edit) {}

    void show(double value, int decimals);
    // False (value untouched) when a changed text holds no number.
    bool read(double* value) const;
    // True while the text is the one shown.
    bool isAsShown() const;
    // The value for a statement: unrounded while the text is as shown, else
    // with the given decimals.
    static QString statementText(double value, bool asShown, int decimals);
    // The typed text, for messages.
    QString text() const;

private:
    QLineEdit* m_edit = nullptr;
    QString m_shown;
    double m_value = 0;
};
