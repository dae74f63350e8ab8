#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <libpq-fe.h>

// One entry of the EGE catalogue (geology_ege_catalog) with the defaults the
// module uses for NULL values.
class EGERecord
{
public:
    EGERecord() = default;
    // Sets the defaults, then loads the entry (on the project's connection).
    explicit EGERecord(int egeId);
    EGERecord(int egeId, PGconn* conn);

    // The soil properties read as numbers, in table order.
    static const QStringList& numberColumns();

    bool load();
    bool load(PGconn* conn);
    // Deletes the entry; on success the record is no longer loaded.
    bool remove(PGconn* conn);
    // True when a layer of any well refers to the entry; false also when the
    // count cannot be read (see usageCount).
    bool isUsed(PGconn* conn) const;
    // The layers of both kinds of well that refer to the entry, or -1 when the
    // count cannot be read.
    int usageCount(PGconn* conn) const;

    int ege_id = -1;
    int project_id = -1;
    QString code, name, description, hatch_pattern_name;
    double hatch_scale = 1.0;
    QString color_hex = QStringLiteral("#FFFFFF");
    QMap<QString, double> numbers;  // rho ... r_c_exp, 0 when NULL
    QString salinization_type = QStringLiteral("NON_SALINE");
    QString soil_type_sp25, sand_granularity;
    bool loaded = false;

    double number(const QString& column) const { return numbers.value(column, 0.0); }
};

// How many layers refer to an entry, or -1 when the count cannot be read.
int egeUsageCount(PGconn* conn, int egeId);
