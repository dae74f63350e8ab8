/*
 * Gives each report test a freshly seeded database, points the shared project context at it, and
 * puts the context back afterwards. SetUp saves the context before changing it, fills the
 * database, connects and then loads the cycles over that connection. TearDown restores the context
 * first and drops the database last. The two table helpers serve the checks: tableWith finds a
 * table in a finished document, and tableRows turns it into plain strings to compare.
 */
#include "ReportsFixture.h"

#include "app/ReportEnvironmentSetup.h"
#include "docx/DocxXml.h"
#include "docx/ReportEnvironment.h"

// The field initialisers take the copies, so constructing the object is the act of saving. It has
// to exist before the first change to the context, or the changed values would be what comes back.
struct ReportsContextRestorer
{
    // Members are initialised in the order they are declared, and the later initialisers read
    // through this reference, so it has to stay first.
    ProjectContext& ctx = projectContext();
    QString host = ctx.SQLHost, port = ctx.SQLPort, user = ctx.SQLUser, pass = ctx.SQLPass, database = ctx.SQLDatabase;
    int position = ctx.PositionID, object = ctx.ObjectID, subobject = ctx.SubobjectID;
    QString positionName = ctx.PositionName;
    int base = ctx.BaseCycleID, current = ctx.CurrentCycleID;
    QMap<int, QStringList> cycles = ctx.Cycles;
    QVector<int> order = ctx.CycleOrder;
    QString templates = ctx.TemplateDir, moduleDir = ctx.ModuleDir, exportPath = ctx.CurrentExportPath;

    ~ReportsContextRestorer()
    {
        // reconnect runs while the host is still empty, so the saved settings below are put back
        // without a connection being tried on them. Connected therefore ends as false, whatever it
        // was when the copies were taken.
        ctx.SQLHost.clear();
        ctx.reconnect();
        ctx.Connected = false;
        ctx.SQLHost = host;
        ctx.SQLPort = port;
        ctx.SQLUser = user;
        ctx.SQLPass = pass;
        ctx.SQLDatabase = database;
        ctx.PositionID = position;
        ctx.ObjectID = object;
        ctx.SubobjectID = subobject;
        ctx.PositionName = positionName;
        ctx.BaseCycleID = base;
        ctx.CurrentCycleID = current;
        ctx.Cycles = cycles;
        ctx.CycleOrder = order;
        ctx.TemplateDir = templates;
        ctx.ModuleDir = moduleDir;
        ctx.CurrentExportPath = exportPath;
        // These are emptied rather than restored, as no earlier values were saved.
        ReportEnvironment::setTemplateFolderProvider({});
        ReportEnvironment::setProjectInfoProvider({});
        ReportEnvironment::setPrinter({});
    }
};

// Both are defined here because the header only declares ReportsContextRestorer, and unique_ptr
// needs the complete type to delete it.
ReportsDbTest::ReportsDbTest() = default;
ReportsDbTest::~ReportsDbTest() = default;

