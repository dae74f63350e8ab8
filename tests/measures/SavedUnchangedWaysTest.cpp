#include "DoorsFixture.h"

#include "analytics/PositionPassport.h"
#include "elements/ElementKinds.h"
#include "elements/ElementRecord.h"
#include "kinds/geology/EGEEditDialog.h"
#include "measures/CycleForm.h"
#include "measures/InspectionSheetChecks.h"
#include "nrxhostgate/hostfiledialogs.h"
#include "palettes/KindManagers.h"
#include "palettes/KindPages.h"

#include <QAction>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QFile>
#include <QJsonDocument>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <functional>
#include <set>

// Every way into a form that edits a stored row (a kind's passport, its
// inspector page, the managers, the catalogues' lists) saved without a change
// writes nothing: the row stays byte-identical and is not even rewritten
// (its xmin stays), with NULL flags, notes, devices, performers, parameters,
// colour and norm, and long decimals. The ways are taken from the registries
// the program itself opens them through, so a new way fails until listed.

namespace {

// Sheets of every kind (id 1) whose flags, notes and states are NULL, and
// measurements (id 1) without device or performer, holding long decimals.
const char* const kWaysSeed =
    "update dm_meas set device_id = null, performer_id = null, meas = 100000.0001;"
    "update ggs_meas set device_id = null, performer_id = null, meas = 0.000136;"
    "update rp_meas set device_id = null, performer_id = null, meas = 10.123, precis = 0.000136;"
    "update ts_meas set device_id = null, performer_id = null, t_vozd = 10.123, meas = '0.5:-0.000136|10.123:100000.0001';"
    "update tsg_meas set device_id = null, performer_id = null, env_temp = 100000.0001, exchanger_temp = null;"
    "update tss_meas set device_id = null, performer_id = null, meas_density = 0.000136, meas_heigth = 10.123;"
    "update ts_inspection set namemarked = null, protectcase = null, note = null, state_id = null, depth = 100000.0001,"
    " h = 0.000136;"
    "update ggs_inspection set namemarked = null, inspectresult = null, note = null, h = 10.123, meas = null;"
    "insert into dm_inspection (inspect_id, element_id, cycle_id) overriding system value values (1, 11, 1);"
    "insert into rp_inspection (inspect_id, element_id, cycle_id, fence, note) overriding system value"
    " values (1, 13, 1, 1, null);"
    "insert into tsg_inspection (inspect_id, element_id, cycle_id) overriding system value values (1, 15, 1);"
    "insert into tss_inspection (inspect_id, element_id, cycle_id, note) overriding system value values (1, 16, 1, 'x');"
    "update tsg_catalog set condensator_area = null, vaporizer_eff = 0.000136, exchanger_length = 100000.0001;"
    "update geology_ege_catalog set color_hex = null, rho = 10.123;"
    "update positions_attributes set norm_id = null, roll = 0.000136, averagediff = 100000.0001;"
    "insert into cycles (cycle_id, number, date_start, date_end, description) overriding system value values"
    " (2, null, null, null, null);";

// The element of each kind in the doors' seed.
const std::map<QString, int> kElementOfKind = {{"dm", 11}, {"ggs", 12}, {"rp", 13}, {"ts", 14},
                                               {"tsg", 15}, {"tss", 16}, {"igs", 17}};

QString measTable(const QString& kind)
{
    return kind + QStringLiteral("_meas");
}

QString measKey(const QString& kind)
{
    if (kind == QLatin1String("dm") || kind == QLatin1String("rp") || kind == QLatin1String("ts"))
        return QStringLiteral("meas_%1_id").arg(kind);
    return QStringLiteral("meas_id");
}

// One way into a form: the row it shows (table and key) and how it is opened
// on that row and saved without a change.
struct Way
{
    QString table;
    QString key;
    std::function<void()> openAndSave;
    // Opened as a modal form whose "Сохранить" the walk clicks.
    bool modal = true;
};

// Clicks "Сохранить" (ApplyBTN or SaveBtn) of the next form that opens as a
// modal dialog; message boxes get their default button.
bool saveModalForm(QWidget* modal, QStringList* messages, int* saved)
{
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        *messages << box->text();
        if (box->defaultButton())
            box->defaultButton()->click();
        else
            box->accept();
        return true;
    }
    for (const char* name : {"ApplyBTN", "SaveBtn"}) {
        if (auto* save = modal->findChild<QPushButton*>(QLatin1String(name))) {
            ++*saved;
            save->click();
            // A form that stays open (a refusal) is closed: the row is compared anyway.
            if (modal->isVisible())
                static_cast<QDialog*>(modal)->reject();
            return true;
        }
    }
    return false;
}

