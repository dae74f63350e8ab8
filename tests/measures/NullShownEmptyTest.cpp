#include "DoorsFixture.h"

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

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QRegularExpression>
#include <functional>
#include <map>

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
