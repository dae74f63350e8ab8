#include "DoorsFixture.h"

#include "app/ReportEnvironmentSetup.h"
#include "docx/DocxZip.h"
#include "docx/ExportTemplateClass.h"
#include "docx/ReportEnvironment.h"
#include "exchange/InspectionExport.h"
#include "kinds/dm/DMElementInspector.h"
#include "kinds/dm/DMElementPassport.h"
#include "kinds/dm/DMMeasureEditDialog.h"
#include "kinds/geology/IGSElementInspector.h"
#include "kinds/geology/IGSElementPassport.h"
#include "kinds/geology/IGSLayerEditorDialog.h"
#include "kinds/ggs/GGSElementInspector.h"
#include "kinds/ggs/GGSElementPassport.h"
#include "kinds/ggs/GGSInspectionForm.h"
#include "kinds/ggs/GGSMeasureEditDialog.h"
#include "kinds/rp/RPElementInspector.h"
#include "kinds/rp/RPElementPassport.h"
#include "kinds/rp/RPMeasureEditDialog.h"
#include "kinds/ts/TSElementInspector.h"
#include "kinds/ts/TSElementPassport.h"
#include "kinds/ts/TSInspectionForm.h"
#include "kinds/ts/TSLayerEditorDialog.h"
#include "kinds/ts/TSMeasureEditDialog.h"
#include "kinds/tsg/TSGElementInspector.h"
#include "kinds/tsg/TSGElementPassport.h"
#include "kinds/tsg/TSGMeasureEditDialog.h"
#include "kinds/tss/TSSElementInspector.h"
#include "kinds/tss/TSSElementPassport.h"
#include "kinds/tss/TSSMeasureEditDialog.h"
#include "palettes/KindManagers.h"
#include "palettes/ManagerKinds.h"
#include "palettes/MeasurementCsv.h"
#include "reports/ReportConditions.h"
#include "reports/ReportKinds.h"
#include "support/ReadFound.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QDir>
#include <QDirIterator>
#include <QDomDocument>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>
#include <map>
#include <quazip/quazip.h>

// A measured value that is missing (NULL) shows empty wherever the value
// shows: every text a dialog, a passport or an export shows for a stored
// value becomes empty (or a dash) when the value is missing, never 0,
// "0.0000", "nan" or another number.

namespace {

// The texts a view shows, each named by where it shows: the line edits and
// spin boxes by their object names, the cells of every item view by view,
// row and column; a document's leaves by their path.
using Shown = std::map<QString, QString>;

void addWidgetTexts(QWidget& w, Shown& shown)
{
    for (const QLineEdit* edit : w.findChildren<QLineEdit*>()) {
        // The line edit inside a spin box is the box's.
        if (!qobject_cast<QAbstractSpinBox*>(edit->parentWidget()))
            shown[QStringLiteral("edit ") + edit->objectName()] = edit->text();
    }
    for (const QAbstractSpinBox* box : w.findChildren<QAbstractSpinBox*>())
        shown[QStringLiteral("box ") + box->objectName()] = box->text();
    int view = 0;
    for (const QAbstractItemView* v : w.findChildren<QAbstractItemView*>()) {
        const QAbstractItemModel* m = v->model();
        for (int r = 0; m && r < m->rowCount(); ++r)
            for (int c = 0; c < m->columnCount(); ++c)
                shown[QStringLiteral("view %1 %2 (%3) %4,%5")
                          .arg(view)
                          .arg(v->objectName(), m->headerData(c, Qt::Horizontal).toString())
                          .arg(r)
                          .arg(c)] = m->index(r, c).data().toString();
        ++view;
    }
}

void addJsonLeaves(const QJsonValue& value, const QString& path, Shown& shown)
{
    if (value.isObject()) {
        const QJsonObject o = value.toObject();
        for (auto it = o.begin(); it != o.end(); ++it)
            addJsonLeaves(it.value(), path + QLatin1Char('/') + it.key(), shown);
    } else if (value.isArray()) {
        const QJsonArray a = value.toArray();
        for (int i = 0; i < a.size(); ++i)
            addJsonLeaves(a[i], path + QLatin1Char('/') + QString::number(i), shown);
    } else {
        shown[path] = QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact));
    }
}

