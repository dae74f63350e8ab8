/*
 * Runs the table of a project's elements: rows of seven element kinds are read into one model,
 * shown through a sorting and filtering proxy, and edited in place. The kind, position and cycle
 * combos choose what loadTable reads. An edited cell comes back through onCellChanged, which
 * checks it, and writeRow, which writes that column and then the element's block in the open
 * drawing. Group operations write to the database first and then reload the list. Methods pass
 * rows by source-model number, so view indexes are mapped through the proxy first. The flags
 * m_writingCell and m_followingDrawing keep the page from answering its own changes.
 */
#include "palettes/ElementList.h"

#include "core/DialogButtons.h"
#include "core/NameLimits.h"
#include "core/PositionDocuments.h"
#include "core/ModuleIcons.h"
#include "core/ProjectContext.h"
#include "core/ServerRefusal.h"
#include "core/Sql.h"
#include "elements/ElementBlocks.h"
#include "elements/ElementFieldsWrite.h"
#include "elements/ElementKinds.h"
#include "elements/ElementRecord.h"
#include "elements/SqlTransaction.h"
#include "core/HostOutput.h"
#include "measures/FieldNumber.h"
#include "palettes/ElementListChanger.h"
#include "palettes/ElementListDelegates.h"
#include "palettes/ElementListDrawingSelection.h"
#include "palettes/ElementListModel.h"
#include "elements/ElementListProxyFilterModel.h"
#include "palettes/ElementOperations.h"
#include "palettes/KindPages.h"
#include "palettes/ManagerKinds.h"
#include "palettes/TreeComboSelection.h"
#include "projects/ItemData.h"
#include "projects/ProjectTreeLoader.h"
#include "ui_ElementList.h"

#include "hostqt/qwinwidget.h"
#include "nrxdbgate/ncedDrawing.h"
#include "nrxhostgate/mainwnd.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>
#include <QGridLayout>
#include <QSpacerItem>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QTreeView>
#include <algorithm>
#include <functional>
#include <QLabel>
#include <QTableView>

namespace {

// A delete refused because of what the element holds (a key, a check, a
// trigger of the database): clearing its data may help. Not so for missing
// rights, a deadlock, a lost connection or a server in trouble.
bool refusesForItsData(const sql::Result& refused)
{
    const QString state = refused.sqlState();
    // An empty state means that no error code came from the server, as when the connection is
    // gone; that is not held against the element's data.
    if (state.isEmpty())
        return false;
    // The first two characters of an SQLSTATE are its class. 42501 (no rights) and 40P01
    // (deadlock) end here with false; 23503 (a foreign key still points at the row) matches none
    // of these and gives true.
    for (const char* notData : {"08", "40", "42", "53", "57", "58", "XX"})
        if (state.startsWith(QLatin1String(notData)))
            return false;
    return true;
}

// What a role holds depends on the column. Id: kRole the element id, kRole1 its table, kStoredRole
// the row version. Name: kRole the last accepted name. Position: kRole the chosen id, kRole1 the
// id before the edit, kRole2 the map of names. Coordinates: kRole the text that counts as not
// typed into.
constexpr int kRole = Qt::UserRole;
constexpr int kRole1 = Qt::UserRole + 1;
constexpr int kRole2 = Qt::UserRole + 2;
// The coordinate as stored (a double, or null), so that an untouched cell writes it back unrounded.
constexpr int kStoredRole = Qt::UserRole + 3;

// Asked anew for each operation and not kept; null while no project is open, so readers check it
// first.
PGconn* connection() { return projectContext().connection(); }

const QString kNamesWhat = QStringLiteral("Названия позиций, типов и состояний элементов");
const QString kElementsWhat = QStringLiteral("Элементы");

// One cell of the table, read and set as the edits read and set it.
struct Cell
{
    ElementListModel* model;
    // Source-model numbers, not those of the sorted and filtered view.
    int row, column;

    QVariant data(int role) const { return model->cell(row, column, role); }
    QString text() const { return model->text(row, column); }
    // Goes by way of the model as an edit does; m_writingCell is what keeps onCellChanged from
    // taking such a call for the user's edit.
    void setData(const QVariant& value, int role) { model->setData(model->index(row, column), value, role); }
    void setText(const QString& text) { setData(text, Qt::DisplayRole); }
};

} // namespace

// The order counts. Names and cycles are read before the table, which turns ids into names and
// cycle numbers; the proxy exists before applyHeader and loadTable use it; and the combos are
// connected after the first load, so that setting them up does not load the table again.
ElementList::ElementList(QWidget* parent) : QWidget(parent), ui(new Ui::ElementListClass), m_namesRead(kNamesWhat)
{
    registerItemData();
    registerElementMapTypes();
    // Captions, widths and visibility are indexed by column number in applyHeader,
    // applyColumnVisibility and chooseColumns, so a new column needs its entry at the same place
    // in both lists here.
    m_headers = QStringList{QStringLiteral("Id"), QStringLiteral("Имя"), QStringLiteral("Тип"),
                            QStringLiteral("Состояние"), QStringLiteral("Позиция(Проект)"), QStringLiteral("X"),
                            QStringLiteral("Y"), QStringLiteral("Абс.Отм."), QStringLiteral("Высота"),
                            QStringLiteral("Измерения"), QStringLiteral("Фото"), QStringLiteral("Абрис"),
                            QStringLiteral("Колонка")};
    m_widths = QVector<int>{30, 70, 200, 160, 200, 90, 90, 90, 90, 200, 90, 90, 90};
    m_visible = QVector<bool>(ColumnCount, true);
    ui->setupUi(this);

    // The outcome is kept beside the names: loadTable asks m_namesRead.why() and shows no elements
    // while the names are refused.
    m_namesRead.keep(this, loadNames());
    fillKindCombo();
    fillCyclesCombo();
    initPurgeTables();

    m_model = new ElementListModel(this);
    m_model->setHeaders(m_headers);
    // This tree model serves the position combo and, while its dialog is open, the chooser of
    // moveSelectedToPosition. The page owns it, so neither combo deletes it when given another
    // model.
    m_scopeModel = new QStandardItemModel(this);
    m_scopeView = new QTreeView(this);
    m_scopeView->header()->hide();
    ui->PositionCombo->setModel(m_scopeModel);
    ui->PositionCombo->setView(m_scopeView);
    ui->PositionCombo->setMaxVisibleItems(30);
    loadScopeTree();

    ui->ElementsModel->setSortingEnabled(true);
    m_proxy = new ElementListProxyFilterModel(this);
    m_proxy->setFilterKeyColumn(NameCol);
    m_proxy->setSourceModel(m_model);
    ui->ElementsModel->setModel(m_proxy);
    // A view does not take ownership of its delegates, so the page is made their parent. One
    // delegate can serve both the type and the state column.
    auto* choiceEditor = new ElementListItemDelegate(this);
    ui->ElementsModel->setItemDelegateForColumn(TypeCol, choiceEditor);
    ui->ElementsModel->setItemDelegateForColumn(StateCol, choiceEditor);
    ui->ElementsModel->setItemDelegateForColumn(PositionCol, new ElementPositionItemDelegate(this));

    ui->StatusLabel->clear();
    // Icons come before the actions: QAction::setIcon copies the icon as it is at that moment, and
    // one loaded later would not reach the menu.
    loadIcons();
    ui->ReloadBtn->setIcon(m_reloadIcon);
    createActions();

    applyHeader();
    loadTable();

    ui->ElementsModel->setContextMenuPolicy(Qt::CustomContextMenu);
    ui->ElementsModel->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ui->ElementsModel, &QWidget::customContextMenuRequested, this, &ElementList::showTableMenu);
    connect(ui->ElementsModel->horizontalHeader(), &QWidget::customContextMenuRequested, this,
            &ElementList::showHeaderMenu);
    for (QComboBox* combo : {ui->ElementCombo, ui->PositionCombo, ui->CyclesCombo})
        connect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &ElementList::onSelectorChanged);
    // The selection model was made by the view's setModel above. loadTable changes only the
    // proxy's source, not the view's model, so this connection lasts through reloads.
    connect(ui->ElementsModel->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ElementList::onSelectionChanged);
    connect(ui->ReloadBtn, &QToolButton::clicked, this, &ElementList::reload);
    connect(ui->filter, &QLineEdit::textChanged, this, &ElementList::onFilterChanged);
    connect(m_model, &ElementListModel::cellChanged, this, &ElementList::onCellChanged);
    // The callback brings a set of elements to selectElementRows; the other direction, from rows
    // to blocks, goes through pickBlocks in onSelectionChanged.
    m_drawingSelection = std::make_unique<ElementListDrawingSelection>(
        [this](const QSet<ElementKey>& elements) { selectElementRows(elements); });
}

