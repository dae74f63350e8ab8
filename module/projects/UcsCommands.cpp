/*
 * Carries named coordinate systems between the drawing and the project's table ucs_data. cmdGetUcs
 * collects the drawing's systems as stored text under keys that start with the position name, lets
 * the user pick one and inserts it. cmdSetUcs runs the selection form, adds the chosen system to
 * the drawing or finds the one of that name, applies it to the active viewport and compares the
 * result with the drawing's current system before it reports. Both check the database connection
 * before anything else.
 */
#include "projects/ProjectCommands.h"

#include "NrxDbGate.h"
#include "core/HostOutput.h"
#include "core/ProjectContext.h"
#include "core/Sql.h"
#include "hostqt/qwinwidget.h"
#include "nrxhostgate/mainwnd.h"
#include "projects/UCSSelectionForm.h"
#include "projects/UcsText.h"

#include <QInputDialog>
#include <QMap>

namespace {

std::array<double, 3> triple(double x, double y, double z)
{
    return {{x, y, z}};
}

// Gives one line for the command window, the name and nine numbers, such as
// "A;0.000000;0.000000;0.000000;1.000000;...". It rounds to six decimals, unlike
// UcsText::format(), which makes the text that is stored.
QString printedRecord(const UcsText& u, const QString& name)
{
    QString line = name;
    for (const auto* t : {&u.origin, &u.xAxis, &u.yAxis})
        for (double v : *t)
            line += QLatin1Char(';') + QString::number(v, 'f', 6);
    return line + QLatin1Char('\n');
}

// The drawing's named coordinate systems under their keys; false (after
// printing why) when the table cannot be read or is empty.
bool collectDrawingUcs(NcDbDatabase* db, QMap<QString, QString>& byKey)
{
    NcDbUCSTable* table = nullptr;
    if (db->getUCSTable(table, NcDb::kForRead) != Nc::eOk) {
        hostPrint(QStringLiteral("Ошибка при получении таблицы UCS.\n"));
        return false;
    }
    NcDbUCSTableIterator* it = nullptr;
    // The two flags start at the first record and skip erased ones.
    if (table->newIterator(it, true, true) != Nc::eOk || !it) {
        hostPrint(QStringLiteral("Ошибка при создании итератора UCS.\n"));
        // The table is open from here on and has to be closed on every way out, or a later open
        // for write, as in addOrFindUcs, would be refused.
        table->close();
        return false;
    }
    if (it->done()) {
        hostPrint(QStringLiteral("Таблица UCS пуста. В чертеже нет ни одной именованной ПСК!\n"));
        delete it;
        table->close();
        return false;
    }
    const QString positionName = projectContext().PositionName;
    for (; !it->done(); it->step()) {
        NcDbUCSTableRecord* record = nullptr;
        // A record that cannot be opened is passed over and the others are still collected. The
        // function can therefore return true with an empty map, which is why cmdGetUcs also tests
        // isEmpty().
        if (it->getRecord(record, NcDb::kForRead) != Nc::eOk)
            continue;
        const QString name = QString::fromStdWString(record->getName());
        UcsText u;
        const NcGePoint3d o = record->origin();
        const NcGeVector3d x = record->xAxis(), y = record->yAxis();
        u.origin = triple(o.x, o.y, o.z);
        u.xAxis = triple(x.x, x.y, x.z);
        u.yAxis = triple(y.x, y.y, y.z);
        hostPrint(printedRecord(u, name));
        // Position "P1" and system "A/B" give the key "P1-AB": forbidden characters are taken out,
        // not replaced. The same key becomes the name inside the stored text.
        u.name = ucsKey(positionName, name);
        byKey.insert(u.name, u.format());
        record->close();
    }
    delete it;
    table->close();
    return true;
}

// Adds the record to the drawing, or finds the one that already has its name
// (*added false).
bool addOrFindUcs(NcDbDatabase* db, NcDbUCSTableRecord* record, NcDbObjectId& id, bool* added)
{
    *added = false;
    NcDbUCSTable* table = nullptr;
    if (db->getUCSTable(table, NcDb::kForWrite) != Nc::eOk) {
        // The database owns a record only after a successful add; until then it has to be deleted
        // here.
        delete record;
        return false;
    }
    // After a successful add the record belongs to the database, so it is closed and must not be
    // deleted.
    if (table->add(id, record) == Nc::eOk) {
        record->close();
        *added = true;
    } else {
        // The name is copied first because the lookup below needs it after the record is gone.
        const std::wstring name = record->getName();
        delete record;
        // A failed add is taken as a name already in the table. If the lookup finds nothing, the
        // add failed for another reason and the caller gets false.
        if (table->getAt(name.c_str(), id) != Nc::eOk) {
            table->close();
            return false;
        }
    }
    table->close();
    return true;
}

// Gives the "*ACTIVE" viewport that coordinate system; prints and returns false on failure.
bool applyToActiveViewport(NcDbDatabase* db, NcDbObjectId ucsId)
{
    // Copies the live viewports into the table's records, so the loop edits their present state.
    // The counterpart after the loop copies the records back, and without it the screen would not
    // follow the change.
    if (ncedVports2VportTableRecords() != Nc::eOk) {
        hostPrint(QStringLiteral("\nFailed to load vport info into vport table records"));
        return false;
    }
    NcDbViewportTable* table = nullptr;
    // Reading is enough for the table itself, since only its records are changed.
    if (db->getViewportTable(table, NcDb::kForRead) != Nc::eOk) {
        hostPrint(QStringLiteral("\nFailed to get vport table"));
        return false;
    }
    NcDbViewportTableIterator* it = nullptr;
    if (table->newIterator(it, true, true) != Nc::eOk || !it) {
        hostPrint(QStringLiteral("\nFailed to get vport table"));
        table->close();
        return false;
    }
    for (; !it->done(); it->step()) {
        NcDbViewportTableRecord* record = nullptr;
        if (it->getRecord(record, NcDb::kForWrite) != Nc::eOk) {
            hostPrint(QStringLiteral("\nFailed to get vport table record"));
            delete it;
            table->close();
            return false;
        }
        std::wstring name;
        if (record->getName(name) != Nc::eOk) {
            hostPrint(QStringLiteral("\nFailed to get name from vport table"));
            record->close();
            delete it;
            table->close();
            return false;
        }
        // A split model space has several records named "*ACTIVE", one for each tile, so the loop
        // does not stop at the first match.
        if (QString::fromStdWString(name).compare(QLatin1String("*ACTIVE"), Qt::CaseInsensitive) == 0)
            record->setUcs(ucsId);
        record->close();
    }
    // Comes after the loop because each record has to be closed, with its change written, before
    // the viewports are rebuilt from them.
    ncedVportTableRecords2Vports();
    table->close();
    delete it;
    return true;
}

} // namespace