template <class Dialog, class Open>
Shown shownBy(Open open)
{
    Dialog d;
    open(d);
    Shown shown;
    addWidgetTexts(d, shown);
    return shown;
}

template <class Passport>
Shown passport(int elementId)
{
    return shownBy<Passport>([elementId](Passport& p) { p.loadElement(elementId); });
}

// An object inspector's page as the palette shows it for the element's block.
template <class Page>
Shown inspector(int elementId)
{
    return shownBy<Page>([elementId](Page& p) { EXPECT_TRUE(p.loadElement(elementId)); });
}

template <class Dialog>
Shown measureDialog()
{
    return shownBy<Dialog>([](Dialog& d) { EXPECT_TRUE(d.loadMeasure(1)); });
}

template <class Sheet>
Shown sheet()
{
    return shownBy<Sheet>([](Sheet& s) { EXPECT_TRUE(s.loadInspection(1)); });
}

template <class Editor>
Shown layerEditor(int well)
{
    return shownBy<Editor>([well](Editor& d) {
        d.setElementId(well);
        d.loadLayers();
    });
}

// The inspections export of the project's cycle 1 (the tree the field program reads).
Shown inspectionsExport()
{
    Shown shown;
    addJsonLeaves(buildExportDocument(projectContext().connection(), 1, 1, false), QString(), shown);
    return shown;
}

struct View
{
    QString name;
    std::function<Shown()> shown;
};

// Where the rows of each table with measured values show.
const std::map<QString, std::vector<View>>& viewsOfTables()
{
    static const std::map<QString, std::vector<View>> views = {
        {"dm_meas", {{"измерение ДМ", measureDialog<DMMeasureEditDialog>}, {"паспорт ДМ", [] { return passport<DMElementPassport>(11); }}}},
        {"ggs_meas", {{"измерение ГГС", measureDialog<GGSMeasureEditDialog>}, {"паспорт ГГС", [] { return passport<GGSElementPassport>(12); }}}},
        {"rp_meas", {{"измерение Рп", measureDialog<RPMeasureEditDialog>}, {"паспорт Рп", [] { return passport<RPElementPassport>(13); }}}},
        {"ts_meas", {{"измерение ТС", measureDialog<TSMeasureEditDialog>}, {"паспорт ТС", [] { return passport<TSElementPassport>(14); }}}},
        {"tsg_meas", {{"измерение ТСГ", measureDialog<TSGMeasureEditDialog>}, {"паспорт ТСГ", [] { return passport<TSGElementPassport>(15); }}}},
        {"tss_meas", {{"измерение ТСС", measureDialog<TSSMeasureEditDialog>}, {"паспорт ТСС", [] { return passport<TSSElementPassport>(16); }}}},
        {"ts_inspection",
         {{"осмотр ТС", sheet<TSInspectionForm>}, {"паспорт ТС", [] { return passport<TSElementPassport>(14); }},
          {"экспорт осмотров", inspectionsExport}}},
        {"ggs_inspection",
         {{"осмотр ГГС", sheet<GGSInspectionForm>}, {"паспорт ГГС", [] { return passport<GGSElementPassport>(12); }},
          {"экспорт осмотров", inspectionsExport}}},
        {"igs_geology_elements", {{"паспорт ИГС", [] { return passport<IGSElementPassport>(17); }}}},
        {"igs_geology_layers",
         {{"слои ИГС", [] { return layerEditor<IGSLayerEditorDialog>(17); }},
          {"паспорт ИГС", [] { return passport<IGSElementPassport>(17); }}}},
        {"ts_geology_layers",
         {{"слои ТС", [] { return layerEditor<TSLayerEditorDialog>(14); }},
          {"паспорт ТС", [] { return passport<TSElementPassport>(14); }}}},
    };
    return views;
}