// Defaulted here, where the type behind m_drawingSelection is complete, as its deletion needs.
ElementList::~ElementList() = default;

void ElementList::loadIcons()
{
    if (!loadModuleIcons({{&m_deleteIcon, 101}, {&m_reloadIcon, 107}, {&m_zoomIcon, 108}, {&m_passportIcon, 109},
                          {&m_positionIcon, 110}}))
        return;
    if (!m_positionIcon.isNull())
        ui->filter->addAction(m_positionIcon, QLineEdit::LeadingPosition);
}

void ElementList::createActions()
{
    struct Entry {
        const char* text;
        const QIcon* icon;
        void (ElementList::*slot)();
    };
    // The menus pick actions by their place in this list: 0 zoom, 1 move, 2 copy, 3 delete, 4
    // type, 5 state, 6 columns, 7 passport. Add a new entry at the end, or change the numbers in
    // tableMenuActions and showHeaderMenu with it.
    const Entry entries[] = {
        {"Показать в координатах", &m_zoomIcon, &ElementList::zoomToElement},
        {"Переместить в позицию", nullptr, &ElementList::moveSelectedToPosition},
        {"Копировать в буфер", nullptr, &ElementList::copySelection},
        {"Удалить", &m_deleteIcon, &ElementList::deleteSelected},
        {"Сменить тип", nullptr, &ElementList::changeSelectedType},
        {"Сменить состояние", nullptr, &ElementList::changeSelectedState},
        {"Показать/Скрыть столбцы", nullptr, &ElementList::chooseColumns},
        {"Паспорт элемента", &m_passportIcon, &ElementList::openPassport},
    };
    for (const Entry& entry : entries) {
        auto* action = new QAction(QString::fromUtf8(entry.text), this);
        if (entry.icon)
            action->setIcon(*entry.icon);
        if (entry.slot)
            connect(action, &QAction::triggered, this, entry.slot);
        m_actions.append(action);
    }
}

// Every query fills a local first. When one is refused, the members still hold the names of the
// load before, so whether the names are good is told by m_namesRead and not by the maps being
// filled.
RowsRead<ReadDone> ElementList::loadNames()
{
    PGconn* conn = connection();
    if (!conn)
        return ReadDone();  // no project open: nothing to list
    const sql::Result res = sql::exec(conn, QStringLiteral(
        "select position_id, position, subobject_id from positions join subobjects using(subobject_id) "
        "order by subobjects.appearence,positions.appearence"));
    if (!res.tuplesOk())
        return RowsRead<ReadDone>::refusedBy(conn, res);
    ComboData positions;
    for (int row = 0; row < res.rows(); ++row)
        positions.insert(res.toInt(row, 0), res.text(row, 1));
    // The names are kept only when every map was read: a list with some
    // names missing would show their elements as if they had none.
    const QPair<const char*, StringMap*> maps[] = {
        {"select type_id, name from dm_types", &m_dmTypes},   {"select type_id, name from ts_types", &m_tsTypes},
        {"select type_id, name from tss_types", &m_tssTypes}, {"select type_id, name from rp_types", &m_rpTypes},
        {"select type_id, name from ggs_types", &m_ggsTypes}, {"select type_id, name from tsg_types", &m_tsgTypes},
        {"select type_id, name from igs_types", &m_igsTypes}, {"select state_id, note  from states", &m_states}};
    QVector<StringMap> read;
    for (const auto& map : maps) {
        RowsRead<StringMap> names = readStringMap(conn, QString::fromLatin1(map.first));
        if (!names)
            return names.refusal();
        read.append(std::move(*names));
    }
    m_positions = std::move(positions);
    // Both lists have the same order, because the loop above returned at the first refused map:
    // read[i] belongs to maps[i].
    for (int i = 0; i < read.size(); ++i)
        *maps[i].second = std::move(read[i]);
    return ReadDone();
}

// The item data are the codes that loadTable compares with its own list, so the two must agree.
// The blocker keeps the clearing and refilling from starting a load at each change of the index.
void ElementList::fillKindCombo()
{
    QSignalBlocker blocker(ui->ElementCombo);
    ui->ElementCombo->clear();
    const char* kinds[][2] = {
        {"Все", "ALL"}, {"Реперы", "RP"}, {"Деформационные марки", "DM"}, {"Термоскважины", "TS"},
        {"Точки снегомерной съемки", "TSS"}, {"Гидрогеологические скважины", "GGS"},
        {"Термостабилизационные элементы", "TSG"}, {"Инженерно-геологические скважины", "IGS"}};
    for (const auto& kind : kinds)
        ui->ElementCombo->addItem(QString::fromUtf8(kind[0]), QString::fromLatin1(kind[1]));
    ui->ElementCombo->setCurrentIndex(0);
}

void ElementList::fillCyclesCombo()
{
    const ProjectContext& ctx = projectContext();
    // This copy is also what measuresText looks the cycle numbers up in, so the column of measures
    // and the combo change together on a reload.
    m_cycles = ctx.cycles();
    QSignalBlocker blocker(ui->CyclesCombo);
    ui->CyclesCombo->clear();
    // loadElements takes -1 as no cycle filter.
    ui->CyclesCombo->addItem(QStringLiteral("Все"), -1);
    // Listed in the project's own order, not in that of the map's keys.
    for (int id : ctx.cycleOrder()) {
        const QStringList cycle = m_cycles.value(id);
        ui->CyclesCombo->addItem(QStringLiteral("Цикл %1: %2-%3 (%4)")
                                     .arg(cycle.value(0), cycle.value(1), cycle.value(2), cycle.value(3)),
                                 id);
    }
    ui->CyclesCombo->setCurrentIndex(0);
}

