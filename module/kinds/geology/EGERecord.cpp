/*
 * Reads one catalogue row into plain members, replacing NULL by defaults, deletes that row, and
 * counts the layers that refer to it. load takes the result by fixed positions, so its SELECT
 * list, its column numbers and the order of numberColumns must be changed together.
 */
#include "kinds/geology/EGERecord.h"

#include "core/ProjectContext.h"
#include "core/Sql.h"

const QStringList& EGERecord::numberColumns()
{
    static const QStringList columns = {
        "rho", "rho_s", "rho_d", "e_void", "n_porosity", "w_tot", "sr", "w_l", "w_p", "ip",
        "il", "e_mod", "c_coh", "phi", "t_bf", "lambda_th", "lambda_f", "c_th_vol", "c_f_vol", "q_ph",
        "d_sal", "i_tot", "i_i", "raf_exp", "r_c_exp"};
    return columns;
}

EGERecord::EGERecord(int egeId) : ege_id(egeId)
{
    // A failed load is visible only through loaded, which then stays false while the members keep
    // their defaults.
    load();
}

EGERecord::EGERecord(int egeId, PGconn* conn) : ege_id(egeId)
{
    load(conn);
}

bool EGERecord::load()
{
    ProjectContext& ctx = projectContext();
    if (!ctx.checkConnection() || !ctx.connection())
        return false;
    return load(ctx.connection());
}

bool EGERecord::load(PGconn* conn)
{
    const sql::Result r = sql::execParams(
        conn,
        QStringLiteral("SELECT ege_id, project_id, code, name, description, hatch_pattern_name, hatch_scale, color_hex, "
                       "rho, rho_s, rho_d, e_void, n_porosity, w_tot, sr, w_l, w_p, ip, il, e_mod, c_coh, phi, t_bf, "
                       "lambda_th, lambda_f, c_th_vol, c_f_vol, q_ph, salinization_type, d_sal, i_tot, i_i, raf_exp, "
                       "r_c_exp, soil_type_sp25, sand_granularity FROM geology_ege_catalog WHERE ege_id = $1"),
        {ege_id});
    // Checked before any member is set, so a failed load leaves the record as it was.
    if (!r.tuplesOk() || r.rows() != 1)
        return false;
    auto text = [&](int col, const QString& fallback = QString()) { return r.isNull(0, col) ? fallback : r.text(0, col); };
    auto real = [&](int col, double fallback) { return r.isNull(0, col) ? fallback : r.toDouble(0, col); };
    ege_id = r.toInt(0, 0);
    project_id = r.isNull(0, 1) ? -1 : r.toInt(0, 1);
    code = text(2);
    name = text(3);
    description = text(4);
    hatch_pattern_name = text(5);
    hatch_scale = real(6, 1.0);
    color_hex = text(7, QStringLiteral("#FFFFFF"));
    const QStringList& numberNames = numberColumns();
    // The first twenty names, rho to q_ph, are result columns 8 to 27. Column 28 is
    // salinization_type, a text, so the last five names, d_sal to r_c_exp, are read separately
    // from columns 29 to 33.
    for (int i = 0; i < 20; ++i)
        numbers[numberNames[i]] = real(8 + i, 0);
    salinization_type = text(28, QStringLiteral("NON_SALINE"));
    for (int i = 0; i < 5; ++i)
        numbers[numberNames[20 + i]] = real(29 + i, 0);
    soil_type_sp25 = text(34);
    sand_granularity = text(35);
    loaded = true;
    return true;
}

bool EGERecord::remove(PGconn* conn)
{
    const sql::Result r =
        sql::execParams(conn, QStringLiteral("DELETE FROM geology_ege_catalog WHERE ege_id = $1"), {ege_id});
    // A DELETE that finds no row also succeeds, so true means the row is gone, not that it was
    // there.
    if (!r.commandOk())
        return false;
    loaded = false;
    // The other members keep their values; a later load on this record would look for -1.
    ege_id = -1;
    return true;
}

int egeUsageCount(PGconn* conn, int egeId)
{
    const sql::Result r =
        sql::execParams(conn, QStringLiteral("SELECT COUNT(*) FROM geology_layers WHERE ege_id = $1"), {egeId});
    if (!r.tuplesOk() || r.rows() != 1)
        return -1;
    // A count that does not fit an int gives -1, like a failed query, and is not mistaken for zero
    // use.
    bool ok = false;
    const int count = r.text(0, 0).toInt(&ok);
    return ok ? count : -1;
}

int EGERecord::usageCount(PGconn* conn) const
{
    return egeUsageCount(conn, ege_id);
}

bool EGERecord::isUsed(PGconn* conn) const
{
    return usageCount(conn) > 0;
}