// Where the rows of each element table show: the element's passport and its
// object inspector's page.
const std::map<QString, std::vector<View>>& viewsOfElementTables()
{
    static const std::map<QString, std::vector<View>> views = {
        {"dm_elements",
         {{"паспорт ДМ", [] { return passport<DMElementPassport>(11); }},
          {"инспектор ДМ", [] { return inspector<DMElementInspector>(11); }},
          {"экспорт осмотров", inspectionsExport}}},
        {"ggs_elements",
         {{"паспорт ГГС", [] { return passport<GGSElementPassport>(12); }},
          {"инспектор ГГС", [] { return inspector<GGSElementInspector>(12); }},
          {"экспорт осмотров", inspectionsExport}}},
        {"rp_elements",
         {{"паспорт Рп", [] { return passport<RPElementPassport>(13); }},
          {"инспектор Рп", [] { return inspector<RPElementInspector>(13); }},
          {"экспорт осмотров", inspectionsExport}}},
        {"ts_elements",
         {{"паспорт ТС", [] { return passport<TSElementPassport>(14); }},
          {"инспектор ТС", [] { return inspector<TSElementInspector>(14); }},
          {"экспорт осмотров", inspectionsExport}}},
        {"tsg_elements",
         {{"паспорт ТСГ", [] { return passport<TSGElementPassport>(15); }},
          {"инспектор ТСГ", [] { return inspector<TSGElementInspector>(15); }},
          {"экспорт осмотров", inspectionsExport}}},
        {"tss_elements",
         {{"паспорт ТСС", [] { return passport<TSSElementPassport>(16); }},
          {"инспектор ТСС", [] { return inspector<TSSElementInspector>(16); }},
          {"экспорт осмотров", inspectionsExport}}},
        {"igs_elements",
         {{"паспорт ИГС", [] { return passport<IGSElementPassport>(17); }},
          {"инспектор ИГС", [] { return inspector<IGSElementInspector>(17); }},
          {"экспорт осмотров", inspectionsExport}}},
    };
    return views;
}

// The nullable numbers of the element tables (those holding element rows, by
// their element_name) that have no default: coordinates, elevation, height
// and the kinds' own depths; a block's rotation and scale always have one.
QStringList elementColumns(TestDatabase& db)
{
    return db.rows(
        "select c.table_name || '.' || c.column_name from information_schema.columns c"
        " join information_schema.tables t using (table_schema, table_name)"
        " where c.table_schema = 'public' and t.table_type = 'BASE TABLE' and c.is_nullable = 'YES'"
        " and c.data_type = 'double precision' and c.column_default is null and exists (select 1 from"
        " information_schema.columns n where n.table_schema = 'public' and n.table_name = c.table_name"
        " and n.column_name = 'element_name') order by 1");
}

// The nullable measured columns, as the server's catalogue has them: the
// numbers of the measurement, sheet and geology tables.
QStringList measuredColumns(TestDatabase& db)
{
    return db.rows(
        "select c.table_name || '.' || c.column_name from information_schema.columns c"
        " join information_schema.tables t using (table_schema, table_name)"
        " where c.table_schema = 'public' and t.table_type = 'BASE TABLE' and c.is_nullable = 'YES'"
        " and c.data_type = 'double precision' and (c.table_name like '%\\_meas' or c.table_name like '%\\_inspection'"
        " or c.table_name like '%geology\\_layers' or c.table_name = 'igs_geology_elements') order by 1");
}

// The numbers of a text, and the words a missing number must never show as.
QStringList numbersOf(const QString& text)
{
    static const QRegularExpression number(QStringLiteral("-?\\d+([.,]\\d+)?|\\b(inf|nan)\\b"),
                                           QRegularExpression::CaseInsensitiveOption);
    QStringList found;
    for (auto it = number.globalMatch(text); it.hasNext();)
        found << it.next().captured();
    return found;
}

// A text shown for a missing value where `stored` was shown for a stored one:
// empty, a dash, JSON null, or the stored text less the number missing (one
// value of two); never a number the stored text had not (a 0 in its place).
bool showsNothingNew(const QString& stored, const QString& missing)
{
    const QStringList had = numbersOf(stored);
    for (const QString& n : numbersOf(missing))
        if (!had.contains(n))
            return false;
    return true;
}

using ViewsOfTables = std::map<QString, std::vector<View>>;

class NullShownEmpty : public DoorsTest
{
protected:
    void SetUp() override
    {
        DoorsTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        // Every stored number is a value no view shows as empty or zero.
        for (const QString& column : measuredColumns(db()) + elementColumns(db())) {
            const QStringList parts = column.split(QLatin1Char('.'));
            db().exec(QStringLiteral("update %1 set %2 = 1.25").arg(parts[0], parts[1]));
        }
        db().exec("update ts_meas set meas = '1.25:-1.25'");
    }

