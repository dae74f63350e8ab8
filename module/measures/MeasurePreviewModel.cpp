/*
 * Table model of an import preview that stores little per row and asks a PreviewCellSource for the
 * rest. Column 0 shows the row's status text and check box from the model's own rows; other
 * columns come from the source unless setData() has put a value over the cell. Those values live
 * in m_set by row and column until the cell is forgotten by a verdict, a redraw or clear(). Status
 * and verdict texts are stored once in m_texts, and rows hold their numbers.
 */
#include "measures/MeasurePreviewModel.h"

// The source is used without a null test in data(), setData() and flags(), so it must be a live
// object for as long as views use the model.
MeasurePreviewModel::MeasurePreviewModel(const PreviewCellSource* source, QObject* parent)
    : QAbstractTableModel(parent), m_source(source)
{
}

void MeasurePreviewModel::setCaptions(const QStringList& captions)
{
    if (captions == m_captions)
        return;
    // Columns are added or removed at the right end: going from 5 captions to 7 inserts columns 5
    // to 6, going back removes the same two. Qt needs the begin call before m_captions changes and
    // the end call after it, since columnCount() reads m_captions.
    const int before = m_captions.size();
    if (captions.size() > before)
        beginInsertColumns(QModelIndex(), before, captions.size() - 1);
    else if (captions.size() < before)
        beginRemoveColumns(QModelIndex(), captions.size(), before - 1);
    m_captions = captions;
    if (captions.size() > before)
        endInsertColumns();
    else if (captions.size() < before)
        endRemoveColumns();
    // Columns that stayed may have a new caption too, so the whole header is announced as changed.
    if (!captions.isEmpty())
        emit headerDataChanged(Qt::Horizontal, 0, captions.size() - 1);
}

// Gives equal texts one number, the index in m_texts, so that many rows with the same status share
// one string. Number 0 is reserved for the empty text and is not entered in m_textNumbers.
int MeasurePreviewModel::textNumber(const QString& text)
{
    if (text.isEmpty())
        return 0;
    auto known = m_textNumbers.constFind(text);
    if (known != m_textNumbers.constEnd())
        return known.value();
    m_texts.append(text);
    m_textNumbers.insert(text, m_texts.size() - 1);
    return m_texts.size() - 1;
}

void MeasurePreviewModel::appendRow(const QString& status, bool checked, bool enabled)
{
    beginInsertRows(QModelIndex(), m_rows.size(), m_rows.size());
    Row row;
    row.status = textNumber(status);
    row.checked = checked;
    row.enabled = enabled;
    m_rows.append(row);
    endInsertRows();
}

void MeasurePreviewModel::clear()
{
    if (m_rows.isEmpty())
        return;
    beginResetModel();
    m_rows.clear();
    m_rows.squeeze();
    // Entry 0 stays for the empty text. m_texts and m_textNumbers must be cut back together, or a
    // remembered number would point past the end of m_texts.
    m_texts.resize(1);
    m_textNumbers.clear();
    m_set.clear();
    endResetModel();
}

// The row must exist, as it is not checked here. An unchanged text sends no signal, which spares
// the views a repaint.
void MeasurePreviewModel::setStatus(int row, const QString& text)
{
    const int status = textNumber(text);
    Row& r = m_rows[row];
    if (r.status == status)
        return;
    r.status = status;
    emit dataChanged(index(row, 0), index(row, 0));
}

void MeasurePreviewModel::setCheck(int row, bool checked, bool enabled)
{
    Row& r = m_rows[row];
    if (r.checked == checked && r.enabled == enabled)
        return;
    r.checked = checked;
    r.enabled = enabled;
    emit dataChanged(index(row, 0), index(row, 0));
}

void MeasurePreviewModel::setVerdict(int row, int column, const QString& text, int code)
{
    const int verdict = textNumber(text);
    Row& r = m_rows[row];
    // data() prefers a set value to the source, so it is dropped here; otherwise it would go on
    // covering what the source gives for this cell.
    forgetCell(row, column);
    if (r.verdict == verdict && r.verdictCode == code)
        return;
    r.verdict = verdict;
    r.verdictCode = code;
    emit dataChanged(index(row, column), index(row, column));
}

