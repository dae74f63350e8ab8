#include "kinds/geology/GeologyImport.h"

#include "measures/MeasureImportWriter.h"

bool readGeologyNumber(const QString& cell, double* value)
{
    bool ok = false;
    const double v = cell.trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    if (ok)
        *value = v;
    return ok;
}

bool isGeologyHeaderLine(const QString& line, const QString& separator)
{
    const QString first = line.toLower().split(separator).value(0);
    return first.contains(QStringLiteral("имя")) || first.contains(QStringLiteral("скважин"));
}

void GeologyImportWell::addLayer(const QString& code, double thickness)
{
    GeologyImportLayer layer;
    layer.depth_from = layers.isEmpty() ? 0.0 : layers.last().depth_to;
    layer.depth_to = layer.depth_from + thickness;
    layer.thickness = thickness;
    layer.code = code;
    layers.append(layer);
}

bool GeologyImportWell::parseRow(const QString& line, const QString& separator)
{
    const QStringList cells = line.split(separator);
    if (cells.size() < 4)
        return false;
    name = cells[0].trimmed();
    const QString date = cells[1].trimmed();
    QDate day = QDate::fromString(date, QStringLiteral("dd.MM.yyyy"));
    if (!day.isValid())
        day = QDate::fromString(date, QStringLiteral("dd.MM.yy"));
    if (day.isValid())
        drillingDate = QDateTime(day, QTime(0, 0));
    double z = 0;
    if (readGeologyNumber(cells[2], &z)) {
        elevation = z;
        hasElevation = true;
    }
    for (int i = 3; i + 1 < cells.size(); i += 2) {
        const QString code = cells[i].trimmed();
        double thickness = 0;
        if (!code.isEmpty() && readGeologyNumber(cells[i + 1], &thickness))
            addLayer(code, thickness);
    }
    return !layers.isEmpty();
}

bool GeologyImportWell::resolveIds()
{
    element_id = m_lookups.wells.value(GeologyImportLookups::key(name), -1);
    for (GeologyImportLayer& layer : layers)
        layer.ege_id = m_lookups.codes.value(GeologyImportLookups::key(layer.code), -1);
    return element_id != -1;
}

bool GeologyImportWell::isValid() const
{
    if (element_id == -1)
        return false;
    for (const GeologyImportLayer& layer : layers)
        if (layer.ege_id == -1)
            return false;
    return true;
}

QString GeologyImportWell::buildSql() const
{
    const QString id = QString::number(element_id);
    QString sql = QStringLiteral("DELETE FROM igs_geology_elements WHERE element_id = %1;\n").arg(id);
    const QString date = drillingDate.isValid()
        ? QStringLiteral("'%1'").arg(drillingDate.date().toString(QStringLiteral("yyyy-MM-dd")))
        : QStringLiteral("NULL");
    sql += QStringLiteral("INSERT INTO igs_geology_elements (element_id, drilling_date) VALUES (%1, %2);\n").arg(id, date);
    sql += QStringLiteral("DELETE FROM igs_geology_layers WHERE element_id = %1;\n").arg(id);
    for (const GeologyImportLayer& l : layers)
        sql += QStringLiteral("INSERT INTO igs_geology_layers (element_id, ege_id, depth_from, depth_to) "
                              "VALUES (%1, %2, %3, %4);\n")
                   .arg(id, QString::number(l.ege_id), QString::number(l.depth_from, 'f', 3),
                        QString::number(l.depth_to, 'f', 3));
    if (hasElevation)
        sql += QStringLiteral("UPDATE igs_elements SET z = %1 WHERE element_id = %2;\n")
                   .arg(QString::number(elevation, 'f', 3), id);
    return sql;
}

int writeGeologyWells(PGconn* conn, const QVector<const GeologyImportWell*>& wells,
                      QVector<GeologyImportFailure>* failures)
{
    if (wells.isEmpty())
        return 0;
    MeasureImportWriter writer(conn);
    int written = 0;
    for (const GeologyImportWell* well : wells) {
        const QString statements = well->buildSql();
        QString error;
        if (writer.writeRow(statements, &error))
            ++written;
        else
            failures->append({error, statements});
    }
    QString error;
    if (!writer.commit(&error)) {
        failures->append({error, QStringLiteral("COMMIT")});
        return 0;
    }
    return written;
}

QString geologyImportOutcome(int chosen, int written, const QVector<GeologyImportFailure>& failures)
{
    if (chosen == 0)
        return QStringLiteral("\n Импорт геологии: не выбрано ни одной скважины. Ничего не изменилось");
    if (!failures.isEmpty() && failures.last().statement == QLatin1String("COMMIT"))
        return QStringLiteral("\n Импорт геологии не выполнен: ничего не записано в базу данных");
    if (written == 0)
        return QStringLiteral("\n Импорт геологии не выполнен: ни одна из скважин (%1) не записана, ошибки выше").arg(chosen);
    if (written < chosen)
        return QStringLiteral("\n Импорт геологии завершен с ошибками. Импортировано скважин: %1 из %2, ошибки выше")
            .arg(written)
            .arg(chosen);
    return QStringLiteral("\n Импорт геологии завершен. Импортировано скважин: %1").arg(written);
}
