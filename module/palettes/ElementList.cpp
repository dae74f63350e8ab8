#include "palettes/ElementList.h"

#include "core/ProjectContext.h"
#include "core/Sql.h"
#include "elements/ElementBlocks.h"
#include "elements/ElementKinds.h"
#include "palettes/ElementListProxyFilterModel.h"
#include "palettes/KindPages.h"
#include "palettes/TreeComboSelection.h"
#include "projects/ItemData.h"
#include "projects/ProjectTreeLoader.h"
#include "ui_ElementList.h"

#include "hostqt/iconlibrary.h"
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
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QTreeView>
#include <algorithm>

namespace {

constexpr int kRole = Qt::UserRole;
constexpr int kRole1 = Qt::UserRole + 1;
constexpr int kRole2 = Qt::UserRole + 2;

PGconn* connection() { return projectContext().connection(); }

QStandardItem* centred(const QString& text)
{
    auto* item = new QStandardItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    return item;
}

QStandardItem* readOnly(QStandardItem* item)
{
    item->setEditable(false);
    return item;
}

} // namespace

const QStringList& ElementList::elementTables()
{
    static const QStringList tables = {
        QStringLiteral("rp_elements"), QStringLiteral("dm_elements"), QStringLiteral("ts_elements"),
        QStringLiteral("tss_elements"), QStringLiteral("ggs_elements"), QStringLiteral("tsg_elements"),
        QStringLiteral("igs_elements")};
    return tables;
}

ElementList::ElementList(QWidget* parent) : QWidget(parent), ui(new Ui::ElementListClass)
{
    registerItemData();
    registerElementMapTypes();
    m_headers = QStringList{QStringLiteral("Id"), QStringLiteral("Имя"), QStringLiteral("Тип"),
                            QStringLiteral("Состояние"), QStringLiteral("Позиция(Проект)"), QStringLiteral("X"),
                            QStringLiteral("Y"), QStringLiteral("Абс.Отм."), QStringLiteral("Высота"),
                            QStringLiteral("Измерения"), QStringLiteral("Фото"), QStringLiteral("Абрис"),
                            QStringLiteral("Колонка")};
    m_widths = QVector<int>{30, 70, 200, 160, 200, 90, 90, 90, 90, 200, 90, 90, 90};
    m_visible = QVector<bool>(ColumnCount, true);
    ui->setupUi(this);

    loadPositionNames();
    fillKindCombo();
    loadTypeAndStateNames();
    fillCyclesCombo();

    m_model = new QStandardItemModel(10, 10, this);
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

    ui->StatusLabel->clear();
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
    connect(ui->ElementsModel->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ElementList::onSelectionChanged);
    connect(ui->ReloadBtn, &QToolButton::clicked, this, &ElementList::reload);
    connect(ui->filter, &QLineEdit::textChanged, this, &ElementList::onFilterChanged);
}

ElementList::~ElementList() = default;

