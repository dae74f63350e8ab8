#include "measures/ImportEncodingChoice.h"

#include <QFile>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QTextCodec>

bool isValidUtf8(const QByteArray& bytes)
{
    QTextCodec::ConverterState state;
    QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
    return state.invalidChars == 0 && state.remainingChars == 0;
}

ImportEncodingChoice::ImportEncodingChoice(QRadioButton* windows1251, QRadioButton* utf8, QObject* parent)
    : QObject(parent), m_windows1251(windows1251), m_utf8(utf8)
{
    // Whatever ticks a button but this object is the user's choice.
    for (QRadioButton* button : {windows1251, utf8}) {
        connect(button, &QRadioButton::toggled, this, [this](bool checked) {
            if (checked && !m_setting)
                m_userChose = true;
        });
    }
}

void ImportEncodingChoice::filePicked(const QString& path)
{
    if (m_userChose)
        return;
    QFile file(path);
    const bool windows1251 = file.open(QIODevice::ReadOnly) && !isValidUtf8(file.readAll());
    const QScopedValueRollback<bool> setting(m_setting, true);
    (windows1251 ? m_windows1251 : m_utf8)->setChecked(true);
}