// Makes the cell of the stored row (id 1) current in a passport's or page's
// view: a row whose first cell holds the id, or a column whose header or first
// cell does.
bool chooseStoredRow(QAbstractItemView* view)
{
    QAbstractItemModel* model = view->model();
    if (!model)
        return false;
    for (int c = 0; c < model->columnCount(); ++c) {
        if (model->headerData(c, Qt::Horizontal, Qt::UserRole).toInt() == 1
            || model->index(0, c).data(Qt::UserRole).toInt() == 1) {
            view->setCurrentIndex(model->index(0, c));
            return true;
        }
    }
    for (int r = 0; r < model->rowCount(); ++r) {
        if (model->index(r, 0).data(Qt::UserRole).toInt() == 1) {
            view->setCurrentIndex(model->index(r, 0));
            return true;
        }
    }
    return false;
}

// The actions of a passport or page that open a stored row's form, each with
// the view it acts on and the row's table; empty table for an action that
// opens none of the rows these ways list.
struct OpeningAction
{
    QAction* action;
    QString view;
};

std::vector<OpeningAction> openingActions(QWidget* owner)
{
    std::vector<OpeningAction> found;
    for (QAction* a : owner->findChildren<QAction*>()) {
        if (!a->text().startsWith(QStringLiteral("Редактировать")))
            continue;
        found.push_back({a, a->text().contains(QStringLiteral("ведомост")) ? QStringLiteral("InspectionView")
                                                                            : QStringLiteral("MeasuresView")});
    }
    return found;
}

class SavedUnchangedWays : public DoorsTest
{
protected:
    void SetUp() override
    {
        DoorsTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        db().exec(kWaysSeed);
        registerKindManagers();
        registerKindPalettePages();
        HostDialogDriver::instance().setHandler([this](QWidget* modal) { return saveModalForm(modal, &m_messages, &m_saved); });
    }

    void TearDown() override
    {
        kindpages::unregisterAll();
        DoorsTest::TearDown();
    }

    // "kind: way" of every way in, with what it opens.
    std::map<QString, Way> waysIn()
    {
        std::map<QString, Way> ways;
        for (int f = int(ElementFamily::DM); f <= int(ElementFamily::TSG); ++f) {
            const QString elementTable = familyElementTable(ElementFamily(f));
            const QString kind = elementTable.section(QLatin1Char('_'), 0, 0);
            const int element = kElementOfKind.at(kind);
            const QString sheetTable = kind + QStringLiteral("_inspection");
            if (const kindmanagers::KindManager* manager = kindmanagers::findKind(kind)) {
                ways[kind + ": менеджер измерений"] = {measTable(kind), measKey(kind) + QStringLiteral(" = 1"),
                                                       [manager] { manager->editMeasure(nullptr, 1); }};
                ways[kind + ": менеджер ведомостей"] = {sheetTable, QStringLiteral("inspect_id = 1"), [manager] {
                                                            auto dialog = manager->newSheetDialog(nullptr);
                                                            ASSERT_TRUE(dialog->loadInspection(1));
                                                            dialog->dialog()->exec();
                                                        }};
            }
            // The passport, as the element list and the inspector's button open it.
            std::unique_ptr<QDialog> passport(kindpages::makePassport({elementTable, element}, nullptr));
            if (passport)
                addActionWays(&ways, kind, QStringLiteral("паспорт"), [elementTable, element] {
                    return std::unique_ptr<QWidget>(kindpages::makePassport({elementTable, element}, nullptr));
                }, passport.get());
            if (kindpages::hasInspector(elementTable)) {
                auto make = [elementTable, element] {
                    return std::unique_ptr<QWidget>(
                        kindpages::makeInspector({elementTable, element}, ElementRecord(), NcDbObjectId()));
                };
                std::unique_ptr<QWidget> page = make();
                addActionWays(&ways, kind, QStringLiteral("инспектор"), make, page.get());
            }
        }
        ways["список циклов"] = {QStringLiteral("cycles"), QStringLiteral("cycle_id = 2"), [] {
                                     CycleForm form;
                                     ASSERT_TRUE(form.loadCycle(2));
                                     form.exec();
                                 }};
        ways["каталог ТСГ"] = {QStringLiteral("tsg_catalog"), QStringLiteral("catalog_id = 1"), saveTsgCatalogEntry, false};
        ways["каталог ИГЭ"] = {QStringLiteral("geology_ege_catalog"), QStringLiteral("ege_id = 1"), [] {
                                   EGEEditDialog d;
                                   d.loadEntry(1);
                                   EXPECT_TRUE(d.saveEntry());
                               }, false};
        const auto savePositionPassport = [] {
            PositionPassport p;
            ASSERT_TRUE(p.positionFound());
            p.applyChanges();
        };
        ways["паспорт позиции"] = {QStringLiteral("positions_attributes"), QStringLiteral("position_id = 1"),
                                   savePositionPassport, false};
        ways["паспорт позиции: позиция"] = {QStringLiteral("positions"), QStringLiteral("position_id = 1"),
                                            savePositionPassport, false};
        return ways;
    }

