#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <libpq-fe.h>

// One commented column of geology_ege_catalog. The comment reads
// "group|[*]caption|key:label;key:label"; "*" marks a required field.
struct EGEColumnInfo
{
    QString name;
    QString group;
    QString caption;
    QString dataType;  // the server's type name, e.g. "double precision"
    bool required = false;
    QMap<QString, QString> options;
};

// Splits a column comment into group, caption, required flag and options;
// false when it has fewer than two parts (the fields are then left empty).
bool parseEgeColumnComment(const QString& comment, EGEColumnInfo* info);

// Every commented column but ege_id and project_id, in table order (the CSV
// exchange); empty without a connection or when the query fails.
QList<EGEColumnInfo> loadEgeColumns(PGconn* conn);
// The columns of the edit form: those with a group and a caption; a NOT NULL
// column is required too.
QList<EGEColumnInfo> loadEgeFormColumns(PGconn* conn);

inline bool isTextColumnType(const QString& type)
{
    return type.contains(QLatin1String("character")) || type.contains(QLatin1String("text"));
}
inline bool isNumberColumnType(const QString& type)
{
    return type.contains(QLatin1String("double precision")) || type.contains(QLatin1String("numeric"));
}
