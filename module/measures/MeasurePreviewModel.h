#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QStringList>
#include <QVariant>
#include <QVector>

// Where an import's preview takes the cells it does not keep itself: drawn
// from the row's record each time the view asks for one.
class PreviewCellSource
{
public:
    virtual ~PreviewCellSource() = default;
    // A cell's text (DisplayRole), value (UserRole) or other role; an
    // invalid value for a cell the row does not have.
    virtual QVariant previewCell(int row, int column, int role) const = 0;
    virtual bool previewCellEditable(int row, int column) const = 0;
};

// The rows of a measurement import's preview, one a record of the source
// (the row's number is the record's): the first column's status text, check
// box and whether it can be ticked are kept a row, as is the kind's verdict;
// every other cell is drawn by the source from the record when it is shown,
// sorted or sized. A text or value set into a cell (an edit, a choice from a
// list) is kept until the row is redrawn from its record. The statuses and
// verdicts are few texts shared by many rows: each is kept once and a row
// holds its number, so that a row costs 16 bytes (a file of 300,000 lines
// keeps under 5 MB here), where an item a cell took close to two kilobytes.
class MeasurePreviewModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    MeasurePreviewModel(const PreviewCellSource* source, QObject* parent = nullptr);

    void setCaptions(const QStringList& captions);

    void appendRow(const QString& status, bool checked, bool enabled);
    // Room for that many rows at once, before a file's rows are appended.
    void reserve(int rows) { m_rows.reserve(rows); }
    void clear();

    bool isChecked(int row) const { return m_rows[row].checked; }
    bool isEnabled(int row) const { return m_rows[row].enabled; }
    const QString& verdictText(int row) const { return m_texts[m_rows[row].verdict]; }
    int verdictCode(int row) const { return m_rows[row].verdictCode; }

    // Each says when something changed, as an edited cell does.
    void setStatus(int row, const QString& text);
    void setCheck(int row, bool checked, bool enabled);
    void setVerdict(int row, int column, const QString& text, int code);
    // Forgets what was set into the row's cells: they are drawn from the record again.
    void redraw(int row);
    // Forgets what was set into one cell, saying nothing.
    void forgetCell(int row, int column);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role) override;

private:
    // The texts by their number in m_texts.
    struct Row
    {
        int status = 0;
        int verdict = 0;
        int verdictCode = 0;
        bool checked = false;
        bool enabled = false;
    };
    // The number of a text in m_texts, kept there on its first use.
    int textNumber(const QString& text);
    // What was set into a cell, in place of what its record gives.
    struct SetCell
    {
        QVariant text;
        QVariant user;
        bool hasText = false;
        bool hasUser = false;
    };
    static quint64 keyOf(int row, int column) { return (quint64(quint32(row)) << 16) | quint16(column); }

    const PreviewCellSource* m_source;
    QStringList m_captions;
    QHash<int, QHash<int, QVariant>> m_headerRoles;  // by section, roles other than the caption
    QVector<Row> m_rows;
    QVector<QString> m_texts{QString()};  // the rows' statuses and verdicts; the first empty
    QHash<QString, int> m_textNumbers;
    QHash<quint64, SetCell> m_set;
};