void MeasurePreviewModel::redraw(int row)
{
    // Starts at column 1 because setData() stores column 0 in the row itself, not in m_set. After
    // this the row's other cells come from the source again.
    for (int column = 1; column < m_captions.size(); ++column)
        forgetCell(row, column);
    emit dataChanged(index(row, 0), index(row, m_captions.size() - 1));
}

void MeasurePreviewModel::forgetCell(int row, int column)
{
    if (!m_set.isEmpty())
        m_set.remove(keyOf(row, column));
}

int MeasurePreviewModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : m_rows.size();
}

int MeasurePreviewModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_captions.size();
}

QVariant MeasurePreviewModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return QVariant();
    const int row = index.row();
    const int column = index.column();
    if (column == 0) {
        const Row& r = m_rows[row];
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole: return m_texts[r.status];
        case Qt::CheckStateRole: return r.checked ? Qt::Checked : Qt::Unchecked;
        default: return m_source->previewCell(row, column, role);
        }
    }
    // Just these three roles can be overridden by setData(); the others, such as colours or fonts,
    // go straight to the source.
    if (!m_set.isEmpty() && (role == Qt::DisplayRole || role == Qt::EditRole || role == Qt::UserRole)) {
        auto set = m_set.constFind(keyOf(row, column));
        if (set != m_set.constEnd()) {
            if (role == Qt::UserRole && set->hasUser)
                return set->user;
            if (role != Qt::UserRole && set->hasText)
                return set->text;
        }
    }
    return m_source->previewCell(row, column, role);
}

bool MeasurePreviewModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return false;
    const int row = index.row();
    const int column = index.column();
    if (column == 0) {
        if (role == Qt::CheckStateRole) {
            // Qt::PartiallyChecked counts as unchecked, since the value is compared with
            // Qt::Checked alone.
            const bool checked = value.toInt() == Qt::Checked;
            if (checked == m_rows[row].checked)
                return true;
            m_rows[row].checked = checked;
            emit dataChanged(index, index, {role});
            return true;
        }
        if (role == Qt::DisplayRole || role == Qt::EditRole) {
            setStatus(row, value.toString());
            return true;
        }
        return false;
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::UserRole)
        return false;
    // As an item: an unchanged value tells nobody.
    if (data(index, role) == value && data(index, role).userType() == value.userType())
        return true;
    // Reached only when value or type differs from what data() returns; the type is compared too
    // because QVariant can find an int 5 equal to a double 5.0. The first write to a cell creates
    // its entry here.
    SetCell& set = m_set[keyOf(row, column)];
    if (role == Qt::UserRole) {
        set.user = value;
        set.hasUser = true;
        // The half that was not written is copied from the source now, so text and user value are
        // held together from the first write on. Later changes in the source do not show in either
        // until forgetCell() removes the entry.
        if (!set.hasText) {
            set.text = m_source->previewCell(row, column, Qt::DisplayRole);
            set.hasText = true;
        }
    } else {
        set.text = value;
        set.hasText = true;
        if (!set.hasUser) {
            set.user = m_source->previewCell(row, column, Qt::UserRole);
            set.hasUser = true;
        }
    }
    emit dataChanged(index, index, {role});
    return true;
}

Qt::ItemFlags MeasurePreviewModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
    // The enabled flag of a row governs column 0 alone: a disabled row keeps its check box
    // visible, but Qt's views do not let the user toggle it. Other columns stay enabled, and the
    // source decides which can be edited.
    if (index.column() == 0) {
        flags |= Qt::ItemIsUserCheckable;
        if (index.row() < m_rows.size() && m_rows[index.row()].enabled)
            flags |= Qt::ItemIsEnabled;
        return flags;
    }
    flags |= Qt::ItemIsEnabled;
    if (m_source->previewCellEditable(index.row(), index.column()))
        flags |= Qt::ItemIsEditable;
    return flags;
}

QVariant MeasurePreviewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_captions.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return m_captions[section];
    // A role that was not set for this section gives an invalid QVariant, as value() on a missing
    // key returns a default without inserting it.
    return m_headerRoles.value(section).value(role);
}

bool MeasurePreviewModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role)
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_captions.size())
        return false;
    // Display and edit roles share the caption itself, so setCaptions() later compares against the
    // text written here. Other roles are kept by section number, and setCaptions() leaves them in
    // place.
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        m_captions[section] = value.toString();
    else
        m_headerRoles[section][role] = value;
    emit headerDataChanged(orientation, section, section);
    return true;
}
