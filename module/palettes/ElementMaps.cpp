#include "palettes/ElementMaps.h"

#include "core/Sql.h"

void registerElementMapTypes()
{
    static const bool done = [] {
        qRegisterMetaType<StringMap>("StringMap");
        qRegisterMetaType<ComboData>("ComboData");
        return true;
    }();
    Q_UNUSED(done);
}

bool loadStringMap(PGconn* conn, const QString& query, StringMap& map)
{
    if (!conn)
        return false;
    const sql::Result res = sql::exec(conn, query);
    if (!res.tuplesOk())
        return false;
    map.clear();
    for (int row = 0; row < res.rows(); ++row)
        map.insert(res.text(row, 0), res.text(row, 1));
    return true;
}
