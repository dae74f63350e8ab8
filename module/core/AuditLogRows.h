#pragma once

#include "core/Sql.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QStringList>
#include <QVector>

// The audit log's rows as the viewer shows them, six read-only text columns:
// table, operation, user, time ("yyyy-MM-dd HH:mm:ss", this computer's local
// time), old data and new data. A page of rows is added at once, so that the
// views and the proxy over it take it in one step however many rows it has.
class AuditLogRowsModel : public QAbstractTableModel
{
public:
    explicit AuditLogRowsModel(QObject* parent = nullptr);

    // Removes every row and names the columns (none before the first read).
    void clear(const QStringList& headers);
    // Adds the rows of a page as auditlog::Pages::next gives them.
    void appendPage(const sql::Result& page);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    struct Row
    {
        // Texts repeated over many rows (tables, operations, users, times) are shared.
        QString table, operation, user, time;
        // The data texts as the server sent them (UTF-8), read when shown.
        QByteArray oldData, newData;
    };
    QString shared(const char* text, int length);
    QString timeText(qint64 seconds);

    QStringList m_headers;
    QVector<Row> m_rows;
    QHash<QByteArray, QString> m_texts;
    qint64 m_lastSeconds = -1;
    QString m_lastTime;
};