    // Each column's table has its views.
    static void expectViewsOfEveryTable(const QStringList& columns, const ViewsOfTables& views)
    {
        for (const QString& column : columns)
            EXPECT_TRUE(views.count(column.section(QLatin1Char('.'), 0, 0))) << column.toStdString();
    }

    // Each column set NULL shows in every view of its table as nothing new.
    void expectMissingShownEmpty(const QStringList& columns, const ViewsOfTables& views)
    {
        for (const QString& column : columns) {
            const QString table = column.section(QLatin1Char('.'), 0, 0);
            const QString name = column.section(QLatin1Char('.'), 1);
            const auto found = views.find(table);
            if (found == views.end())
                continue;
            for (const View& view : found->second) {
                const Shown stored = view.shown();
                db().exec(QStringLiteral("update %1 set %2 = null").arg(table, name));
                const Shown missing = view.shown();
                db().exec(QStringLiteral("update %1 set %2 = 1.25").arg(table, name));
                for (const auto& place : stored) {
                    const auto now = missing.find(place.first);
                    const QString text = now == missing.end() ? QString() : now->second;
                    if (text == place.second)
                        continue;
                    EXPECT_TRUE(showsNothingNew(place.second, text))
                        << column.toStdString() << " NULL in " << view.name.toStdString() << ", "
                        << place.first.toStdString() << ": \"" << place.second.toStdString() << "\" became \""
                        << text.toStdString() << "\"";
                }
                m_messages.clear();
            }
        }
    }
};

} // namespace

TEST_F(NullShownEmpty, EveryMeasuredTableHasItsViews)
{
    expectViewsOfEveryTable(measuredColumns(db()), viewsOfTables());
}

TEST_F(NullShownEmpty, EveryViewShowsAMissingValueEmpty)
{
    expectMissingShownEmpty(measuredColumns(db()), viewsOfTables());
}

// An element's coordinates, elevation, height and depths not stored show
// empty in its passport and inspector page, never as 0.000.
TEST_F(NullShownEmpty, EveryElementTableHasItsViews)
{
    expectViewsOfEveryTable(elementColumns(db()), viewsOfElementTables());
}

TEST_F(NullShownEmpty, EveryElementViewShowsAMissingNumberEmpty)
{
    expectMissingShownEmpty(elementColumns(db()), viewsOfElementTables());
}

// The reports of the generator and the files the program writes show a
// missing value as the dialogs do: empty or a dash.

