#include "kinds/geology/EGEColumns.h"

#include "core/Sql.h"

#include <QStringList>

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
            if (kv.size() == 2 && !kv[0].trimmed().isEmpty() && !kv[1].trimmed().isEmpty())
                info->options.insert(kv[0].trimmed(), kv[1].trimmed());
        }
    }
    return true;
}

QList<EGEColumnInfo> loadEgeColumns(PGconn* conn)
{
    QList<EGEColumnInfo> columns;
    if (!conn || PQstatus(conn) != CONNECTION_OK)
        return columns;
    const sql::Result r = sql::exec(
        conn, QStringLiteral("SELECT a.attname, pg_catalog.format_type(a.atttypid, a.atttypmod), "
                             "pg_catalog.col_description(a.attrelid, a.attnum), a.attnotnull FROM pg_catalog.pg_attribute a "
                             "WHERE a.attrelid = 'geology_ege_catalog'::regclass AND a.attnum > 0 AND NOT a.attisdropped "
                             "AND pg_catalog.col_description(a.attrelid, a.attnum) IS NOT NULL ORDER BY a.attnum"));
    if (!r.tuplesOk())
        return columns;
    for (int row = 0; row < r.rows(); ++row) {
        EGEColumnInfo info;
        info.name = r.text(row, 0);
        if (info.name == QLatin1String("ege_id") || info.name == QLatin1String("project_id"))
            continue;
        info.dataType = r.text(row, 1);
        parseEgeColumnComment(r.text(row, 2), &info);
        columns.append(info);
    }
    return columns;
}

QList<EGEColumnInfo> loadEgeFormColumns(PGconn* conn)
{
    QList<EGEColumnInfo> columns;
    if (!conn || PQstatus(conn) != CONNECTION_OK)
        return columns;
    const sql::Result r = sql::exec(
        conn, QStringLiteral("SELECT     a.attname AS column_name,     pg_catalog.format_type(a.atttypid, a.atttypmod) AS "
                             "data_type,     pg_catalog.col_description(a.attrelid, a.attnum) AS comment,     "
                             "a.attnotnull AS is_not_null FROM pg_catalog.pg_attribute a WHERE a.attrelid = "
                             "'geology_ege_catalog'::regclass   AND a.attnum > 0   AND NOT a.attisdropped   AND "
                             "pg_catalog.col_description(a.attrelid, a.attnum) IS NOT NULL ORDER BY a.attnum"));
    if (!r.tuplesOk())
        return columns;
    for (int row = 0; row < r.rows(); ++row) {
        EGEColumnInfo info;
        info.name = r.text(row, 0);
        const QString comment = r.text(row, 2);
        if (info.name == QLatin1String("ege_id") || info.name == QLatin1String("project_id") || comment.isEmpty())
            continue;
        info.dataType = r.text(row, 1);
        if (!parseEgeColumnComment(comment, &info) || info.group.isEmpty() || info.caption.isEmpty())
            continue;
        if (r.text(row, 3) == QLatin1String("t"))
            info.required = true;
        columns.append(info);
    }
    return columns;
}
