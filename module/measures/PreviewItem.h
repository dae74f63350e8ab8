#pragma once

#include <QStandardItem>
#include <QString>
#include <QVariant>

// A cell of an import's preview: the text, the user value, the check state
// and the flags kept in fields of their own instead of the role list every
// QStandardItem allocates and grows per role. Other roles are the base's.
// A file of 100,000 lines makes close to a million of them.
class PreviewItem : public QStandardItem
{
public:
    PreviewItem() = default;
    explicit PreviewItem(const QString& text) : m_text(text), m_hasText(true) {}

    QVariant data(int role = Qt::UserRole + 1) const override;
    void setData(const QVariant& value, int role = Qt::UserRole + 1) override;
    QStandardItem* clone() const override { return new PreviewItem(*this); }
    int type() const override { return UserType + 1; }

protected:
    PreviewItem(const PreviewItem& other) = default;

private:
    QString m_text;
    QVariant m_user;
    int m_check = -1;  // no check state
    int m_flags = -1;  // the base's flags
    bool m_hasText = false;
};