namespace {

// The texts of a written document: every cell of every table by its table,
// row and cell, and every paragraph outside tables by its place.
void addDocumentTexts(const QString& path, const QString& name, Shown& shown)
{
    QuaZip zip(path);
    QByteArray bytes;
    QDomDocument document;
    if (!zip.open(QuaZip::mdUnzip) || !DocxZip::readEntry(zip, QStringLiteral("word/document.xml"), bytes) ||
        !document.setContent(bytes, true)) {
        ADD_FAILURE() << "unreadable " << path.toStdString();
        return;
    }
    const QString w = QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");
    const auto textOf = [&w](const QDomElement& root) {
        QStringList paragraphs;
        const QDomNodeList ps = root.elementsByTagNameNS(w, QStringLiteral("p"));
        for (int i = 0; i < ps.size(); ++i) {
            QString text;
            const QDomNodeList ts = ps.at(i).toElement().elementsByTagNameNS(w, QStringLiteral("t"));
            for (int j = 0; j < ts.size(); ++j)
                text += ts.at(j).toElement().text();
            paragraphs << text;
        }
        return paragraphs.join(QLatin1Char(' '));
    };
    const QDomNodeList tables = document.elementsByTagNameNS(w, QStringLiteral("tbl"));
    for (int t = 0; t < tables.size(); ++t) {
        const QDomNodeList rows = tables.at(t).toElement().elementsByTagNameNS(w, QStringLiteral("tr"));
        for (int r = 0; r < rows.size(); ++r) {
            const QDomNodeList cells = rows.at(r).toElement().elementsByTagNameNS(w, QStringLiteral("tc"));
            for (int c = 0; c < cells.size(); ++c)
                shown[QStringLiteral("%1 table %2 row %3 cell %4").arg(name).arg(t).arg(r).arg(c)] =
                    textOf(cells.at(c).toElement());
        }
    }
    const QDomElement body = document.documentElement().firstChildElement(QStringLiteral("w:body"));
    int paragraph = 0;
    for (QDomElement p = body.firstChildElement(QStringLiteral("w:p")); !p.isNull();
         p = p.nextSiblingElement(QStringLiteral("w:p")))
        shown[QStringLiteral("%1 paragraph %2").arg(name).arg(paragraph++)] = textOf(p);
}

// The measured tables each kind of the report generator shows values of;
// an empty list for a kind that shows none of them (a kind that shows a
// table's values and does not list it fails).
const std::map<QString, QStringList>& reportTables()
{
    static const std::map<QString, QStringList> tables = {
        {"common", {}},
        {"lists", {}},  // elements, not their measurements
        {"ts_passport", {"ts_meas", "ts_geology_layers"}},
        {"deformations", {"dm_meas", "rp_meas"}},
        {"ts_temperatures", {"ts_meas"}},
        {"ts_temp_diff", {"ts_meas"}},
        {"inspections", {"ts_inspection", "ggs_inspection"}},
        {"position_state", {"dm_meas", "ts_meas"}},
        {"position_summary", {"dm_meas", "ts_meas"}},
    };
    return tables;
}

// Every place of the view shows nothing new with the value missing (see
// showsNothingNew); `what` names the column and the view in a failure.
void expectNothingNew(const Shown& stored, const Shown& missing, const QString& what)
{
    for (const auto& place : stored) {
        const auto now = missing.find(place.first);
        const QString text = now == missing.end() ? QString() : now->second;
        if (text != place.second) {
            EXPECT_TRUE(showsNothingNew(place.second, text))
                << what.toStdString() << ", " << place.first.toStdString() << ": \"" << place.second.toStdString()
                << "\" became \"" << text.toStdString() << "\"";
        }
    }
}

// The NULL table over the report generator's kinds: the doors' rows with a
// second cycle of measurements (the same values) and the report environment
// on the shipped templates.
class NullShownEmptyInReports : public NullShownEmpty
{
protected:
    void SetUp() override
    {
        NullShownEmpty::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        db().exec("insert into cycles (cycle_id, number, date_start, date_end, description) overriding system value"
                  " values (2, 2, '2024-06-01', '2024-06-30', '');");
        for (const char* table : {"dm_meas", "ggs_meas", "rp_meas", "ts_meas", "tsg_meas", "tss_meas"}) {
            const QString columns = db().rows(QStringLiteral(
                "select string_agg(column_name, ', ') from information_schema.columns where table_schema = 'public'"
                " and table_name = '%1' and is_identity = 'NO' and column_name not in ('cycle_id', 'date')").arg(table)).value(0);
            db().exec(QStringLiteral("select setval(pg_get_serial_sequence('%1', column_name), 100)"
                                     " from information_schema.columns where table_schema = 'public'"
                                     " and table_name = '%1' and is_identity = 'YES';"
                                     "insert into %1 (%2, cycle_id, date) select %2, 2, date + 150 from %1")
                          .arg(table, columns));
        }
        ProjectContext& ctx = projectContext();
        ASSERT_TRUE(ctx.loadCycles());
        m_templates = ctx.TemplateDir;
        ctx.TemplateDir = QStringLiteral(VELKA_MODULE_DIR "/templates");
        installReportEnvironment();
    }

    void TearDown() override
    {
        projectContext().TemplateDir = m_templates;
        ReportEnvironment::setTemplateFolderProvider({});
        ReportEnvironment::setProjectInfoProvider({});
        ReportEnvironment::setPrinter({});
        NullShownEmpty::TearDown();
    }

