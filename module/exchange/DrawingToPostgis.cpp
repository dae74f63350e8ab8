#include "exchange/DrawingToPostgis.h"

#include "nrxdbgate/NrxDbGate.h"
#include "core/HostOutput.h"
#include "core/ProjectContext.h"
#include "core/Sql.h"
#include "elements/SqlTransaction.h"
#include "hostqt/qwinwidget.h"
#include "nrxhostgate/mainwnd.h"

#include <QInputDialog>
#include <QMessageBox>

namespace {

QStringList layerNames(NcDbDatabase* db)
{
    QStringList names;
    NcDbLayerTable* table = nullptr;
    if (!db || db->getLayerTable(table, NcDb::kForRead) != Nc::eOk)
        return names;
    NcDbLayerTableIterator* it = nullptr;
    if (table->newIterator(it) == Nc::eOk) {
        for (it->start(); !it->done(); it->step()) {
            NcDbLayerTableRecord* record = nullptr;
            if (it->getRecord(record, NcDb::kForRead) != Nc::eOk)
                continue;
            names << QString::fromStdWString(record->getName());
            record->close();
        }
        delete it;
    }
    table->close();
    return names;
}

bool chooseExportLayer(QWidget* parent, NcDbDatabase* db, QString& layer)
{
    QInputDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Экспорт элементов чертежа в PostGIS"));
    dialog.setLabelText(QStringLiteral("ВНИМАНИЕ!!! Операция необратима.\n\nВыберите слой:"));
    dialog.setComboBoxItems(QStringList{allLayersText()} + layerNames(db));
    dialog.setComboBoxEditable(false);
    dialog.setFixedSize(400, 80);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    layer = dialog.textValue();
    hostPrint(QStringLiteral("Выбранный слой: %1").arg(layer));
    return true;
}

} // namespace

bool writeGeometries(PGconn* conn, const QVector<PointList>& lists, bool truncateFirst)
{
    SqlTransaction transaction(conn);
    if (truncateFirst) {
        const sql::Result emptied = sql::exec(conn, QStringLiteral("TRUNCATE TABLE geometries;"));
        if (!emptied.commandOk()) {
            hostPrint(QStringLiteral("\nОшибка при очистке таблицы: %1").arg(emptied.error()));
            return false;
        }
    }
    for (const PointList& points : lists) {
        SqlTransaction unit(conn);
        const sql::Result r = sql::exec(conn, geometryInsertStatement(points));
        if (!r.commandOk() || !unit.commit())
            hostPrint(QStringLiteral("\nОшибка при вставке данных: %1").arg(r.error()));
    }
    if (!transaction.commit()) {
        hostPrint(QStringLiteral("\nОшибка: Изменения не сохранены: %1\n").arg(sql::connectionError(conn)));
        return false;
    }
    return true;
}

void cmdDrawingToPostgis()
{
    hostPrint(QStringLiteral("\nСохраняет геометрию текущего чертежа в PostGIS таблицу БД\nВНИМАНИЕ!!! ДЕЙСТВИЕ НЕОБРАТИМО!!!"));
    ProjectContext& ctx = projectContext();
    if (!ctx.checkConnection()) {
        hostPrint(QStringLiteral("Не установлено соединение с базой данных"));
        return;
    }
    if (ctx.currentPositionId() == -1) {
        hostPrint(QStringLiteral("Не выбрана текущая позиция с базой данных"));
        return;
    }
    hostPrint(QStringLiteral("\nТекущая БД: %1").arg(ctx.ProjectName));
    QWinWidget wrapper(ndsw_ncadMainWnd());
    wrapper.showCentered();
    NcDbDatabase* db = ncdbHostApplicationServices()->workingDatabase();
    QString layer;
    if (!chooseExportLayer(&wrapper, db, layer))
        return;
    PGconn* conn = ctx.connection();
    const sql::Result created = sql::exec(
        conn, QStringLiteral("CREATE TABLE IF NOT EXISTS geometries (id SERIAL PRIMARY KEY, name VARCHAR(255), geom GEOMETRY)"));
    if (!created.commandOk())
        hostPrint(QStringLiteral("\nОшибка при создании таблицы: %1").arg(created.error()));
    QMessageBox question(QMessageBox::Question, QStringLiteral("ВНИМАНИЕ!!!"),
                         QStringLiteral("Выполнить очистку таблицы geometries PostGIS перед вставкой?"),
                         QMessageBox::Yes | QMessageBox::No, &wrapper);
    question.setDefaultButton(QMessageBox::NoButton);
    const bool truncateFirst = question.exec() == QMessageBox::Yes;
    const QVector<PointList> lists = collectDrawingGeometry(db, layer);
    hostPrint(QStringLiteral("\nЭлементов чертежа обработано: %1").arg(lists.size()));
    hostPrint(QStringLiteral("\nРазмер geomFromDwg: %1\n").arg(lists.size()));
    writeGeometries(conn, lists, truncateFirst);
}