void ReportsDbTest::SetUp()
{
    VELKA_REQUIRE_DB();
    m_restore = std::make_unique<ReportsContextRestorer>();
    m_db = std::make_unique<TestDatabase>();
    // Parents go in before the rows that refer to them. The marks ДМ.10, ДМ.2 and ДМ.1 have ids
    // 11, 12 and 13, so id order, text order (1, 10, 2) and number order (1, 2, 10) all differ,
    // and a wrong sort shows. Explicit ids do not advance the sequences; setval to 100 makes the
    // next generated id 101, clear of the seeded ones.
    m_db->exec(
        "insert into spatial_ref_sys (srid, auth_name, auth_srid, proj4text) values "
        " (9999, 'VELKA', 9999, '+proj=longlat +datum=WGS84 +no_defs');"
        "insert into projects (project_id, name, code, owner, location) overriding system value values "
        " (1, 'Проект', 'P-1', 'Заказчик', 'Место');"
        "insert into objects (object_id, project_id, object, appearence) overriding system value values (1, 1, 'Объект', 1);"
        "insert into subobjects (subobject_id, object_id, subobject, appearence) overriding system value "
        " values (1, 1, 'Подобъект', 1);"
        "insert into positions (position_id, subobject_id, position, appearence) overriding system value values "
        " (1, 1, 'Позиция 1', 1), (2, 1, 'Позиция 2', 2);"
        "insert into dm_elements (element_id, type_id, element_name, state_id, position_id, x, y, z, h) "
        " overriding system value values (11, 'dm', 'ДМ.10', 'exist', 1, 37.5, 55.5, 101.25, 0.5), "
        " (12, 'dm', 'ДМ.2', 'exist', 1, 37.5, 55.5, 100, 0), (13, 'dm', 'ДМ.1', 'exist', 1, 37.5, 55.5, 100, 0), "
        " (14, 'dm', 'ДМ.3', 'exist', 2, 37.5, 55.5, 100, 0);"
        "insert into rp_elements (element_id, type_id, element_name, state_id, position_id, x, y, z, h) "
        " overriding system value values (21, 'rp_gr', 'Рп.1', 'exist', 1, 37.5, 55.5, 12.5, 1);"
        "insert into cycles (cycle_id, number, date_start, date_end, description) overriding system value values "
        " (1, 1, '2023-03-01', '2023-03-31', 'весна'), (2, 2, '2024-06-01', '2024-06-30', 'лето'), "
        " (3, 3, '2024-09-01', '2024-09-30', 'осень');"
        "select setval(pg_get_serial_sequence(t, c), 100) from (values ('dm_elements', 'element_id'), "
        " ('rp_elements', 'element_id'), ('cycles', 'cycle_id'), ('positions', 'position_id')) s(t, c);");
    db().pointAt(ctx());
    ASSERT_TRUE(ctx().reconnect());
    ctx().Connected = true;
    ctx().PositionID = 1;
    ctx().PositionName = QStringLiteral("Позиция 1");
    ctx().ObjectID = 1;
    ctx().SubobjectID = 1;
    ctx().TemplateDir = QStringLiteral(VELKA_MODULE_DIR "/templates");
    ctx().ModuleDir = QStringLiteral(VELKA_MODULE_DIR "/");
    ctx().CurrentExportPath = m_out.path();
    ASSERT_TRUE(ctx().loadCycles());
    installReportEnvironment();
}

void ReportsDbTest::TearDown()
{
    // The test framework calls this even when SetUp stopped early, so either pointer may still be
    // null, which reset accepts. The context goes first, letting go of the database before it is
    // destroyed.
    m_restore.reset();
    m_db.reset();
}

void ReportsDbTest::dropConnection()
{
    // The result of reconnect is ignored, since failing is the purpose. The broken settings stay
    // in the context until TearDown.
    ctx().SQLHost = "127.0.0.1";
    ctx().SQLPort = "1";  // nothing listens there
    ctx().reconnect();
}

QDomElement ReportsDbTest::tableWith(const QString& docx, const QString& text)
{
    const QDomDocument doc = fixture::readXml(docx, "word/document.xml");
    // The pieces are joined by line breaks, so a phrase split over two of them is not found here.
    // The paragraph search below joins them with nothing and does find it.
    for (const QDomElement& table : DocxXml::descendants(doc.documentElement(), "w:tbl")) {
        if (fixture::texts(table).join(QLatin1Char('\n')).contains(text))
            return table;
    }
    // A table under a paragraph holding the text.
    for (const QDomElement& p : DocxXml::descendants(doc.documentElement(), "w:p")) {
        // Only a paragraph directly in the body counts, and the table has to be the very next
        // element. With another paragraph in between, the search moves on to later matches.
        if (p.parentNode().nodeName() == QLatin1String("w:body") && fixture::texts(p).join(QString()).contains(text)) {
            const QDomElement next = p.nextSiblingElement();
            if (next.nodeName() == QLatin1String("w:tbl"))
                return next;
        }
    }
    return {};
}

QStringList ReportsDbTest::tableRows(const QString& docx, const QString& text)
{
    QStringList rows;
    for (const QDomElement& row : DocxXml::descendants(tableWith(docx, text), "w:tr")) {
        QStringList cells;
        for (const QDomElement& cell : DocxXml::descendants(row, "w:tc")) {
            QStringList paragraphs;
            for (const QDomElement& p : DocxXml::descendants(cell, "w:p"))
                paragraphs << fixture::texts(p).join(QString());
            // An empty cell still adds an empty string, so columns keep their places: cells "1",
            // "" and "x" give "1||x".
            cells << paragraphs.join(QLatin1Char(' ')).trimmed();
        }
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}