// Rebuilds the tree of the position combo. Without a connection only the item for everything is
// left in it.
void ElementList::loadScopeTree()
{
    const ProjectContext& ctx = projectContext();
    QSignalBlocker blocker(ui->PositionCombo);
    m_scopeModel->clear();
    m_scopeModel->appendRow(projectTreeAllItem());
    if (PGconn* conn = connection()) {
        appendProjectTreeItems(m_scopeModel->invisibleRootItem(), shownProjectTree(loadProjectTree(conn)),
                               [&ctx](const ProjectTreeNode& node) {
                                   QStandardItem* item = projectTreeItem(node, ctx);
                                   item->setEditable(false);
                                   return item;
                               });
    }
    ui->PositionCombo->setModel(m_scopeModel);
    m_scopeView->expandAll();
    // The tree is opened whole once and then cannot be folded, so each level stays in reach in the
    // popup.
    m_scopeView->setItemsExpandable(false);
    // Starts at the position the project context names. reload calls selectScopeByText again after
    // this to bring back what the user had chosen.
    selectScopeByText(ctx.PositionName);
}

bool ElementList::selectScopeByText(const QString& text)
{
    return selectTreeComboItemByText(ui->PositionCombo, text);
}

void ElementList::onSelectorChanged()
{
    applyHeader();
    loadTable();
}

// Must run again after each swap of the proxy's source, since the view then resets its columns.
// loadTable calls it at its end for that reason, when the rows are there to measure.
void ElementList::applyHeader()
{
    m_proxy->setSortRole(Qt::DisplayRole);
    QHeaderView* rows = ui->ElementsModel->verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(15);
    // A column is as wide as it was laid out, or as its caption and the
    // texts of the rows in sight need: a type or a state is read whole.
    const QAbstractItemView* view = ui->ElementsModel;
    // The hint is asked through the base class because QTableView declares sizeHintForColumn
    // protected. With a laid-out width of 70, rows that need 95 and a caption that needs 50, the
    // column becomes 95 wide.
    for (int column = 0; column < m_widths.size(); ++column)
        ui->ElementsModel->setColumnWidth(
            column, std::max({m_widths[column], view->sizeHintForColumn(column),
                              ui->ElementsModel->horizontalHeader()->sectionSizeHint(column)}));
    applyColumnVisibility();
}

void ElementList::applyColumnVisibility()
{
    for (int column = 0; column < m_visible.size(); ++column)
        ui->ElementsModel->setColumnHidden(column, !m_visible[column]);
}

// Refills the model from nothing: each kind the combo allows is appended in the order of the list
// below. There is no early return, so the proxy, cut off for the load, gets its source back after
// a refused read too.
void ElementList::loadTable()
{
    const QString kind = ui->ElementCombo->currentData().toString();
    applyHeader();
    // A measured kind's tables are those the managers know by its prefix;
    // its files are named by the prefix too.
    const auto measured = [](const QString& prefix, const StringMap* types) {
        // The prefix must be one that managerKind knows, because its result is dereferenced at
        // once.
        const ManagerKind& tables = *managerKind(prefix);
        return KindTables{tables.elementTable, tables.measTable, tables.measIdColumn,
                          prefix + QStringLiteral("_files"), types, true, true};
    };
    // The last entry has neither measures nor files. Its table names are empty, and loadElements
    // does not touch them because both flags are false.
    const KindTables kinds[] = {
        measured(QStringLiteral("rp"), &m_rpTypes),
        measured(QStringLiteral("dm"), &m_dmTypes),
        measured(QStringLiteral("ts"), &m_tsTypes),
        measured(QStringLiteral("tss"), &m_tssTypes),
        measured(QStringLiteral("ggs"), &m_ggsTypes),
        measured(QStringLiteral("tsg"), &m_tsgTypes),
        {QStringLiteral("igs_elements"), QString(), QString(), QString(), &m_igsTypes, false, false},
    };
    // Runs parallel to kinds: codes[i] is the combo's code for kinds[i]. A new kind needs an entry
    // in both, in fillKindCombo, and a higher bound in the loop below.
    const char* codes[] = {"RP", "DM", "TS", "TSS", "GGS", "TSG", "IGS"};
    // The view is given the rows once they are all there: row by row, the
    // sorting proxy would re-sort and the view re-lay out at every row.
    m_proxy->setSourceModel(nullptr);
    m_model->beginLoad();
    // Elements are shown only with their names of types, states and
    // positions, and only all the chosen ones: a refused read shows no rows,
    // said over the list and kept under it, never an emptier list as the
    // database's.
    QString unread = m_namesRead.why().isEmpty() ? QString() : formReadRefusedText(kNamesWhat, m_namesRead.why());
    // The loop also ends on unread: with the names refused it does not start, and after a refused
    // kind it reads no further.
    for (int i = 0; unread.isEmpty() && i < 7; ++i) {
        if (kind != QLatin1String("ALL") && kind != QLatin1String(codes[i]))
            continue;
        const RowsRead<ReadDone> read = loadElements(kinds[i]);
        if (!read) {
            sayFormReadRefused(this, kElementsWhat, read.why());
            unread = formReadRefusedText(kElementsWhat, read.why());
            // Starts the load over, so that kinds already appended do not stay behind as a partial
            // list.
            m_model->endLoad();
            m_model->beginLoad();
        }
    }
    if (!unread.isEmpty())
        ui->StatusLabel->setText(unread);
    // Handed over after the loop and not before it, because loadElements adds to both maps the ids
    // it meets without a name, and the QVariant holds a copy.
    m_model->setStateNames(QVariant::fromValue(m_states));
    m_model->setPositionNames(QVariant::fromValue(m_positions));
    m_model->endLoad();
    m_proxy->setSourceModel(m_model);
    applyHeader();  // the view's columns were reset with the rows
}

// Turns the ids of a row's cycles into the cycles' own numbers. With cycle 7 numbered 3, cycle 9
// numbered 1 and 12 not in m_cycles, "7,9,12" becomes "Цикл: 1,3,?".
QString ElementList::measuresText(const QString& cycles) const
{
    QVector<int> numbers;
    int unknown = 0;
    for (const QString& id : cycles.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const auto it = m_cycles.constFind(id.trimmed().toInt());
        if (it == m_cycles.constEnd())
            ++unknown;  // a cycle made after the combo was filled
        else
            numbers.append(it->value(0).toInt());
    }
    // Sorted as numbers, so that 10 follows 9; sorted as texts it would come before it.
    std::sort(numbers.begin(), numbers.end());
    QStringList texts;
    for (int number : numbers)
        texts.append(QString::number(number));
    for (int i = 0; i < unknown; ++i)
        texts.append(QStringLiteral("?"));
    return QStringLiteral("Цикл: %1").arg(texts.join(QLatin1Char(',')));
}

