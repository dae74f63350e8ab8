#include "measures/PreviewItem.h"

QVariant PreviewItem::data(int role) const
{
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: return m_hasText ? QVariant(m_text) : QVariant();
    case Qt::UserRole: return m_user;
    case Qt::CheckStateRole: return m_check < 0 ? QVariant() : QVariant(m_check);
    default: return QStandardItem::data(role);
    }
}

// As QStandardItem::setData: an unchanged value tells nobody.
void PreviewItem::setData(const QVariant& value, int role)
{
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: {
        const bool has = value.isValid();
        const QString text = value.toString();
        if (has == m_hasText && text == m_text && (!has || value.userType() == QMetaType::QString))
            return;
        m_hasText = has;
        m_text = text;
        break;
    }
    case Qt::UserRole:
        if (m_user.userType() == value.userType() && m_user == value)
            return;
        m_user = value;
        break;
    case Qt::CheckStateRole: {
        const int check = value.isValid() ? value.toInt() : -1;
        if (check == m_check)
            return;
        m_check = check;
        break;
    }
    default:
        QStandardItem::setData(value, role);
        return;
    }
    emitDataChanged();
}