    // The documents of the kind written for the whole project, cycles 1 to 2
    // (cycle 1 where one cycle is asked for), every well and position.
    static Shown report(const QString& type)
    {
        Shown shown;
        for (const auto& kind : makeReportTemplates()) {
            if (kind->m_type != type)
                continue;
            QTemporaryDir folder;
            auto* conditions = dynamic_cast<ReportConditions*>(kind.get());
            EXPECT_TRUE(conditions && kind->selectTemplate(0)) << type.toStdString();
            if (!conditions)
                return shown;
            conditions->cycleTexts = projectContext().Cycles;
            conditions->cycleIds = {1, 2};
            conditions->cycleId = 1;
            conditions->baseCycleId = 1;
            conditions->currentCycleId = 2;
            conditions->colorScale.setEntries({LevelEntry{-5, 0, LevelMap::rgb(0, 0, 255)},
                                               LevelEntry{0, 5, LevelMap::rgb(255, 0, 0)}});
            conditions->partTable = QStringLiteral("projects");
            conditions->partId = 1;
            conditions->elements = {{QStringLiteral("ts_elements"), 14}};
            conditions->positionIds = {1};
            conditions->exportFolder = folder.path();
            conditions->overwriteFiles = true;
            // A batch is written file by file into the folder; "written" says it was merged.
            if (isBatchReportKind(type)) {
                kind->exportBatch();
            } else {
                kind->exportTo(folder.filePath(QStringLiteral("report.docx")));
                EXPECT_TRUE(kind->lastExportWritten()) << type.toStdString() << ": " << kind->lastExportError().toStdString();
            }
            for (const QString& file : QDir(folder.path()).entryList({QStringLiteral("*.docx")}, QDir::Files, QDir::Name))
                addDocumentTexts(folder.filePath(file), file, shown);
        }
        return shown;
    }

    QString m_templates;
};

} // namespace

TEST_F(NullShownEmptyInReports, EveryReportKindIsListed)
{
    for (const auto& kind : makeReportTemplates())
        EXPECT_TRUE(reportTables().count(kind->m_type)) << kind->m_type.toStdString() << " shows which measured tables?";
}

TEST_F(NullShownEmptyInReports, EveryReportShowsAMissingValueEmpty)
{
    for (const auto& kind : reportTables()) {
        const QString type = kind.first;
        // The common kind writes the project's names only.
        if (type == QLatin1String("common"))
            continue;
        const Shown stored = report(type);
        EXPECT_FALSE(stored.empty()) << type.toStdString();
        // The series of a well is a measured value too, stored as text.
        QStringList columns = measuredColumns(db());
        columns << QStringLiteral("ts_meas.meas");
        for (const QString& column : columns) {
            const QString table = column.section(QLatin1Char('.'), 0, 0);
            const QString name = column.section(QLatin1Char('.'), 1);
            db().exec(QStringLiteral("update %1 set %2 = null").arg(table, name));
            const Shown missing = report(type);
            db().exec(QStringLiteral("update %1 set %2 = %3")
                          .arg(table, name, column == QLatin1String("ts_meas.meas") ? "'1.25:-1.25'" : "1.25"));
            // A kind that shows a table's values lists it.
            EXPECT_TRUE(kind.second.contains(table) || missing == stored)
                << "the report " << type.toStdString() << " shows " << column.toStdString() << ": list its table";
            expectNothingNew(stored, missing, column + QStringLiteral(" NULL in the report ") + type);
        }
        m_messages.clear();
    }
}

namespace {

// The measurement export of the kind's measurement 1, as the measurement
// manager writes it: every cell by its line and column.
Shown measurementExport(const ManagerKind& kind)
{
    registerKindManagers();
    const kindmanagers::KindManager* manager = kindmanagers::findKind(kind.prefix);
    EXPECT_TRUE(manager) << kind.prefix.toStdString();
    Shown shown;
    if (!manager)
        return shown;
    MeasureLookupSet lookups;
    EXPECT_TRUE(lookups.load(kind.elementTable, 1));
    const std::unique_ptr<BaseMeasure> record = manager->newMeasure(lookups);
    EXPECT_TRUE(foundBy(record->read(1))) << kind.prefix.toStdString();
    const QVector<MeasureExportRow> rows = {MeasureExportRow{QStringLiteral("Э.1"), QDate(2024, 1, 15),
                                                             manager->measureValues(*record)}};
    // The data lines, whether a header stands above them or not (a well
    // without readings has none).
    int row = 0;
    for (const QString& line : QString::fromUtf8(measurementCsv(kind.prefix, rows)).split(QLatin1Char('\n'))) {
        if (line.isEmpty() || line.startsWith(QStringLiteral("Имя;")))
            continue;
        const QStringList cells = line.split(QLatin1Char(';'));
        for (int c = 0; c < cells.size(); ++c)
            shown[QStringLiteral("row %1 cell %2").arg(row).arg(c)] = cells.at(c);
        ++row;
    }
    return shown;
}

} // namespace

