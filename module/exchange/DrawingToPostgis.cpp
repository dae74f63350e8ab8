/*
 * Exports the geometry of a chosen layer, or of all layers, into the project's PostGIS table. The
 * command checks the connection, asks for the layer, sees to the table and asks whether to empty
 * it; only then does it sample the drawing and start writing. No transaction of the write is
 * therefore open while a dialog waits for the user. The emptying and the inserts share one outer
 * transaction, with a nested one around each insert.
 */
#include "exchange/DrawingToPostgis.h"

#include "nrxdbgate/NrxDbGate.h"
#include "core/HostOutput.h"
#include "core/ProjectContext.h"
#include "core/ServerRefusal.h"
#include "core/Sql.h"
#include "elements/SqlTransaction.h"
#include "exchange/LayerChoice.h"
#include "hostqt/qwinwidget.h"
#include "core/MapDrawing.h"
#include "nrxhostgate/mainwnd.h"

#include <QMessageBox>

namespace {

bool chooseExportLayer(QWidget* parent, NcDbDatabase* db, QString& layer)
{
    // The entry for all layers is put ahead of the drawing's own layer names.
    return chooseLayer(parent, QStringLiteral("Экспорт элементов чертежа в PostGIS"),
                       QStringLiteral("ВНИМАНИЕ!!! Операция необратима.\n\nВыберите слой:"),
                       QStringList{allLayersText()} + layerNamesOf(db), layer);
}

} // namespace

bool writeGeometries(PGconn* conn, const QVector<PointList>& lists, bool truncateFirst)
{
    SqlTransaction transaction(conn);
    if (truncateFirst) {
        // A DELETE, not a TRUNCATE: users have no right to truncate, and the
        // audit keeps each removed row.
        // A refusal is told in the system's words (who keeps the table), never the server's text.
        const sql::Result emptied = sql::exec(conn, QStringLiteral("DELETE FROM geometries;"));
        if (!emptied.commandOk()) {
            hostPrint(QStringLiteral("\nОшибка при очистке таблицы: %1").arg(writeRefusalText(conn, emptied)));
            return false;
        }
    }
    int written = 0;
    for (const PointList& points : lists) {
        // After an error PostgreSQL refuses further statements until a rollback, so without a unit
        // of its own the first refused list would take all later ones with it.
        SqlTransaction unit(conn);
        const sql::Result r = sql::exec(conn, geometryInsertStatement(points));
        // The unit is committed only when the insert was accepted, as || stops at the first
        // failure.
        if (!r.commandOk() || !unit.commit())
            hostPrint(QStringLiteral("\nОшибка при вставке данных: %1").arg(writeRefusalText(conn, r)));
        else
            ++written;
    }
    // Until this commit succeeds, neither the emptying nor any insert is lasting, whatever the
    // units reported.
    if (!transaction.commit()) {
        hostPrint(QStringLiteral("\nОшибка: Изменения не сохранены: %1\n").arg(sql::connectionError(conn)));
        return false;
    }
    // One refused list out of five prints 4 из 5, and the result is still true.
    hostPrint(QStringLiteral("\nЗаписано в таблицу geometries: %1 из %2\n").arg(written).arg(lists.size()));
    return true;
}

void cmdDrawingToPostgis()
{
    hostPrint(QStringLiteral("\nСохраняет геометрию текущего чертежа в PostGIS таблицу БД\nВНИМАНИЕ!!! ДЕЙСТВИЕ НЕОБРАТИМО!!!"));
    ProjectContext& ctx = projectContext();
    if (!ctx.checkConnectionAndPosition())
        return;
    hostPrint(QStringLiteral("\nТекущая БД: %1").arg(ctx.ProjectName));
    QWinWidget wrapper(ndsw_ncadMainWnd());
    wrapper.showCentered();
    NcDbDatabase* db = ncdbHostApplicationServices()->workingDatabase();
    QString layer;
    if (!chooseExportLayer(&wrapper, db, layer))
        return;
    PGconn* conn = ctx.connection();
    // Users may not create tables in the project's schema: the table is only
    // created where it is missing, which takes an administrator.
    const sql::Result exists = sql::exec(conn, QStringLiteral("SELECT to_regclass('geometries') IS NOT NULL"));
    // to_regclass() gives NULL for an unknown table instead of an error. A failed query also lands
    // here, which the IF NOT EXISTS below tolerates when the table is there after all.
    if (!(exists.tuplesOk() && exists.rows() > 0 && exists.text(0, 0) == QLatin1String("t"))) {
        const sql::Result created = sql::exec(
            conn, QStringLiteral("CREATE TABLE IF NOT EXISTS geometries (id SERIAL PRIMARY KEY, name VARCHAR(255), geom GEOMETRY)"));
        if (!created.commandOk())
            hostPrint(QStringLiteral("\nОшибка при создании таблицы: %1").arg(writeRefusalText(conn, created)));
    }
    QMessageBox question(QMessageBox::Question, QStringLiteral("ВНИМАНИЕ!!!"),
                         QStringLiteral("Выполнить очистку таблицы geometries PostGIS перед вставкой?"),
                         QMessageBox::Yes | QMessageBox::No, &wrapper);
    question.setDefaultButton(QMessageBox::NoButton);
    // Only an explicit Yes empties the table; closing the box in another way keeps the rows.
    const bool truncateFirst = question.exec() == QMessageBox::Yes;
    const QVector<PointList> lists = collectDrawingGeometry(db, layer);
    hostPrint(QStringLiteral("\nЭлементов чертежа обработано: %1\n").arg(lists.size()));
    writeGeometries(conn, lists, truncateFirst);
}
