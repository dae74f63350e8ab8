#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QRadioButton;

// Whether the bytes read as UTF-8 without a byte that is not UTF-8 (a
// sequence cut at the end included).
bool isValidUtf8(const QByteArray& bytes);

// The "Кодировка" group of an import dialog ("Windows 1251", "UTF-8"). A
// choice the user makes holds for every file picked afterwards. Until there
// is one, a picked file that is not valid UTF-8 is read as Windows-1251 and
// the group shows it; any other file as UTF-8, which the group shows before
// a file is picked.
class ImportEncodingChoice : public QObject
{
    Q_OBJECT
public:
    ImportEncodingChoice(QRadioButton* windows1251, QRadioButton* utf8, QObject* parent);

    // A file was picked: the group shows the encoding it is read in.
    void filePicked(const QString& path);
    bool userChose() const { return m_userChose; }

private:
    QRadioButton* m_windows1251;
    QRadioButton* m_utf8;
    bool m_userChose = false;
    bool m_setting = false;
};
