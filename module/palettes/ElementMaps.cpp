/*
 * Registers the two map types with Qt's meta-type system and fills a text map from a query's first
 * two columns; a later row with the same key replaces the earlier one.
 */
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

RowsRead<StringMap> readStringMap(PGconn* conn, const QString& query)
{
    const sql::Result res = sql::exec(conn, query);
    if (!res.tuplesOk())
        return RowsRead<StringMap>::refusedBy(conn, res);
    StringMap map;
    for (int row = 0; row < res.rows(); ++row)
        map.insert(res.text(row, 0), res.text(row, 1));
    return map;
}