// Appends one kind's rows to the model, which must be between beginLoad and endLoad. The position
// filter limits the elements. The cycle filter sits inside the left-joined query of measures, so
// it limits the cycles listed for an element and hides no element.
RowsRead<ReadDone> ElementList::loadElements(const KindTables& kind)
{
    PGconn* conn = connection();
    if (!conn)
        return ReadDone();
    QString scopeFilter;
    const int scopeId = ui->PositionCombo->currentData(kItemIdRole).toInt();
    const QVariant scopeData = ui->PositionCombo->currentData(kItemDataRole);
    // An item without ItemData counts as level 0; the id -1, for everything, is sorted out by the
    // next condition.
    const int level = scopeData.canConvert<ItemData>() ? itemDataFrom(scopeData).level : 0;
    if (ui->PositionCombo->currentIndex() >= 0 && scopeId != -1) {
        // The level in the tree picks the column: 0 project, 1 object, 2 subobject, 3 position.
        // Level 2 with id 15 gives " where subobject_id=15 "; a level outside 0 to 3 sets no
        // filter.
        const char* filters[] = {" where project_id=%1 ", " where object_id=%1 ", " where subobject_id=%1 ",
                                 " where position_id=%1 "};
        if (level >= 0 && level <= 3)
            scopeFilter = QString::fromLatin1(filters[level]).arg(scopeId);
    }
    QString cycleFilter;
    const int cycleId = ui->CyclesCombo->currentData().toInt();
    if (ui->CyclesCombo->currentIndex() >= 0 && cycleId != -1)
        cycleFilter = QStringLiteral(" where cycle_id=%1 ").arg(cycleId);
    QString fileColumns, fileJoins;
    // Three counts, one for each file type. An element without files of a type has no row in that
    // subquery, and coalesce makes its null a 0.
    if (kind.hasFiles) {
        fileColumns = QStringLiteral(", coalesce (photoexist,0) as photoexist,  coalesce(abrisexist, 0) as abrisexist,  "
                                     "coalesce(geocolexist, 0) as geocolexist ");
        fileJoins = QStringLiteral(
            " left join(select count(file_id) as photoexist, element_id from  %1 where file_type = 'photo' group by "
            "element_id) as PHOTO_SQ using (element_id)  left join(select count(file_id) as abrisexist, element_id "
            "from  %1 where file_type = 'abris' group by element_id) as ABRIS_SQ using (element_id)  left "
            "join(select count(file_id) as geocolexist, element_id from %1 where file_type = 'geocol' group by "
            "element_id) as GEOCOL_SQ using (element_id) ").arg(kind.fileTable);
    }
    // The loop below reads by column number, so both statements keep the same first ten columns, 0
    // to 9, then the file counts if there are any, and row_version at the end.
    QString statement;
    if (kind.hasMeasures) {
        // The inner query groups by element_id alone yet selects the other element columns;
        // PostgreSQL allows this because they depend on the table's primary key. STRING_AGG joins
        // the cycle ids of one element with commas, for measuresText to split.
        statement = QStringLiteral(
            "select element_id,element_name,type_id,state_id,position_id,x,y,z,h,mcycles %6, row_version from  (select "
            "element_id, element_name, type_id, state_id, position_id, x, y, z, h, row_version, "
            "STRING_AGG(cycle_id::varchar(255), "
            "',') as mcycles  from %3 left join(select %4, element_id, cycle_id from %5 %1 order by date) as SQ "
            "using (element_id) group by element_id) as CE  left join positions using (position_id)  left join "
            "subobjects using (subobject_id)  left join objects using (object_id) left join projects using "
            "(project_id) %7 %2  order by objects.appearence, subobjects.appearence, positions.appearence")
                        .arg(cycleFilter, scopeFilter, kind.elementTable, kind.measureIdColumn, kind.measureTable,
                             fileColumns, fileJoins);
    } else {
        // The null in place of mcycles holds column 9, so the later columns stand where they do
        // for a measured kind.
        statement = QStringLiteral(
            "select element_id,element_name,type_id,state_id,position_id,x,y,z,h,null as mcycles %3, row_version from  %2 left "
            "join positions using (position_id)  left join subobjects using (subobject_id)  left join objects using "
            "(object_id) left join projects using (project_id) %4 %1  order by objects.appearence, "
            "subobjects.appearence, positions.appearence")
                        .arg(scopeFilter, kind.elementTable, fileColumns, fileJoins);
    }
    const sql::Result res = sql::exec(conn, statement);
    if (!res.tuplesOk())
        return RowsRead<ReadDone>::refusedBy(conn, res);
    m_model->setTypeNames(kind.elementTable, QVariant::fromValue(*kind.typeNames));
    // Rows hold the indexes textIndex gives and not the strings, as the same table, type and state
    // come back in row after row.
    const int table = m_model->textIndex(kind.elementTable);
    // The measured cycles' text of each distinct list of cycles, made once.
    QHash<QString, int> measures;
    const int noMeasures = m_model->textIndex(QStringLiteral("Нет"));
    for (int row = 0; row < res.rows(); ++row) {
        ElementListModel::Row r;
        r.id = res.toInt(row, 0);
        r.name = res.text(row, 1);
        r.table = table;
        r.type = m_model->textIndex(res.text(row, 2));
        // An id the names lack joins them without a name.
        const QString stateId = res.text(row, 3);
        if (!m_states.contains(stateId))
            m_states.insert(stateId, QString());
        r.state = m_model->textIndex(stateId);
        r.positionId = res.toInt(row, 4);
        if (!m_positions.contains(r.positionId))
            m_positions.insert(r.positionId, QString());
        // Bit c marks a null in column 5 + c: bit 0 for x, 1 for y, 2 for z, 3 for h. A row where
        // only z is null gets 4. The flag is what tells a null from a stored 0.
        for (int c = 0; c < 4; ++c) {
            if (res.isNull(row, 5 + c))
                r.nullCoordinates |= quint8(1 << c);
            else
                r.coordinates[c] = res.toDouble(row, 5 + c);
        }
        r.measures = noMeasures;
        // STRING_AGG gives null when no measure was joined, and the element keeps "Нет". Under a
        // cycle filter this also holds for an element measured in other cycles only.
        if (kind.hasMeasures && !res.isNull(row, 9)) {
            const QString cycles = res.text(row, 9);
            auto it = measures.find(cycles);
            if (it == measures.end())
                it = measures.insert(cycles, m_model->textIndex(measuresText(cycles)));
            r.measures = *it;
        }
        // Columns 10, 11 and 12 count the photo, abris and geocol files. The flag must be asked
        // first: for a kind without files column 10 is already row_version, not a count.
        for (int c = 0; c < 3; ++c)
            r.files[c] = !kind.hasFiles                 ? ElementListModel::NoFiles
                         : res.toInt(row, 10 + c) > 0 ? ElementListModel::FileLoaded
                                                      : ElementListModel::FileMissing;
        // Taken from the end because its number varies: 13 with the file counts, 10 without.
        // writeRow sends this version back with an edit.
        r.version = res.text(row, res.columns() - 1).toLongLong();
        m_model->append(std::move(r));
    }
    return ReadDone();
}

// Reads names, cycles and the tree again and then the rows, keeping the user's choices. The scope
// is remembered by its text, because loadScopeTree makes new items.
void ElementList::reload()
{
    const int kind = ui->ElementCombo->currentIndex();
    const QString scope = ui->PositionCombo->currentText();
    const int cycle = ui->CyclesCombo->currentIndex();
    {
        // These blockers hold until the three choices are back, so the table is loaded once below
        // and not for each combo. The blockers inside the fill methods restore the blocked state
        // they found, so they do not end it early.
        const QSignalBlocker kinds(ui->ElementCombo), scopes(ui->PositionCombo), cycles(ui->CyclesCombo);
        m_namesRead.keep(this, loadNames());
        fillKindCombo();
        fillCyclesCombo();
        loadScopeTree();
        ui->ElementCombo->setCurrentIndex(kind);
        selectScopeByText(scope);
        ui->CyclesCombo->setCurrentIndex(cycle);
    }
    applyHeader();
    loadTable();
}

