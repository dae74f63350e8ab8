/*
 * Answers the common roles from the item's own fields and passes the others to QStandardItem. A
 * negative check state or flags value means unset and reads back as an invalid variant, as the
 * base expects of a role never set.
 */
#include "measures/PreviewItem.h"

namespace {

// Where QStandardItem keeps its flags.
constexpr int kFlagsRole = Qt::UserRole - 1;

} // namespace

QVariant PreviewItem::data(int role) const
{
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: return m_hasText ? QVariant(m_text) : QVariant();
    case Qt::UserRole: return m_user;
    case Qt::CheckStateRole: return m_check < 0 ? QVariant() : QVariant(m_check);
    case kFlagsRole: return m_flags < 0 ? QVariant() : QVariant(m_flags);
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
        // A number whose text equals the stored one still counts as a change: 5 set over "5" is
        // kept as text and announced.
        if (has == m_hasText && text == m_text && (!has || value.userType() == QMetaType::QString))
            return;
        m_hasText = has;
        m_text = text;
        break;
    }
    case Qt::UserRole:
        // Types are compared first, since QVariant may convert when comparing and take 1 and 1.0
        // as equal.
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
    case kFlagsRole: {
        const int flags = value.isValid() ? value.toInt() : -1;
        if (flags == m_flags)
            return;
        m_flags = flags;
        break;
    }
    default:
        QStandardItem::setData(value, role);
        // The base announces its own change, so leaving here avoids a second signal.
        return;
    }
    emitDataChanged();
}