void ElementList::loadIcons()
{
    HostIconLibrary* library = loadIconLibrary(projectContext().moduleFolder() + QStringLiteral("PE_RESOURCES.dll"));
    if (!library)
        return;
    m_deleteIcon = QIcon(icon(library, 101));
    m_reloadIcon = QIcon(icon(library, 107));
    m_zoomIcon = QIcon(icon(library, 108));
    m_passportIcon = QIcon(icon(library, 109));
    m_positionIcon = QIcon(icon(library, 110));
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
    const Entry entries[] = {
        {"Показать в координатах", &m_zoomIcon, &ElementList::zoomToElement},
        {"Переместить в позицию", nullptr, nullptr},
        {"Копировать в буфер", nullptr, &ElementList::copySelection},
        {"Удалить", &m_deleteIcon, nullptr},
        {"Сменить тип", nullptr, nullptr},
        {"Сменить состояние", nullptr, nullptr},
        {"Показать/Скрыть столбцы", nullptr, nullptr},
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

void ElementList::loadPositionNames()
{
    PGconn* conn = connection();
    if (!conn)
        return;
    const sql::Result res = sql::exec(conn, QStringLiteral(
        "select position_id, position, subobject_id from positions join subobjects using(subobject_id) "
        "order by subobjects.appearence,positions.appearence"));
    if (!res.tuplesOk())
        return;
    m_positions.clear();
    for (int row = 0; row < res.rows(); ++row)
        m_positions.insert(res.toInt(row, 0), res.text(row, 1));
}

void ElementList::fillKindCombo()
{
    QSignalBlocker blocker(ui->ElementCombo);
    ui->ElementCombo->clear();
    const char* kinds[][2] = {
        {"Все", "ALL"}, {"Репера", "RP"}, {"Деформационные марки", "DM"}, {"Термоскважины", "TS"},
        {"Точки снегомерной съемки", "TSS"}, {"Гидрогеологические скважины", "GGS"},
        {"Термостабилизационные элементы", "TSG"}, {"Инженерно-геологические скважины", "IGS"}};
    for (const auto& kind : kinds)
        ui->ElementCombo->addItem(QString::fromUtf8(kind[0]), QString::fromLatin1(kind[1]));
    ui->ElementCombo->setCurrentIndex(0);
}

void ElementList::loadTypeAndStateNames()
{
    PGconn* conn = connection();
    loadStringMap(conn, QStringLiteral("select type_id, name from dm_types"), m_dmTypes);
    loadStringMap(conn, QStringLiteral("select type_id, name from ts_types"), m_tsTypes);
    loadStringMap(conn, QStringLiteral("select type_id, name from tss_types"), m_tssTypes);
    loadStringMap(conn, QStringLiteral("select type_id, name from rp_types"), m_rpTypes);
    loadStringMap(conn, QStringLiteral("select type_id, name from ggs_types"), m_ggsTypes);
    loadStringMap(conn, QStringLiteral("select type_id, name from tsg_types"), m_tsgTypes);
    loadStringMap(conn, QStringLiteral("select type_id, name from igs_types"), m_igsTypes);
    loadStringMap(conn, QStringLiteral("select state_id, note  from states"), m_states);
}

void ElementList::fillCyclesCombo()
{
    const ProjectContext& ctx = projectContext();
    m_cycles = ctx.cycles();
    QSignalBlocker blocker(ui->CyclesCombo);
    ui->CyclesCombo->clear();
    ui->CyclesCombo->addItem(QStringLiteral("Все"), -1);
    for (int id : ctx.cycleOrder()) {
        const QStringList cycle = m_cycles.value(id);
        ui->CyclesCombo->addItem(QStringLiteral("Цикл %1: %2-%3 (%4)")
                                     .arg(cycle.value(0), cycle.value(1), cycle.value(2), cycle.value(3)),
                                 id);
    }
    ui->CyclesCombo->setCurrentIndex(0);
}

void ElementList::loadScopeTree()
{
    const ProjectContext& ctx = projectContext();
    QSignalBlocker blocker(ui->PositionCombo);
    m_scopeModel->clear();
    auto* all = new QStandardItem(QStringLiteral("Все"));
    all->setData(-1, kItemIdRole);
    all->setData(QVariant::fromValue(ItemData{-1, 0, 0}), kItemDataRole);
    m_scopeModel->appendRow(all);
    if (PGconn* conn = connection()) {
        const int current[] = {-1, ctx.ObjectID, ctx.SubobjectID, ctx.PositionID};
        appendProjectTreeItems(m_scopeModel->invisibleRootItem(), loadProjectTree(conn),
                               [&current](const ProjectTreeNode& node) {
                                   auto* item = new QStandardItem(node.text);
                                   item->setEditable(false);
                                   item->setData(node.id, kItemIdRole);
                                   item->setData(QVariant::fromValue(ItemData{node.id, node.level, node.appearence}),
                                                 kItemDataRole);
                                   if (node.level > 0 && node.level <= 3 && node.id == current[node.level]) {
                                       QFont font = item->font();
                                       font.setUnderline(true);
                                       item->setFont(font);
                                   }
                                   return item;
                               });
    }
    ui->PositionCombo->setModel(m_scopeModel);
    m_scopeView->expandAll();
    m_scopeView->setItemsExpandable(false);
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

void ElementList::applyHeader()
{
    m_model->setColumnCount(m_headers.size());
    m_model->setHorizontalHeaderLabels(m_headers);
    m_proxy->setSortRole(Qt::DisplayRole);
    QHeaderView* rows = ui->ElementsModel->verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(15);
    for (int column = 0; column < m_widths.size(); ++column)
        ui->ElementsModel->setColumnWidth(column, m_widths[column]);
    applyColumnVisibility();
}

void ElementList::applyColumnVisibility()
{
    for (int column = 0; column < m_visible.size(); ++column)
        ui->ElementsModel->setColumnHidden(column, !m_visible[column]);
}

void ElementList::loadTable()
{
    const QString kind = ui->ElementCombo->currentData().toString();
    m_model->removeRows(0, m_model->rowCount());
    applyHeader();
    const KindTables kinds[] = {
        {QStringLiteral("rp_elements"), QStringLiteral("rp_meas"), QStringLiteral("meas_rp_id"),
         QStringLiteral("rp_files"), &m_rpTypes, true, true},
        {QStringLiteral("dm_elements"), QStringLiteral("dm_meas"), QStringLiteral("meas_dm_id"),
         QStringLiteral("dm_files"), &m_dmTypes, true, true},
        {QStringLiteral("ts_elements"), QStringLiteral("ts_meas"), QStringLiteral("meas_ts_id"),
         QStringLiteral("ts_files"), &m_tsTypes, true, true},
        {QStringLiteral("tss_elements"), QStringLiteral("tss_meas"), QStringLiteral("meas_id"),
         QStringLiteral("tss_files"), &m_tssTypes, true, true},
        {QStringLiteral("ggs_elements"), QStringLiteral("ggs_meas"), QStringLiteral("meas_id"),
         QStringLiteral("ggs_files"), &m_ggsTypes, true, true},
        {QStringLiteral("tsg_elements"), QStringLiteral("tsg_meas"), QStringLiteral("meas_id"),
         QStringLiteral("tsg_files"), &m_tsgTypes, true, true},
        {QStringLiteral("igs_elements"), QString(), QString(), QString(), &m_igsTypes, false, false},
    };
    const char* codes[] = {"RP", "DM", "TS", "TSS", "GGS", "TSG", "IGS"};
    for (int i = 0; i < 7; ++i) {
        if (kind == QLatin1String("ALL") || kind == QLatin1String(codes[i]))
            loadElements(kinds[i]);
    }
}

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
    std::sort(numbers.begin(), numbers.end());
    QStringList texts;
    for (int number : numbers)
        texts.append(QString::number(number));
    for (int i = 0; i < unknown; ++i)
        texts.append(QStringLiteral("?"));
    return QStringLiteral("Цикл: %1").arg(texts.join(QLatin1Char(',')));
}

void ElementList::loadElements(const KindTables& kind)
{
    PGconn* conn = connection();
    if (!conn)
        return;
    QString scopeFilter;
    const int scopeId = ui->PositionCombo->currentData(kItemIdRole).toInt();
    const QVariant scopeData = ui->PositionCombo->currentData(kItemDataRole);
    const int level = scopeData.canConvert<ItemData>() ? itemDataFrom(scopeData).level : 0;
    if (ui->PositionCombo->currentIndex() >= 0 && scopeId != -1) {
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
    QString statement;
    if (kind.hasMeasures) {
        statement = QStringLiteral(
            "select element_id,element_name,type_id,state_id,position_id,x,y,z,h,mcycles %6 from  (select "
            "element_id, element_name, type_id, state_id, position_id, x, y, z, h, STRING_AGG(cycle_id::varchar(255), "
            "',') as mcycles  from %3 left join(select %4, element_id, cycle_id from %5 %1 order by date) as SQ "
            "using (element_id) group by element_id) as CE  left join positions using (position_id)  left join "
            "subobjects using (subobject_id)  left join objects using (object_id) left join projects using "
            "(project_id) %7 %2  order by objects.appearence, subobjects.appearence, positions.appearence")
                        .arg(cycleFilter, scopeFilter, kind.elementTable, kind.measureIdColumn, kind.measureTable,
                             fileColumns, fileJoins);
    } else {
        statement = QStringLiteral(
            "select element_id,element_name,type_id,state_id,position_id,x,y,z,h,null as mcycles %3 from  %2 left "
            "join positions using (position_id)  left join subobjects using (subobject_id)  left join objects using "
            "(object_id) left join projects using (project_id) %4 %1  order by objects.appearence, "
            "subobjects.appearence, positions.appearence")
                        .arg(scopeFilter, kind.elementTable, fileColumns, fileJoins);
    }
    const sql::Result res = sql::exec(conn, statement);
    if (!res.tuplesOk())
        return;
    const QString fileTexts[] = {QStringLiteral("нет"), QStringLiteral("загр.")};
    const QVariant typeNames = QVariant::fromValue(*kind.typeNames);
    QVariant stateNames = QVariant::fromValue(m_states);
    QVariant positionNames = QVariant::fromValue(m_positions);
    for (int row = 0; row < res.rows(); ++row) {
        QList<QStandardItem*> cells;
        const int id = res.toInt(row, 0);
        auto* idCell = readOnly(new QStandardItem(QString::number(id)));
        idCell->setData(id, kRole);
        idCell->setData(kind.elementTable, kRole1);
        idCell->setData(QStringLiteral("position_id"), kRole2);
        cells << idCell;
        const QString name = res.text(row, 1);
        auto* nameCell = new QStandardItem(name);
        nameCell->setData(name, kRole);
        cells << nameCell;
        const QString typeId = res.text(row, 2);
        auto* typeCell = new QStandardItem(kind.typeNames->value(typeId));
        typeCell->setData(typeId, kRole);
        typeCell->setData(typeNames, kRole2);
        cells << typeCell;
        const QString stateId = res.text(row, 3);
        if (!m_states.contains(stateId)) {
            m_states.insert(stateId, QString());
            stateNames = QVariant::fromValue(m_states);
        }
        auto* stateCell = new QStandardItem(m_states.value(stateId));
        stateCell->setData(stateId, kRole);
        stateCell->setData(stateNames, kRole2);
        cells << stateCell;
        const int positionId = res.toInt(row, 4);
        if (!m_positions.contains(positionId)) {
            m_positions.insert(positionId, QString());
            positionNames = QVariant::fromValue(m_positions);
        }
        auto* positionCell = new QStandardItem(m_positions.value(positionId));
        positionCell->setData(positionId, kRole);
        positionCell->setData(positionId, kRole1);
        positionCell->setData(positionNames, kRole2);
        cells << positionCell;
        const int decimals[] = {2, 2, 4, 4};
        for (int c = 0; c < 4; ++c) {
            const QString text = QString::number(res.toDouble(row, 5 + c), 'f', decimals[c]);
            auto* cell = centred(text);
            cell->setData(text, kRole);
            cells << cell;
        }
        const QString measures = !kind.hasMeasures || res.isNull(row, 9) ? QStringLiteral("Нет")
                                                                         : measuresText(res.text(row, 9));
        cells << readOnly(centred(measures));
        for (int c = 0; c < 3; ++c) {
            const QString text = kind.hasFiles ? fileTexts[res.toInt(row, 10 + c) > 0 ? 1 : 0] : QStringLiteral("-");
            cells << readOnly(centred(text));
        }
        m_model->appendRow(cells);
    }
}

void ElementList::reload()
{
    const int kind = ui->ElementCombo->currentIndex();
    const QString scope = ui->PositionCombo->currentText();
    const int cycle = ui->CyclesCombo->currentIndex();
    {
        const QSignalBlocker kinds(ui->ElementCombo), scopes(ui->PositionCombo), cycles(ui->CyclesCombo);
        loadPositionNames();
        fillKindCombo();
        loadTypeAndStateNames();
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
    if (!text.isEmpty())
        m_proxy->setFilterRegExp(QRegExp(text, Qt::CaseInsensitive, QRegExp::RegExp));
    else
        m_proxy->setFilterRegExp(QRegExp(QStringLiteral(".+"), Qt::CaseSensitive, QRegExp::RegExp));
}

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
}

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
    const QString xText = m_model->item(row, XCol)->text();
    const QString yText = m_model->item(row, YCol)->text();
    const QString idText = m_model->item(row, IdCol)->text();
    const QString typeId = m_model->item(row, TypeCol)->data(kRole).toString();
    const NcDbObjectId block =
        findElementBlock(blockDefNameOfCode(typeId), QStringLiteral("element_id"), idText);
    ads_point world = {xText.toDouble(), yText.toDouble(), 0};
    ads_point ucs = {0, 0, 0};
    if (ncdbWcs2Ucs(world, ucs, 0) != RTNORM) {
        ucs[0] = world[0];
        ucs[1] = world[1];
    }
    const QString point = QStringLiteral("%1,%2").arg(QString::number(ucs[0], 'f', 2), QString::number(ucs[1], 'f', 2));
    const std::wstring center = point.toStdWString();
    ncedCommand(RTSTR, L"_.zoom", RTSTR, L"_Center", RTSTR, center.c_str(), RTSTR, L"50", RTNONE);
    if (!block.isNull()) {
        ncedSSSetFirst(nullptr, nullptr);
        ads_name entity, set;
        ncdbGetAdsName(entity, block);
        if (ncedSSAdd(entity, nullptr, set) == RTNORM) {
            ncedSSSetFirst(set, nullptr);
            ncedSSFree(set);
        }
    }
}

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
    const QStandardItem* idCell = m_model->item(current.row(), IdCol);
    const QString table = idCell->data(kRole1).toString();
    if (!elementTables().contains(table))
        return;
    QWinWidget wrapper(ndsw_ncadMainWnd());
    QDialog* dialog = kindpages::makePassport(table, &wrapper, idCell->text().toInt());
    if (!dialog)
        return;
    wrapper.showCentered();
    dialog->exec();
    delete dialog;
}

void ElementList::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Insert && (event->modifiers() & Qt::ControlModifier))
        copySelection();
    event->accept();
}