void cmdGetUcs()
{
    if (!projectContext().checkConnectionOr(QStringLiteral("Не установлено соединение с базой данных\n")))
        return;
    NcDbDatabase* db = ncdbHostApplicationServices()->workingDatabase();
    if (!db) {
        hostPrint(QStringLiteral("Ошибка: не удалось получить активную базу данных.\n"));
        return;
    }
    const wchar_t* fileName = nullptr;
    if (db->getFilename(fileName) != Nc::eOk || !fileName) {
        hostPrint(QStringLiteral("Ошибка: не удалось получить имя файла чертежа.\n"));
        return;
    }
    hostPrint(QStringLiteral("\nТекущий чертеж: %1\n").arg(QString::fromWCharArray(fileName)));

    QMap<QString, QString> byKey;
    if (!collectDrawingUcs(db, byKey) || byKey.isEmpty())
        return;

    // Gives the Qt dialog the host's main window as native parent, so it stays in front of that
    // window and blocks it while open.
    QWinWidget wrapper(ndsw_ncadMainWnd());
    wrapper.showCentered();
    QInputDialog dialog(&wrapper);
    dialog.setWindowTitle(QStringLiteral("Сохранить ПСК"));
    dialog.setLabelText(QStringLiteral("Имя"));
    dialog.setComboBoxItems(byKey.keys());
    // Without free typing the answer can only be one of the keys, which the map then turns back
    // into the stored text.
    dialog.setComboBoxEditable(false);
    dialog.setFixedSize(400, 80);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString key = dialog.textValue();
    if (key.isEmpty() || !byKey.contains(key))
        return;
    const QString text = byKey.value(key);
    const sql::Result r = sql::execParams(projectContext().connection(),
        QStringLiteral("insert into ucs_data (ucs_name, ucs_data) values ($1,$2) returning ucs_id"), {key, text});
    // The returning clause makes a successful insert yield a row, so a row here means the system
    // was stored and has its id.
    if (r.tuplesOk() && r.rows() > 0)
        hostPrint(QStringLiteral("ПСК %1 сохранена с ID:%2").arg(text, QString::number(r.toInt(0, 0))));
    else
        hostPrint(QStringLiteral("ПСК %1 не сохранена в базе данных: %2").arg(key, r.error()));
}