    // The ways a passport or page opens through its actions.
    void addActionWays(std::map<QString, Way>* ways, const QString& kind, const QString& owner,
                       const std::function<std::unique_ptr<QWidget>()>& make, QWidget* built)
    {
        for (const OpeningAction& a : openingActions(built)) {
            const bool sheet = a.view == QLatin1String("InspectionView");
            const QString text = a.action->text();
            const QString view = a.view;
            (*ways)[kind + ": " + owner + " / " + text] = {
                sheet ? kind + QStringLiteral("_inspection") : measTable(kind),
                (sheet ? QStringLiteral("inspect_id") : measKey(kind)) + QStringLiteral(" = 1"), [make, text, view, sheet] {
                    std::unique_ptr<QWidget> w = make();
                    // A passport's measurements are "MeasuresView", an inspector page's "MeasTable".
                    auto* v = w->findChild<QAbstractItemView*>(view);
                    if (!v && !sheet)
                        v = w->findChild<QAbstractItemView*>(QStringLiteral("MeasTable"));
                    ASSERT_TRUE(v) << view.toStdString();
                    ASSERT_TRUE(chooseStoredRow(v)) << text.toStdString();
                    for (const OpeningAction& again : openingActions(w.get()))
                        if (again.action->text() == text)
                            again.action->trigger();
                }};
        }
    }

    int m_saved = 0;

    QString rowText(const Way& way)
    {
        return db().scalar(QStringLiteral("select xmin::text || ' ' || row_to_json(t)::text from %1 t where %2")
                               .arg(way.table, way.key));
    }
};

// The ways in this program has; a new one fails here until it is listed (and
// so walked below).
const std::set<QString> kListedWays = {
    "dm: менеджер измерений", "dm: менеджер ведомостей", "dm: паспорт / Редактировать данные",
    "dm: паспорт / Редактировать ведомость обследования", "dm: инспектор / Редактировать данные",
    "ts: менеджер измерений", "ts: менеджер ведомостей", "ts: паспорт / Редактировать данные",
    "ts: паспорт / Редактировать ведомость обследования", "ts: инспектор / Редактировать данные",
    "rp: менеджер измерений", "rp: менеджер ведомостей", "rp: паспорт / Редактировать данные",
    "rp: паспорт / Редактировать ведомость обследования", "rp: инспектор / Редактировать данные",
    "ggs: менеджер измерений", "ggs: менеджер ведомостей", "ggs: паспорт / Редактировать данные",
    "ggs: паспорт / Редактировать ведомость обследования", "ggs: инспектор / Редактировать данные",
    "tss: менеджер измерений", "tss: менеджер ведомостей", "tss: паспорт / Редактировать данные",
    "tss: паспорт / Редактировать ведомость обследования", "tss: инспектор / Редактировать данные",
    "tsg: менеджер измерений", "tsg: менеджер ведомостей", "tsg: паспорт / Редактировать данные",
    "tsg: паспорт / Редактировать ведомость обследования", "tsg: инспектор / Редактировать данные",
    "список циклов", "каталог ТСГ", "каталог ИГЭ", "паспорт позиции", "паспорт позиции: позиция",
};

} // namespace

TEST_F(SavedUnchangedWays, EveryWayInIsListed)
{
    std::set<QString> found;
    for (const auto& way : waysIn())
        found.insert(way.first);
    for (const QString& way : found)
        EXPECT_TRUE(kListedWays.count(way)) << way.toStdString() << ": a way in, not listed";
    for (const QString& way : kListedWays)
        EXPECT_TRUE(found.count(way)) << way.toStdString() << ": listed, not found";
}

TEST_F(SavedUnchangedWays, EveryWayInSavedUnchangedWritesNothing)
{
    for (const auto& [name, way] : waysIn()) {
        const QString before = rowText(way);
        ASSERT_FALSE(before.isEmpty()) << name.toStdString();
        m_messages.clear();
        m_saved = 0;
        way.openAndSave();
        EXPECT_EQ(m_saved, way.modal ? 1 : 0) << name.toStdString() << ": forms saved";
        EXPECT_EQ(rowText(way), before) << name.toStdString() << "; messages: "
                                        << m_messages.join(QStringLiteral(" / ")).toStdString();
    }
}

