#include "SectionFixture.h"

SectionFixture::SectionFixture()
    : ctx(projectContext())
{
    db.exec(QStringLiteral(
        "insert into projects (project_id, name) overriding system value values (1, 'Проект');"
        "insert into objects (object_id, project_id, object, appearence) overriding system value values (10, 1, 'О', 1);"
        "insert into subobjects (subobject_id, object_id, subobject, appearence) overriding system value values (100, 10, 'П', 1);"
        "insert into positions (position_id, subobject_id, position, position_type, appearence) overriding system value values"
        " (1000, 100, 'П-1', 0, 1), (1001, 100, 'П-2', 0, 2);"
        "insert into cycles (cycle_id, number, date_start, date_end) overriding system value values"
        " (1, 1, '2024-01-01', '2024-01-10'), (2, 2, '2024-02-01', '2024-02-10');"
        "insert into ts_elements (element_id, element_name, type_id, position_id, x, y, z, h) overriding system value values"
        " (11, 'W1', 'ts', 1000, 0, 0, 100, 0.5), (12, 'W2', 'ts', 1000, 50, 0, 99, 0),"
        " (13, 'W3', 'ts', 1000, 20, 40, 98, 0), (14, 'W4', 'ts', 1001, 30, 0, 97, 0);"
        "insert into ts_meas (element_id, cycle_id, meas) values"
        " (11, 1, '2.0:-1.0|3.0:-2.0'), (11, 2, '2.0:-0.5|3.0:-1.5'),"
        " (12, 1, '0.5:1.0|1.0:0.5|3.0:-1.0'), (12, 2, '0.5:1.5|1.0:0.5|3.0:-1.2');"));
    ctx.SQLType = 0;
    ctx.SQLHost = db.srv().host;
    ctx.SQLPort = db.srv().port;
    ctx.SQLUser = db.srv().user;
    ctx.SQLPass = db.srv().password;
    ctx.SQLDatabase = db.name();
    ctx.reconnect();
    ctx.Connected = true;
    ctx.ProjectID = 1;
    ctx.ObjectID = ctx.SubobjectID = -1;
    ctx.PositionID = 1000;
    ctx.BaseCycleID = 1;
    ctx.CurrentCycleID = 2;
    ctx.loadCycles();
    ctx.loadStates();
}

SectionFixture::~SectionFixture()
{
    ctx.SQLHost.clear();
    ctx.SQLDatabase.clear();
    ctx.reconnect();
    ctx.Connected = false;
    ctx.ObjectID = ctx.SubobjectID = ctx.PositionID = -1;
    ctx.ProjectID = -1;
    ctx.BaseCycleID = ctx.CurrentCycleID = -1;
    ctx.Cycles.clear();
    ctx.CycleOrder.clear();
}
