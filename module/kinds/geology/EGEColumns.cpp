/*
 * Lists the columns of geology_ege_catalog by reading their comments from PostgreSQL's system
 * catalogue. Both loaders share one query and one comment parser; loadEgeColumns keeps each column
 * the query yields, loadEgeFormColumns only those whose comment gives a group and a caption. An
 * empty list can mean no connection, a failed query or no such column.
 */
#include "kinds/geology/EGEColumns.h"

#include "core/Sql.h"

#include <QStringList>

// "A|*B|1:x;2:y" gives group A, caption B, required set, and the options 1 for x and 2 for y.
// Without a "|" it returns false and leaves info as it was; parts after the third are ignored.
bool parseEgeColumnComment(const QString& comment, EGEColumnInfo* info)
{
    const QStringList parts = comment.split(QLatin1Char('|'));
    if (parts.size() < 2)
        return false;
    info->group = parts[0].trimmed();
    QString caption = parts[1].trimmed();
    if (caption.startsWith(QLatin1Char('*'))) {
        info->required = true;
        caption = caption.mid(1).trimmed();
    }
    info->caption = caption;
    if (parts.size() > 2) {
        for (const QString& piece : parts[2].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QStringList kv = piece.split(QLatin1Char(':'), Qt::SkipEmptyParts);
            // A piece that does not split into two filled halves, such as "1:" or "1:2:3", is
            // dropped without failing the whole comment.
            if (kv.size() == 2 && !kv[0].trimmed().isEmpty() && !kv[1].trimmed().isEmpty())
                info->options.insert(kv[0].trimmed(), kv[1].trimmed());
        }
    }
    return true;
}

namespace {

struct CommentedColumn {
    QString name, dataType, comment;
    bool notNull = false;
};

// The catalogue's columns that carry a comment, in table order, but for ege_id and project_id.
QList<CommentedColumn> commentedColumns(PGconn* conn)
{
    QList<CommentedColumn> columns;
    if (!conn || PQstatus(conn) != CONNECTION_OK)
        return columns;
    // Dropped columns stay in pg_attribute and system columns have negative numbers, hence the two
    // filters.
    const sql::Result r = sql::exec(
        conn, QStringLiteral("SELECT a.attname, pg_catalog.format_type(a.atttypid, a.atttypmod), "
                             "pg_catalog.col_description(a.attrelid, a.attnum), a.attnotnull FROM pg_catalog.pg_attribute a "
                             "WHERE a.attrelid = 'geology_ege_catalog'::regclass AND a.attnum > 0 AND NOT a.attisdropped "
                             "AND pg_catalog.col_description(a.attrelid, a.attnum) IS NOT NULL ORDER BY a.attnum"));
    if (!r.tuplesOk())
        return columns;
    for (int row = 0; row < r.rows(); ++row) {
        const QString name = r.text(row, 0);
        if (name == QLatin1String("ege_id") || name == QLatin1String("project_id"))
            continue;
        columns.append({name, r.text(row, 1), r.text(row, 2), r.text(row, 3) == QLatin1String("t")});
    }
    return columns;
}

} // namespace

QList<EGEColumnInfo> loadEgeColumns(PGconn* conn)
{
    QList<EGEColumnInfo> columns;
    for (const CommentedColumn& column : commentedColumns(conn)) {
        EGEColumnInfo info;
        info.name = column.name;
        info.dataType = column.dataType;
        // A comment without "|" still keeps its column here, with group and caption left unset;
        // the CSV exchange uses only the name and the type.
        parseEgeColumnComment(column.comment, &info);
        columns.append(info);
    }
    return columns;
}

QList<EGEColumnInfo> loadEgeFormColumns(PGconn* conn)
{
    QList<EGEColumnInfo> columns;
    for (const CommentedColumn& column : commentedColumns(conn)) {
        if (column.comment.isEmpty())
            continue;
        EGEColumnInfo info;
        info.name = column.name;
        info.dataType = column.dataType;
        if (!parseEgeColumnComment(column.comment, &info) || info.group.isEmpty() || info.caption.isEmpty())
            continue;
        // NOT NULL makes the field required even without a "*"; a nullable column keeps what the
        // comment said.
        if (column.notNull)
            info.required = true;
        columns.append(info);
    }
    return columns;
}