namespace {

// The TSG catalogue's form with its first entry chosen.
std::unique_ptr<TSGCatalogForm> tsgCatalogOnFirstEntry()
{
    auto form = std::make_unique<TSGCatalogForm>();
    auto* view = form->findChild<QTableView*>(QStringLiteral("TSGRecordsList"));
    view->selectRow(0);
    return form;
}

// The columns of a row's JSON whose values differ in `after`, with their new values.
QMap<QString, QString> changedMembers(const QString& before, const QString& after)
{
    const QJsonObject a = QJsonDocument::fromJson(before.toUtf8()).object();
    const QJsonObject b = QJsonDocument::fromJson(after.toUtf8()).object();
    QMap<QString, QString> changed;
    for (auto it = b.constBegin(); it != b.constEnd(); ++it)
        if (a.value(it.key()) != it.value())
            changed.insert(it.key(), QString::fromUtf8(QJsonDocument(QJsonArray{it.value()}).toJson(QJsonDocument::Compact))
                                         .mid(1)
                                         .chopped(1));
    return changed;
}

} // namespace

// Every way a form's content changes other than typing (an import, a fill,
// a button that changes a table) is a change: the form's loaded row stays what
// Save compares with, and Save writes exactly that change, no other column.
TEST_F(SavedUnchangedWays, EveryOtherWayAFormChangesIsSavedAsThatChange)
{
    QTemporaryDir dir;
    const QString csv = dir.filePath("heat.csv");
    {
        QFile f(csv);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("speed;a\n1;2,5\n3;4");
    }
    const QString table = QStringLiteral("0.00:12.50|5.00:20.00");
    const struct
    {
        const char* name;
        QString table;
        QString key;
        QString before;  // a statement run first, to set the row up
        std::function<void()> changeAndSave;
        QMap<QString, QString> written;  // column: its JSON value after
    } ways[] = {
        {"каталог ТСГ: Импорт CSV", "tsg_catalog", "catalog_id = 1", QString(),
         [csv] {
             auto form = tsgCatalogOnFirstEntry();
             HostFileAnswers::instance().push(csv);
             form->importHeatExchangeCsv();
             form->onSaveClicked();
         },
         {{"heat_exchange_params", "\"1.00:2.50|3.00:4.00\""}}},
        {"каталог ТСГ: Очистить", "tsg_catalog", "catalog_id = 1",
         "update tsg_catalog set heat_exchange_params = '" + table + "'",
         [] {
             auto form = tsgCatalogOnFirstEntry();
             form->clearHeatExchange();
             form->onSaveClicked();
         },
         {{"heat_exchange_params", "\"\""}}},
        {"каталог ТСГ: Удалить столбец", "tsg_catalog", "catalog_id = 1",
         "update tsg_catalog set heat_exchange_params = '" + table + "'",
         [] {
             auto form = tsgCatalogOnFirstEntry();
             auto* view = form->findChild<QTableView*>(QStringLiteral("HeatExchangeView"));
             view->setCurrentIndex(view->model()->index(0, 0));
             form->removeHeatExchangeColumn();
             form->onSaveClicked();
         },
         {{"heat_exchange_params", "\"5.00:20.00\""}}},
        {"ts: менеджер ведомостей / Выбрать все", "ts_inspection", "inspect_id = 1", QString(),
         [] {
             auto dialog = kindmanagers::findKind(QStringLiteral("ts"))->newSheetDialog(nullptr);
             ASSERT_TRUE(dialog->loadInspection(1));
             QDialog* form = dialog->dialog();
             form->show();
             inspectionchecks::setAllChecked(form, true);
             form->findChild<QPushButton*>(QStringLiteral("ApplyBTN"))->click();
         },
         {{"namemarked", "1"}, {"protectcase", "1"}, {"casecover", "1"}, {"insulation", "1"}, {"waterinpipe", "1"}}},
        {"паспорт позиции: Аналитическая", "positions", "position_id = 1", "update positions set position_type = 0",
         [] {
             PositionPassport p;
             ASSERT_TRUE(p.positionFound());
             p.findChild<QCheckBox*>(QStringLiteral("IsAnaliticCB"))->click();
             p.applyChanges();
         },
         {{"position_type", "1"}}},
    };
    for (const auto& way : ways) {
        if (!way.before.isEmpty())
            db().exec(way.before);
        const QString row = QStringLiteral("select row_to_json(t)::text from %1 t where %2").arg(way.table, way.key);
        const QString before = db().scalar(row);
        ASSERT_FALSE(before.isEmpty()) << way.name;
        m_messages.clear();
        way.changeAndSave();
        EXPECT_EQ(changedMembers(before, db().scalar(row)), way.written)
            << way.name << "; messages: " << m_messages.join(QStringLiteral(" / ")).toStdString();
    }
}
