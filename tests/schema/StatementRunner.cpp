/*
 * Sends SQL to a PostgreSQL test database through libpq and carries generated ids from one
 * statement into the next. Each text first passes through expand, which fills its placeholders
 * from m_ids; run and runParams can put a returned value back into that map for later texts.
 * Problems are recorded as non-fatal GoogleTest failures, so execution carries on after them.
 * buildProjectFixture relies on this chain: parent rows go in before the rows that refer to them,
 * and reordering its calls can leave a placeholder without a saved id.
 */
#include "StatementRunner.h"

#include <QRegularExpression>

QString StatementRunner::expand(const QString& text) const
{
    QString out = text;
    static const QRegularExpression token(QStringLiteral("\\{([a-z0-9_]+)\\}"));
    auto it = token.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        const QString name = m.captured(1);
        // An unknown name doesn't stop the loop: value() yields an empty string, and the statement
        // is still sent with a gap there.
        if (!m_ids.contains(name))
            ADD_FAILURE() << "no saved id '" << name.toStdString() << "' for: " << text.toStdString();
        // Matches come from the untouched text while the copy changes. replace() handles every
        // occurrence at once, so for a name used twice the second pass finds nothing left.
        out.replace(m.captured(0), m_ids.value(name));
    }
    return out;
}

// An empty list means either failure or no rows; only the recorded failure tells them apart. SQL
// NULL reads as an empty string.
QStringList StatementRunner::run(const QString& text, const QString& save)
{
    const QString sql = expand(text);
    PGresult* r = PQexec(m_db.conn(), sql.toUtf8().constData());
    const auto st = PQresultStatus(r);
    QStringList rows;
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
        ADD_FAILURE() << "statement failed: " << sql.toStdString() << "\n" << PQresultErrorMessage(r);
    } else {
        for (int i = 0; i < PQntuples(r); ++i) {
            QStringList cols;
            for (int j = 0; j < PQnfields(r); ++j)
                cols << QString::fromUtf8(PQgetvalue(r, i, j));
            rows << cols.join('|');
        }
        if (!save.isEmpty()) {
            if (PQntuples(r) > 0)
                m_ids[save] = QString::fromUtf8(PQgetvalue(r, 0, 0));
            else
                ADD_FAILURE() << "no row to save as " << save.toStdString() << ": " << sql.toStdString();
        }
    }
    // The result owns the strings behind PQgetvalue and PQresultErrorMessage, so it is cleared
    // only after they have been copied.
    PQclear(r);
    return rows;
}

QString StatementRunner::failure(const QString& text)
{
    const QString sql = expand(text);
    PGresult* r = PQexec(m_db.conn(), sql.toUtf8().constData());
    const auto st = PQresultStatus(r);
    QString message;
    if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK)
        ADD_FAILURE() << "statement should have failed: " << sql.toStdString();
    else
        message = QString::fromUtf8(PQresultErrorMessage(r));
    PQclear(r);
    return message;
}

QString StatementRunner::runParams(const QString& text, const QList<QByteArray>& params, int binaryIndex,
                                   const QString& save)
{
    const QString sql = expand(text);
    // Holds pointers into params, not copies, so the arrays must stay alive until PQexecParams
    // returns.
    std::vector<const char*> values;
    std::vector<int> lengths, formats;
    for (int i = 0; i < params.size(); ++i) {
        values.push_back(params[i].constData());
        lengths.push_back(params[i].size());
        // With three parameters and binaryIndex 1 the formats are 0, 1, 0; -1 matches no index.
        // libpq ignores the lengths of text parameters.
        formats.push_back(i == binaryIndex ? 1 : 0);
    }
    // The null type list leaves the server to infer types; the final 0 requests text results,
    // which fromUtf8 needs.
    PGresult* r = PQexecParams(m_db.conn(), sql.toUtf8().constData(), int(params.size()), nullptr,
                               values.data(), lengths.data(), formats.data(), 0);
    const auto st = PQresultStatus(r);
    QString first;
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK)
        ADD_FAILURE() << "statement failed: " << sql.toStdString() << "\n" << PQresultErrorMessage(r);
    else if (st == PGRES_TUPLES_OK && PQntuples(r) > 0)
        first = QString::fromUtf8(PQgetvalue(r, 0, 0));
    if (!save.isEmpty())
        m_ids[save] = first;
    PQclear(r);
    return first;
}