void ElementList::onFilterChanged(const QString& text)
{
    // The typed text is a regular expression, not plain text: a dot stands for any character and
    // must be escaped to mean itself. With nothing typed, the pattern set instead asks for at
    // least one character.
    if (!text.isEmpty())
        m_proxy->setFilterRegExp(QRegExp(text, Qt::CaseInsensitive, QRegExp::RegExp));
    else
        m_proxy->setFilterRegExp(QRegExp(QStringLiteral(".+"), Qt::CaseSensitive, QRegExp::RegExp));
}

// A row selected by several cells comes once. The order is that of a hash set, so callers must not
// expect the order of the view.
QVector<int> ElementList::selectedSourceRows() const
{
    QSet<int> rows;
    for (const QModelIndex& index : ui->ElementsModel->selectionModel()->selectedIndexes())
        rows.insert(m_proxy->mapToSource(index).row());
    return QVector<int>(rows.begin(), rows.end());
}

void ElementList::onSelectionChanged()
{
    if (!ui->ElementsModel->selectionModel()->hasSelection())
        ui->StatusLabel->clear();
    else
        ui->StatusLabel->setText(QStringLiteral("Выбрано: %1").arg(selectedSourceRows().size()));
    // While selectElementRows is at work the choice came from the drawing, and picking the blocks
    // again would send it straight back. The count in the label is updated all the same.
    if (m_followingDrawing)
        return;
    QVector<ElementKey> elements;
    for (int row : selectedSourceRows())
        elements.append(elementOfRow(row));
    m_drawingSelection->pickBlocks(elements);
}

// Takes a source-model row; a view row would name another element as soon as the table is sorted
// or filtered.
ElementKey ElementList::elementOfRow(int row) const
{
    return ElementKey{m_model->cell(row, IdCol, kRole1).toString(), m_model->cell(row, IdCol, kRole).toInt()};
}

void ElementList::selectElementRows(const QSet<ElementKey>& elements)
{
    QItemSelection rows;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        if (!elements.contains(elementOfRow(row)))
            continue;
        // A row the filter hides has no index in the proxy and is left out.
        const QModelIndex shown = m_proxy->mapFromSource(m_model->index(row, NameCol));
        if (shown.isValid())
            rows.select(shown, shown);
    }
    // When none of the elements is in sight, the selection in the table stays as it was.
    if (rows.isEmpty())
        return;
    // Raised around the selection change, because selectionChanged is signalled from within
    // select() and onSelectionChanged reads the flag there.
    m_followingDrawing = true;
    QItemSelectionModel* selection = ui->ElementsModel->selectionModel();
    // One cell of each row is enough: the Rows flag widens it to the whole row.
    selection->select(rows, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // NoUpdate moves the current cell without touching the selection just made. zoomToElement and
    // openPassport go by the current cell, so it has to follow.
    selection->setCurrentIndex(rows.first().topLeft(), QItemSelectionModel::NoUpdate);
    ui->ElementsModel->scrollTo(rows.first().topLeft());
    m_followingDrawing = false;
}

// The change offered depends on the column of the current cell: type, state, position or none. The
// null entry becomes a separator in showTableMenu and sets the deletion apart.
QList<QAction*> ElementList::tableMenuActions() const
{
    QList<QAction*> menu{m_actions[0]};
    switch (ui->ElementsModel->currentIndex().column()) {
    case TypeCol: menu << m_actions[4]; break;
    case StateCol: menu << m_actions[5]; break;
    case PositionCol: menu << m_actions[1]; break;
    default: break;
    }
    menu << m_actions[2] << m_actions[7] << nullptr << m_actions[3];
    return menu;
}

void ElementList::showTableMenu(const QPoint& point)
{
    QMenu menu(this);
    for (QAction* action : tableMenuActions()) {
        if (action)
            menu.addAction(action);
        else
            menu.addSeparator();
    }
    // A scroll area gives the point in the coordinates of its viewport, so it is mapped from there
    // and not from the table itself.
    menu.exec(ui->ElementsModel->viewport()->mapToGlobal(point));
}

void ElementList::showHeaderMenu(const QPoint& point)
{
    QMenu menu(this);
    menu.addAction(m_actions[6]);
    menu.exec(ui->ElementsModel->horizontalHeader()->mapToGlobal(point));
}

void ElementList::zoomToElement()
{
    const QModelIndex current = m_proxy->mapToSource(ui->ElementsModel->currentIndex());
    if (!current.isValid())
        return;
    const int row = current.row();
    // May be null when the drawing holds no such block. The view is still centred on the stored
    // place; only the selecting of the block is left out.
    const NcDbObjectId block = findElementBlock(elementOfRow(row));
    // The stored place, never the text a cell shows (or is being typed into).
    ads_point world = {m_model->cell(row, XCol, kStoredRole).toDouble(), m_model->cell(row, YCol, kStoredRole).toDouble(),
                       0};
    ads_point ucs = {0, 0, 0};
    // The zoom command reads its point in the user coordinate system, while the database holds
    // world coordinates. If the conversion fails, the world values are used as they are.
    if (ncdbWcs2Ucs(world, ucs, 0) != RTNORM) {
        ucs[0] = world[0];
        ucs[1] = world[1];
    }
    // QString::number writes a decimal point whatever the locale, so the comma does nothing but
    // part x from y: 12.5 and 7 give "12.50,7.00".
    const QString point = QStringLiteral("%1,%2").arg(QString::number(ucs[0], 'f', 2), QString::number(ucs[1], 'f', 2));
    const std::wstring center = point.toStdWString();
    ncedCommand(RTSTR, L"_.zoom", RTSTR, L"_Center", RTSTR, center.c_str(), RTSTR, L"50", RTNONE);
    if (!block.isNull()) {
        // Drops what was selected in the drawing before, so that the block is selected alone.
        ncedSSSetFirst(nullptr, nullptr);
        ads_name entity, set;
        ncdbGetAdsName(entity, block);
        if (ncedSSAdd(entity, nullptr, set) == RTNORM) {
            ncedSSSetFirst(set, nullptr);
            // The set was made here by ncedSSAdd and has to be freed here once it has been handed
            // over.
            ncedSSFree(set);
        }
    }
}

// Cells of one row are parted by tabs and rows by line breaks, which spreadsheets paste as a
// table. Cells a and b of one row and c of the next give a, tab, b, line break, c.
void ElementList::copySelection()
{
    const QModelIndexList cells = ui->ElementsModel->selectionModel()->selectedIndexes();
    if (cells.isEmpty())
        return;
    QString text = cells.first().data().toString();
    for (int i = 1; i < cells.size(); ++i) {
        text += cells[i].row() == cells[i - 1].row() ? QLatin1Char('\t') : QLatin1Char('\n');
        text += cells[i].data().toString();
    }
    QApplication::clipboard()->setText(text);
}