void cmdSetUcs()
{
    if (!projectContext().checkConnectionOr(QStringLiteral("Не установлено соединение с базой данных\n")))
        return;
    QWinWidget wrapper(ndsw_ncadMainWnd());
    auto* form = new UCSSelectionForm(&wrapper);
    wrapper.showCentered();
    const bool accepted = form->exec() == QDialog::Accepted;
    // chosen() returns a reference into the form, so the value is copied before the form is
    // deleted.
    const UcsText chosen = form->chosen();
    delete form;
    // The name is empty when no row was chosen or when the row's text could not be read as
    // numbers.
    if (!accepted || chosen.name.isEmpty())
        return;
    NcDbDatabase* db = ncdbHostApplicationServices()->workingDatabase();
    if (!db) {
        hostPrint(QStringLiteral("Ошибка: не удалось получить активную базу данных.\n"));
        return;
    }

    auto* record = new NcDbUCSTableRecord;
    const std::wstring name = chosen.name.toStdWString();
    // The record is not yet in any database, so a refused name means deleting it here.
    if (record->setName(name.c_str()) != Nc::eOk) {
        hostPrint(QStringLiteral("Ошибка: не удалось создать объект UCS.\n"));
        delete record;
        return;
    }
    record->setOrigin(NcGePoint3d(chosen.origin[0], chosen.origin[1], chosen.origin[2]));
    record->setXAxis(NcGeVector3d(chosen.xAxis[0], chosen.xAxis[1], chosen.xAxis[2]));
    record->setYAxis(NcGeVector3d(chosen.yAxis[0], chosen.yAxis[1], chosen.yAxis[2]));

    NcDbObjectId ucsId;
    bool added = false;
    // The record is out of our hands after this call, added or deleted, so the code below works
    // with ucsId only.
    if (!addOrFindUcs(db, record, ucsId, &added))
        return;
    if (!applyToActiveViewport(db, ucsId))
        return;
    // Said as it is: the drawing's current system is the one applied, and a
    // name the drawing had already brings the drawing's own system of that
    // name, which may differ from the stored one.
    NcGeMatrix3d current;
    NcGePoint3d origin;
    NcGeVector3d xAxis, yAxis, zAxis;
    // If the call fails, the axes stay vectors of length 0, which match no unit axis, and the test
    // below reports the system as not applied.
    if (ncedGetCurrentUCS(current) == Nc::eOk)
        current.getCoordSystem(origin, xAxis, yAxis, zAxis);
    NcDbObjectPointer<NcDbUCSTableRecord> applied(ucsId, NcDb::kForRead);
    // The record's axes are brought to length 1 before comparing, so an axis of (2, 0, 0) matches
    // a current axis of (1, 0, 0).
    if (!applied || !xAxis.isEqualTo(applied->xAxis().normal()) || !yAxis.isEqualTo(applied->yAxis().normal())
        || !origin.isEqualTo(applied->origin())) {
        hostPrint(QStringLiteral("\nПСК '%1' не применена: текущая ПСК чертежа не изменилась.").arg(chosen.name));
        return;
    }
    if (added) {
        hostPrint(QStringLiteral("\nПСК '%1' успешно добавлен и применен").arg(chosen.name));
        return;
    }
    // Reached only when the drawing already had the name; it decides whether the message says that
    // the drawing's system differs from the stored one.
    const bool same = applied->origin().isEqualTo(NcGePoint3d(chosen.origin[0], chosen.origin[1], chosen.origin[2]))
        && applied->xAxis().isEqualTo(NcGeVector3d(chosen.xAxis[0], chosen.xAxis[1], chosen.xAxis[2]))
        && applied->yAxis().isEqualTo(NcGeVector3d(chosen.yAxis[0], chosen.yAxis[1], chosen.yAxis[2]));
    hostPrint(same ? QStringLiteral("\nПСК '%1' уже есть в чертеже и применена").arg(chosen.name)
                   : QStringLiteral("\nПСК '%1' уже есть в чертеже и отличается от сохраненной в базе данных: "
                                    "применена ПСК чертежа с этим именем").arg(chosen.name));
}