void buildProjectFixture(StatementRunner& run)
{
    run.setId("project", "1733990400");
    run.run("INSERT INTO projects (project_id, name, owner, location, code) OVERRIDING SYSTEM VALUE "
            "VALUES ({project}, 'Проект', 'Заказчик', 'Якутск', 'P-1')");
    // object_id must come first in RETURNING, because run saves column 0.
    run.run("INSERT INTO objects(project_id,object) VALUES ({project},'Новый объект') RETURNING object_id,appearence ",
            "object");
    run.run("INSERT INTO subobjects(object_id,subobject) VALUES ({object},'Новый подобъект') RETURNING subobject_id,appearence ",
            "subobject");
    run.run("INSERT INTO positions(subobject_id,position) VALUES ({subobject},'Новая позиция') RETURNING position_id, appearence",
            "position");
    // The maximum spans the whole table and needs the position inserted above: over no rows it
    // would be NULL.
    run.run("insert into positions (position,subobject_id,appearence) values('Позиция 2', {subobject}, "
            "(select max(appearence) + 1 from positions))returning position_id",
            "position2");
    run.run("insert into spatial_ref_sys (srid, auth_name, auth_srid, proj4text) values (9999,'VELKA',9999,"
            "'+proj=tmerc +lat_0=0 +lon_0=129 +k=1 +x_0=500000 +y_0=0 +ellps=krass +units=m +no_defs')");
    run.run("INSERT INTO cycles (number, date_start, date_end, description) VALUES (1, '2024-01-01', '2024-01-31', 'Январь') "
            "returning cycle_id ",
            "cycle1");
    run.run("INSERT INTO cycles (number, date_start, date_end, description) VALUES (2, '2024-02-01', '2024-02-29', 'Февраль') "
            "returning cycle_id ",
            "cycle2");
    run.run("insert into devices (name, serial, description) values ('Нивелир','SN-1','Оптический') returning device_id",
            "device");
    run.run("INSERT INTO performers (fullname, name, post) VALUES ('Иванов Иван Иванович', 'Иванов И.И.', 'Инженер')");
    run.run("select performer_id,fullname,name,post from performers order by performer_id;", "performer");

    // Columns: table prefix and save name, element table, type_id.
    const char* kinds[][3] = {{"dm", "dm_elements", "dm"},    {"ts", "ts_elements", "ts"},
                              {"rp", "rp_elements", "rp_gl"}, {"tss", "tss_elements", "tss_p"},
                              {"ggs", "ggs_elements", "ggs"}, {"igs", "igs_elements", "skv"}};
    for (const auto& k : kinds) {
        // The first arg() call fills %1 to %9, the second %10 to %12, so k[1] becomes the table
        // name. For "rp" that gives rp_elements, type rp_gl, name rp-1.
        run.run(QStringLiteral("INSERT INTO %12 (type_id,element_name,state_id,position_id,x , y, z, h,block_rotation, "
                               "marker_rotation,scale) VALUES ('%1','%2','%3',%4,%5,%6,%7,%8,%9,%10,%11) returning element_id")
                    .arg(k[2], QStringLiteral("%1-1").arg(k[0]), "exist", "{position}", "500100.000000000",
                         "6500200.000000000", "101.500000000", "0.500000000", "0.000000000")
                    .arg("0.250000000", "1.000000000", k[1]),
                k[0]);
        // Both %1 markers take the prefix: "dm" gives dm_dynprops and {dm}, which expand then
        // turns into the id just saved.
        run.run(QStringLiteral("INSERT INTO %1_dynprops (element_id,props) VALUES ({%1},'Видимость1:Да|Угол1:0.0')").arg(k[0]));
    }
    // Kept out of the loop because this table also takes e and catalog_id.
    run.run("INSERT INTO tsg_elements (type_id,element_name,state_id,position_id,x, y, z, h,e, catalog_id, block_rotation, "
            "marker_rotation,scale) VALUES ('tsg','ТСГ-1','exist',{position},500110.000000000,6500210.000000000,"
            "100.000000000,1.200000000,8.000000000,-1,0.000000000,0.000000000,1.000000000) returning element_id",
            "tsg");
    run.run("INSERT INTO tsg_dynprops (element_id,props) VALUES ({tsg},'Заглубление X:0|Заглубление Y:5')");
}