// Every kind the measurement manager exports writes a missing value as an
// empty cell, which its import reads as no value.
TEST_F(NullShownEmpty, TheMeasurementExportWritesAMissingValueEmpty)
{
    for (const ManagerKind& kind : managerKinds()) {
        if (!isExportableMeasureKind(kind.prefix))
            continue;
        const Shown stored = measurementExport(kind);
        EXPECT_FALSE(stored.empty()) << kind.prefix.toStdString();
        QStringList columns = measuredColumns(db()).filter(QRegularExpression(QLatin1Char('^') + kind.measTable + "\\."));
        if (kind.prefix == QLatin1String("ts"))
            columns << QStringLiteral("ts_meas.meas");
        EXPECT_FALSE(columns.isEmpty()) << kind.measTable.toStdString();
        for (const QString& column : columns) {
            const QString name = column.section(QLatin1Char('.'), 1);
            db().exec(QStringLiteral("update %1 set %2 = null").arg(kind.measTable, name));
            const Shown missing = measurementExport(kind);
            db().exec(QStringLiteral("update %1 set %2 = %3")
                          .arg(kind.measTable, name, column == QLatin1String("ts_meas.meas") ? "'1.25:-1.25'" : "1.25"));
            expectNothingNew(stored, missing, column + QStringLiteral(" NULL in the measurement export"));
        }
    }
}

namespace {

// The files the program writes (every source that writes a file whole), and
// where a missing measured value written into each is checked, or why none
// goes into it.
const std::map<QString, const char*>& filesWritten()
{
    static const std::map<QString, const char*> files = {
        {"module/palettes/MeasurementCsv.cpp", "TheMeasurementExportWritesAMissingValueEmpty"},
        {"module/exchange/ExchangeFile.cpp", "EveryViewShowsAMissingValueEmpty (экспорт осмотров)"},
        {"module/docx/DocxTemplate.cpp", "EveryReportShowsAMissingValueEmpty"},
        {"module/docx/DocxMerger.cpp", "EveryReportShowsAMissingValueEmpty (the batch's documents merged)"},
        {"module/maps/CsvExport.cpp", "the value table of a map form, as the form shows it"},
        {"module/kinds/dm/DeformationPrediction.cpp", "a mark's missing elevation is no measurement; no prognosis is \"--\""},
        {"module/analytics/PositionSummary.cpp", "the states of positions, no measured value"},
        {"module/contours/LevelMap.cpp", "palettes"},
        {"module/kinds/geology/EGECatalogCsv.cpp", "the EGE catalogue"},
        {"module/kinds/tsg/TSGHeatExchangeCsv.cpp", "the heat-exchange catalogue"},
        {"module/docx/TemplateDescriptionFile.cpp", "report template descriptions"},
        {"module/core/DatabaseBackup.cpp", "the server's own dump"},
        {"module/core/PgPassFile.cpp", "connection passwords"},
        {"module/core/ProjectFileSave.cpp", "the project file"},
        {"module/core/WorkingDrawingFiles.cpp", "drawings"},
    };
    return files;
}

} // namespace

// A new kind of file written fails here until it says where a missing value
// written into it is checked.
TEST(NullShownEmptyFiles, EveryFileWrittenIsListed)
{
    const QDir root(QStringLiteral(VELKA_SOURCE_DIR));
    QStringList writers;
    QDirIterator it(root.filePath(QStringLiteral("module")), {QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        if (file.readAll().contains("wholefile::write("))
            writers << root.relativeFilePath(file.fileName());
    }
    EXPECT_FALSE(writers.isEmpty());
    for (const QString& writer : writers)
        EXPECT_TRUE(filesWritten().count(writer)) << writer.toStdString() << " writes a file: where is a missing value in it checked?";
    for (const auto& listed : filesWritten())
        EXPECT_TRUE(writers.contains(listed.first)) << listed.first.toStdString() << " writes no file any more";
}