void ElementList::openPassport()
{
    const QModelIndex current = m_proxy->mapToSource(ui->ElementsModel->currentIndex());
    if (!current.isValid())
        return;
    const ElementKey element = elementOfRow(current.row());
    if (!isElementTable(element.table))
        return;
    // The host's main window is a native one, so a QWinWidget stands between it and the Qt dialog
    // as the parent.
    QWinWidget wrapper(ndsw_ncadMainWnd());
    QDialog* dialog = kindpages::makePassport(element, &wrapper);
    if (!dialog)
        return;
    wrapper.showCentered();
    dialog->exec();
    // Deleted by hand while the wrapper given to makePassport is still alive; the wrapper goes at
    // the end of the method.
    delete dialog;
}

// Lists for each element table the tables whose rows point to it by element_id, in the order they
// are emptied. For "rp" the key is rp_elements and the list is rp_dynprops, rp_files,
// rp_inspection and rp_meas. Another table that refers to elements must be added here, or its rows
// stay and can block the delete.
void ElementList::initPurgeTables()
{
    m_purgeTables.clear();
    for (const char* kind : {"rp", "ts", "tss", "dm", "ggs", "tsg"}) {
        const QString prefix = QString::fromLatin1(kind);
        m_purgeTables.insert(prefix + QStringLiteral("_elements"),
                             {prefix + QStringLiteral("_dynprops"), prefix + QStringLiteral("_files"),
                              prefix + QStringLiteral("_inspection"), prefix + QStringLiteral("_meas")});
    }
    m_purgeTables.insert(QStringLiteral("igs_elements"), {QStringLiteral("igs_dynprops")});
}

// Empties the dependent tables and then deletes the element. Each return before commit() ends the
// transaction without it. The result tells deleteSelected which of the two steps failed.
ElementList::PurgeResult ElementList::purgeAndDeleteElement(const ElementKey& element)
{
    PGconn* conn = connection();
    const auto it = m_purgeTables.constFind(element.table);
    if (!conn || it == m_purgeTables.constEnd())
        return PurgeFailed;
    SqlTransaction transaction(conn);
    if (!transaction.isOpen())
        return PurgeFailed;
    for (const QString& dependent : *it) {
        // A table name cannot be a query parameter, so it is put into the text; it comes from
        // initPurgeTables and not from input. The id goes as a parameter.
        if (!sql::execParams(conn, QStringLiteral("delete from %1 where element_id = $1").arg(dependent), {element.id})
                 .commandOk())
            return PurgeFailed;
    }
    if (!deleteElement(conn, element))
        return DeleteFailed;
    // A refused commit counts as a failed delete, because nothing has been removed then.
    return transaction.commit() ? Deleted : DeleteFailed;
}

void ElementList::information(const QString& text)
{
    QMessageBox::information(this, QStringLiteral("Внимание"), text, QMessageBox::Ok);
}

