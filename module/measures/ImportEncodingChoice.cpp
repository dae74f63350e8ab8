#include "measures/ImportEncodingChoice.h"

#include <QFile>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QTextCodec>

// ASCII bytes are whole characters and no sequence of more bytes holds one:
// only the runs of other bytes are decoded, each on its own.
bool isValidUtf8(const QByteArray& bytes)
{
    QTextCodec* utf8 = QTextCodec::codecForName("UTF-8");
    const char* data = bytes.constData();
    const int size = bytes.size();
    int at = 0;
    while (at < size) {
        if (static_cast<unsigned char>(data[at]) < 0x80) {
            ++at;
            continue;
        }
        const int from = at;
        while (at < size && static_cast<unsigned char>(data[at]) >= 0x80)
            ++at;
        QTextCodec::ConverterState state;
        utf8->toUnicode(data + from, at - from, &state);
        if (state.invalidChars != 0 || state.remainingChars != 0)
            return false;
    }
    return true;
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
    // Before a file is picked the group shows the encoding one is read in by default.
    const QScopedValueRollback<bool> setting(m_setting, true);
    utf8->setChecked(true);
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