// No is the preselected button, so a bare Enter does not confirm a deletion.
bool ElementList::ask(const QString& text)
{
    return QMessageBox::question(this, QStringLiteral("Внимание"), text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

// Copies keys and names out of the model. The group operations go on with these copies, which stay
// good when rows are sorted or reloaded.
QVector<ElementList::Selected> ElementList::selectedElements() const
{
    QVector<Selected> elements;
    for (int row : selectedSourceRows()) {
        elements.append({elementOfRow(row), m_model->text(row, NameCol)});
    }
    return elements;
}

// Checks an edited cell and passes it on to writeRow. A refused edit is put back from the value
// kept in the cell's roles, and nothing is written. Type and state have no check here and go
// straight to the write.
void ElementList::onCellChanged(int row, int column)
{
    if (m_writingCell)
        return;
    const Cell idCell{m_model, row, IdCol};
    Cell nameCell{m_model, row, NameCol}, positionCell{m_model, row, PositionCol};
    const QString table = idCell.data(kRole1).toString();
    if (!isElementTable(table))
        return;
    PGconn* conn = connection();
    // Changes cells with the flag raised, so that the signals they cause return at the top of this
    // method and do not start a second check and write.
    auto quietly = [this](const std::function<void()>& change) {
        m_writingCell = true;
        change();
        m_writingCell = false;
    };
    // A name has to be unique among the elements of one table in one position, so both a new name
    // and a new position are checked with it.
    auto nameTaken = [&](const QString& name, int position) {
        return elementNameExistsInPosition(conn, name, table, position);
    };
    if (column == NameCol) {
        // kRole still holds the name accepted last, while the text is already the typed one.
        const QString old = nameCell.data(kRole).toString();
        const QString name = nameCell.text();
        if (name.size() > kNameLimit) {
            information(QStringLiteral("Имя не изменено: ") + tooLongText(QStringLiteral("имя элемента")) +
                        QStringLiteral(" (в нем %1)").arg(name.size()));
            quietly([&] { nameCell.setText(old); });
            return;
        }
        if (nameTaken(name, positionCell.data(kRole).toInt())) {
            information(QStringLiteral("Такое имя уже есть в базе данных"));
            quietly([&] { nameCell.setText(old); });
            return;
        }
        // Becomes the name to return to at the next refused edit. Should the write itself be
        // refused, writeRow reloads the list, so this value does not outlive it.
        quietly([&] { nameCell.setData(name, kRole); });
    }
    if (column == PositionCol) {
        // By now kRole holds the position just chosen; kRole1 still holds the one before, which a
        // refusal needs to go back to.
        const int before = positionCell.data(kRole1).toInt();
        const int chosen = positionCell.data(kRole).toInt();
        if (chosen == before)
            return;
        const ComboData names = positionCell.data(kRole2).value<ComboData>();
        if (nameTaken(nameCell.text(), chosen)) {
            information(QStringLiteral("Такое имя уже есть в базе данных"));
            quietly([&] {
                positionCell.setText(names.value(before));
                positionCell.setData(before, kRole);
            });
            return;
        }
        // Moves kRole1 on to the chosen id as well, so the next edit is compared with this
        // position and not with the old one.
        quietly([&] {
            positionCell.setData(chosen, kRole);
            positionCell.setText(names.value(chosen));
            positionCell.setData(chosen, kRole1);
        });
    }
    if (column >= XCol && column <= HCol) {
        FieldNumber number;
        Cell cell{m_model, row, column};
        // The number is read here to refuse a bad text in words and put the old one back; writeRow
        // reads it again for the statement.
        if (!readFieldNumber(cell.text(), cell.data(kRole).toString(), cell.data(kStoredRole).toDouble(), &number)) {
            information(QStringLiteral("Неверное числовое значение: %1").arg(cell.text()));
            quietly([&] { cell.setText(cell.data(kRole).toString()); });
            return;
        }
    }
    writeRow(row, column);
}

// Writes one column of one row and takes over what the server returns. The row version read with
// the list goes along, so a row changed by someone else in the meantime is reported as
// ChangedMeanwhile. After a refusal the list is reloaded.
void ElementList::writeRow(int row, int column)
{
    static const QMap<int, QString> columns = {
        {NameCol, QStringLiteral("element_name")}, {TypeCol, QStringLiteral("type_id")},
        {StateCol, QStringLiteral("state_id")},    {PositionCol, QStringLiteral("position_id")},
        {XCol, QStringLiteral("x")},               {YCol, QStringLiteral("y")},
        {ZCol, QStringLiteral("z")},               {HCol, QStringLiteral("h")}};
    // Id, measures and file columns are not in the map, so a change of theirs ends here without a
    // statement.
    if (!columns.contains(column))
        return;
    Cell idCell{m_model, row, IdCol};
    const QString name = m_model->text(row, NameCol);
    QVariant value;
    if (column == NameCol) {
        value = name;
    } else if (column == PositionCol) {
        value = m_model->cell(row, PositionCol, kRole).toInt();
    } else if (column == TypeCol || column == StateCol) {
        value = m_model->cell(row, column, kRole).toString();
    } else {
        const Cell cell{m_model, row, column};
        const QVariant stored = cell.data(kStoredRole);
        FieldNumber number;
        if (!readFieldNumber(cell.text(), cell.data(kRole).toString(), stored.toDouble(), &number))
            return;  // refused in words before the write
        if (number.typed || !stored.isNull())
            value = number.sql(4);
    }
    const ElementKey element = elementOfRow(row);
    const qint64 version = idCell.data(kStoredRole).toLongLong();
    const ElementFieldsWrite write =
        writeElementFields(connection(), element, version, name, {{columns.value(column), value}});
    if (!write.written()) {
        information(write.outcome == ElementFieldsWrite::ChangedMeanwhile
                        ? write.message + QStringLiteral("\nСписок будет обновлен.")
                        : write.message);
        // Not under the item that is still being changed.
        QTimer::singleShot(0, this, &ElementList::reload);
        return;
    }
    const sql::Result& res = write.row;
    // Texts as the server gives them; x, y, z and h as the numbers it wrote
    // (none when it holds no finite one).
    QVector<QVariant> values;
    // The places are fixed by the returned row: 1 name, 3 position id, 4 to 7 x, y, z and h, 9 the
    // new row version. updateBlockInOpenDrawing reads values by the same numbers.
    for (int c = 0; c < 9; ++c) {
        if (res.isNull(0, c)) {
            values.append(QVariant());
        } else if (c >= 4 && c <= 7) {
            const std::optional<double> v = res.finiteDouble(0, c);
            values.append(v ? QVariant(*v) : QVariant());
        } else {
            values.append(QVariant(res.text(0, c)));
        }
    }
    const qint64 written = res.text(0, 9).toLongLong();
    // Without the new version the next edit of this row would go out with the old one and be
    // refused. The flag is not needed: for the id column onCellChanged has no branch and writeRow
    // returns at its map.
    idCell.setData(written, kStoredRole);
    updateBlockInOpenDrawing(element, values, written, column);
    // What was written is now the stored value of the cell.
    if (column >= XCol && column <= HCol) {
        m_writingCell = true;
        Cell cell{m_model, row, column};
        // values holds x at 4, so YCol gives 4 + 1 = 5, which is y.
        const QVariant stored = values[4 + column - XCol];
        cell.setData(stored, kStoredRole);
        // The text now shown becomes the one readFieldNumber compares with, so this cell counts as
        // untouched until it is typed into again.
        cell.setData(cell.text(), kRole);
        m_writingCell = false;
    }
}

void ElementList::updateBlockInOpenDrawing(const ElementKey& element, const QVector<QVariant>& written, qint64 version,
                                           int column)
{
    // Only where the element's position drawing is the one open: a drawing-
    // to-database sync of that drawing would otherwise write the block's old
    // name and place back over the row.
    const ProjectContext& ctx = projectContext();
    // written[3] is the position after the write. An element just moved out of the open position
    // therefore leaves its block in this drawing as it is.
    if (written[3].toInt() != ctx.PositionID || ctx.PositionDrawingPath.isEmpty()
        || currentDocumentFileName() != ctx.PositionDrawingPath)
        return;
    const NcDbObjectId block = findElementBlock(element);
    if (block.isNull())
        return;
    // The block's colour stays as it is: no state is told, so no state colours are read.
    ElementRecord record = ElementRecord::fromBlockReference(block, {});
    // The block found does not read as an element, so there is nothing to bring up to date.
    if (record.kind == NoElementKind)
        return;
    // The block takes the cell the user edited, nothing else of the row: a
    // name, place or height the drawing holds and the row does not yet (a
    // MOVE not synchronised) stays the drawing's.
    if (column == NameCol)
        record.setAttribute(QStringLiteral("name"), written[1].toString());
    // Set whichever column was edited: after a change of type, state or position it is the one
    // thing that the block takes over.
    record.rowVersion = version;
    double* const coordinates[] = {&record.x, &record.y, &record.z, &record.h};
    const int coordinate = column - XCol;
    // For ZCol the number is 2, and record.z takes written[6]. Columns before XCol give a negative
    // number and change no coordinate. A null leaves the block's own value, as a block has no
    // place for it.
    if (coordinate >= 0 && coordinate < 4 && !written[4 + coordinate].isNull())
        *coordinates[coordinate] = written[4 + coordinate].toDouble();
    // A failure here is only printed: the row is already written and stays so.
    if (!updateElementBlock(block, record))
        hostPrint(QStringLiteral("\nБлок элемента %1 не обновлен в чертеже").arg(written[1].toString()));
}

// Tries a plain delete of each element first and offers to clear its data only when the refusal
// may come from that data. The second question names the element, since agreeing removes its files
// and measures too.
void ElementList::deleteSelected()
{
    const QVector<Selected> elements = selectedElements();
    if (elements.isEmpty())
        return;
    QStringList names;
    for (const Selected& e : elements)
        names << e.name;
    if (ask(QStringLiteral("Будет выполнено удаление следующих элементов: \n %1 \n Продолжить?").arg(names.join(QStringLiteral(", "))))) {
        PGconn* conn = connection();
        // Each element is deleted on its own: a refused one is reported and the loop goes on, and
        // those deleted before it stay deleted.
        for (const Selected& e : elements) {
            sql::Result refused;
            if (deleteElement(conn, e.element, &refused)) {
                hostPrint(QStringLiteral("Удален элемент %1").arg(e.name));
                continue;
            }
            // Refused for want of rights, in a deadlock or without a server:
            // clearing the element's data would not help, the server says why.
            if (!refusesForItsData(refused)) {
                information(QStringLiteral("Не удалось удалить %1:\n%2").arg(e.name, writeRefusalText(conn, refused)));
                continue;
            }
            if (!ask(QStringLiteral("Не удалось удалить %1\n  Возможно, элемент %1 содержит файлы, измерения, и другие "
                                    "данные. \n Очистить их и повторить.").arg(e.name)))
                continue;
            // One transaction: a purge that fails half-way, or a delete still
            // refused after it, leaves every row as it was.
            switch (purgeAndDeleteElement(e.element)) {
            case Deleted: hostPrint(QStringLiteral("Удален элемент %1").arg(e.name)); break;
            case PurgeFailed: hostPrint(QStringLiteral("Ошибка очистки данных для элемента %1").arg(e.name)); break;
            case DeleteFailed: hostPrint(QStringLiteral("Ошибка удаления элемента %1").arg(e.name)); break;
            }
        }
    }
    // Runs whatever the answers were, so the table shows what is really left.
    reload();
}

void ElementList::changeSelectedType()
{
    const QVector<Selected> elements = selectedElements();
    if (elements.isEmpty())
        return;
    // Each element table has its own list of types, so a type can be chosen only for elements of
    // one table. The first element sets which one.
    const QString table = elements.first().element.table;
    for (const Selected& e : elements) {
        if (e.element.table != table) {
            information(QStringLiteral("Выбрано несколько основных типов элементов.\nНужно выбрать отдельно ДМ, ТС,TCC, или RP."));
            return;
        }
    }
    // For each element table, the caption of the chooser and the map of types to choose from.
    const QMap<QString, QPair<QString, const StringMap*>> kinds = {
        {QStringLiteral("rp_elements"), {QStringLiteral("Тип PR"), &m_rpTypes}},
        {QStringLiteral("dm_elements"), {QStringLiteral("Тип ДМ"), &m_dmTypes}},
        {QStringLiteral("ts_elements"), {QStringLiteral("Тип ТС"), &m_tsTypes}},
        {QStringLiteral("tss_elements"), {QStringLiteral("Тип ТСС"), &m_tssTypes}},
        {QStringLiteral("ggs_elements"), {QStringLiteral("Тип ГГС"), &m_ggsTypes}},
        {QStringLiteral("tsg_elements"), {QStringLiteral("Тип ТСГ"), &m_tsgTypes}},
        {QStringLiteral("igs_elements"), {QStringLiteral("Тип ИГС"), &m_igsTypes}}};
    if (!kinds.contains(table))
        return;
    const QVariant typeId = chooseFrom(*kinds[table].second, kinds[table].first, false);
    if (!typeId.isNull())
        writeEach(elements, &updateElementType, typeId.toString(), QStringLiteral("Тип элемента %1 обновлен"),
                  QStringLiteral("Ошибка обновления типа элемента %1"));
}

// All kinds share one list of states, so unlike the type this can be set for a mixed selection.
void ElementList::changeSelectedState()
{
    const QVector<Selected> elements = selectedElements();
    if (elements.isEmpty())
        return;
    const QVariant stateId = chooseFrom(m_states, QStringLiteral("Состояние элемента"), true);
    if (!stateId.isNull())
        writeEach(elements, &updateElementState, stateId.toString(), QStringLiteral("Состояние элемента %1 обновлено"),
                  QStringLiteral("Ошибка обновления состояния элемента %1"));
}

// Gives the chosen id, or a null QVariant when the dialog is cancelled; the callers then write
// nothing and do not reload.
QVariant ElementList::chooseFrom(const StringMap& choices, const QString& caption, bool titled)
{
    ElementListChanger chooser(this);
    chooser.setChoices(choices);
    chooser.label()->setText(caption);
    if (titled)
        chooser.setWindowTitle(caption);
    return chooser.exec() == QDialog::Accepted ? chooser.value : QVariant();
}

// Calls the given function for each element. Both texts need one %1 for the name. A failure is
// printed and the loop goes on, so a part of the elements may be changed; the reload shows which.
void ElementList::writeEach(const QVector<Selected>& elements,
                            bool (*write)(PGconn*, const ElementKey&, const QString&), const QString& value,
                            const QString& written, const QString& failed)
{
    for (const Selected& e : elements) {
        if (write(connection(), e.element, value))
            hostPrint(written.arg(e.name));
        else
            hostPrint(failed.arg(e.name));
    }
    reload();
}

void ElementList::moveSelectedToPosition()
{
    const QVector<Selected> elements = selectedElements();
    if (elements.isEmpty())
        return;
    ElementListChanger chooser(this);
    auto* tree = new QTreeView(&chooser);
    tree->header()->hide();
    chooser.combo()->setModel(m_scopeModel);
    chooser.combo()->setView(tree);
    chooser.combo()->setMaxVisibleItems(30);
    tree->expandAll();
    chooser.label()->setText(QStringLiteral("Позиция"));
    chooser.setWindowTitle(QStringLiteral("Позиция"));
    const int accepted = chooser.exec();
    // The combo shares the page's scope model: give it back before the chooser goes.
    const QVariant chosenData = chooser.combo()->currentData(kItemDataRole);
    // An empty model of the chooser's own takes the place of the shared one. The chosen item's
    // data has to be read before this line, because the new model has no current item.
    chooser.combo()->setModel(new QStandardItemModel(&chooser));
    if (accepted != QDialog::Accepted)
        return;
    const ItemData chosen = itemDataFrom(chosenData);
    // Projects, objects and subobjects can be picked in the tree too, but only level 3 is a
    // position an element can move to.
    if (chooser.value.isNull() || chosen.level != 3 || chosen.id < 0) {
        information(QStringLiteral("Необходимо выбрать позицию"));
        return;
    }
    const int target = chooser.value.toInt();
    for (const Selected& e : elements) {
        // Asked inside the loop, after the earlier moves are written: of two chosen elements with
        // the same name and table the second finds the first already there and is skipped. An
        // element that is in the target position already meets its own name and is skipped as
        // well.
        if (elementNameExistsInPosition(connection(), e.name, e.element.table, target)) {
            hostPrint(QStringLiteral("Элемент с именем '%1' уже есть в позиции и будет пропущен").arg(e.name));
        } else if (updateElementPosition(connection(), e.element, target)) {
            hostPrint(QStringLiteral("Позиция элемента %1 обновлена").arg(e.name));
        } else {
            hostPrint(QStringLiteral("Ну удалось обновить позицию элемента %1").arg(e.name));
        }
    }
    reload();
}

// Works on a list of ticks that belongs to the dialog; m_visible changes only when the dialog is
// accepted. The choice outlasts reloads, since applyHeader applies it again.
void ElementList::chooseColumns()
{
    QDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("Выбрать столбцы"));
    auto* layout = new QGridLayout(&dialog);
    auto* view = new QTableView(&dialog);
    auto* model = new QStandardItemModel(&dialog);
    for (int column = 0; column < m_headers.size(); ++column) {
        auto* item = new QStandardItem(m_headers[column]);
        item->setEditable(false);
        item->setCheckable(true);
        item->setCheckState(m_visible.value(column) ? Qt::Checked : Qt::Unchecked);
        // The name column cannot be unticked, and the loop at the end sets it visible whatever its
        // tick says.
        if (column == NameCol)
            item->setEnabled(false);
        model->appendRow(item);
    }
    view->setModel(model);
    view->horizontalHeader()->hide();
    view->verticalHeader()->hide();
    view->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    view->horizontalHeader()->setStretchLastSection(true);
    view->setFrameShape(QFrame::NoFrame);
    // Sums the row heights plus a small margin, so the list shows without scrolling, up to 600
    // pixels.
    int height = 4;
    for (int row = 0; row < model->rowCount(); ++row)
        height += view->rowHeight(row);
    view->setMinimumHeight(std::min(height, 600));
    layout->addWidget(view, 0, 0, 1, 3);
    layout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 0);
    addDialogButtons(dialog, layout, QStringLiteral("OK"), 1, 1);
    dialog.setMinimumWidth(300);
    dialog.adjustSize();
    if (dialog.exec() != QDialog::Accepted)
        return;
    for (int column = 0; column < m_headers.size(); ++column)
        m_visible[column] = column == NameCol || model->item(column)->checkState() == Qt::Checked;
    applyColumnVisibility();
}

// Ctrl+Insert copies the selected cells. Every key that reaches the page is accepted, so it does
// not travel on to the parent widgets.
void ElementList::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Insert && (event->modifiers() & Qt::ControlModifier))
        copySelection();
    event->accept();
}
