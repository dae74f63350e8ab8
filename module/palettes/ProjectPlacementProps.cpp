/*
 * Edits the block scale, the three colour schemes and the table of element states. The states come
 * from the database into the table, with the id and colour index kept in item data, and the edits
 * made through the table or the state form go back to the database before the table shows them.
 * The scale and the ticked states reach the shared project context only in applySettings(), while
 * a chosen scheme is put there at once. loadStatesTable() replaces the items of the table, so item
 * pointers do not survive it.
 */
#include "palettes/ProjectPlacementProps.h"

#include "contours/ColorMapWidget.h"
#include "contours/LeveMapSelectorForm.h"
#include "core/HostOutput.h"
#include "core/ModuleIcons.h"
#include "core/ProjectContext.h"
#include "core/RefusedRead.h"
#include "core/ServerRefusal.h"
#include "core/Sql.h"
#include "elements/StateForm.h"
#include "ui_ProjectPlacementProps.h"

#include "hostqt/qwinwidget.h"
#include "nrxhostgate/cmcolor.h"
#include "nrxhostgate/colordialogs.h"
#include "nrxhostgate/mainwnd.h"

#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <QTableWidget>

#include <cstdint>

namespace {

// Holds the state id on items of column 0 and the colour index on items of column 1.
constexpr int SecondRole = Qt::UserRole + 1;

QColor colorOfIndex(int index)
{
    // The value is packed as 0xRRGGBB: 0xFF8000 gives red 255, green 128 and blue 0.
    const std::uint32_t rgb = NcCmColor::lookUpRGB(index);
    return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

// How many elements of the seven kinds are in the state; -1 with the
// server's message when the count could not be read.
int elementsInState(const QString& stateId, QString* error)
{
    // One select per table, all sharing the single parameter $1. The table names come from the
    // fixed list below, so they can be put into the text directly.
    QStringList parts;
    // An inspection sheet records a state too: the element takes it back when
    // its states are recomputed from its sheets.
    for (const char* table : {"dm_elements", "rp_elements", "ggs_elements", "ts_elements", "tss_elements",
                              "tsg_elements", "igs_elements", "dm_inspection", "rp_inspection", "ggs_inspection",
                              "ts_inspection", "tss_inspection", "tsg_inspection"})
        parts << QStringLiteral("select state_id from  %1 where state_id = $1").arg(QLatin1String(table));
    // "union all" keeps equal rows, so the count is the full number of uses: two rows in
    // dm_elements and one in dm_inspection give 3. A plain union would merge them into 1.
    const sql::Result r = sql::execParams(
        projectContext().connection(),
        QStringLiteral("select count(state_id) from (%1) as allelements").arg(parts.join(QStringLiteral(" union all "))),
        {stateId});
    // A count without grouping returns one row even when nothing matches, so a result without rows
    // is treated as a failure and not as zero.
    if (!r.tuplesOk() || r.rows() < 1) {
        *error = r.error();
        return -1;
    }
    return r.toInt(0, 0);
}

} // namespace

ProjectPlacementProps::ProjectPlacementProps(QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::ProjectPlacementPropsClass>())
{
    ui->setupUi(this);
    loadStatesTable();
    loadModuleIcons({{&m_createIcon, 103}, {&m_deleteIcon, 101}, {&m_editIcon, 106}});
    ui->ScaleFactor->setValue(projectContext().BlockScale);
    ui->StatesTable->setContextMenuPolicy(Qt::CustomContextMenu);
    ui->StatesTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    projectContext().loadLevelMaps();
    showSchemeNames();

    connect(ui->ApplyBtn, &QPushButton::clicked, this, &ProjectPlacementProps::applySettings);
    connect(ui->DeformationMapBTN, &QPushButton::clicked, this, &ProjectPlacementProps::chooseDeformationScheme);
    connect(ui->TemperatureBTN, &QPushButton::clicked, this, &ProjectPlacementProps::chooseTemperatureScheme);
    connect(ui->DynTemperatureBNT, &QPushButton::clicked, this,
            &ProjectPlacementProps::chooseDynamicTemperatureScheme);
    connect(ui->StatesTable, &QWidget::customContextMenuRequested, this, &ProjectPlacementProps::prepare_context);
    connect(ui->StatesTable, &QTableWidget::itemDoubleClicked, this,
            &ProjectPlacementProps::StateTableItemDoubleClicked);
}

ProjectPlacementProps::~ProjectPlacementProps() = default;

// Looks each scheme id up in LevelMapNames, so the names must be loaded first. An id without a
// name leaves its button without a caption.
void ProjectPlacementProps::showSchemeNames()
{
    const ProjectContext& ctx = projectContext();
    ui->DeformationMapBTN->setText(ctx.LevelMapNames.value(ctx.DeformationColormapID));
    ui->TemperatureBTN->setText(ctx.LevelMapNames.value(ctx.TemperatureColormapID));
    ui->DynTemperatureBNT->setText(ctx.LevelMapNames.value(ctx.DynamicTemperatureColormapID));
}

void ProjectPlacementProps::loadStatesTable()
{
    ProjectContext& ctx = projectContext();
    ctx.loadLevelMaps();
    // This refreshes the states held by the context; the query below reads them separately for the
    // table. Either read can fail without stopping the other.
    ProjectContext::sayWhenNotReadAgain(ctx.loadStates(), QStringLiteral("состояний"));
    showSchemeNames();

    const sql::Result r = sql::exec(ctx.connection(), QStringLiteral("SELECT state_id, note , colorindex FROM states"));
    // The table shown stays as it was read before.
    if (!r.tuplesOk()) {
        hostPrint(QStringLiteral("\nТаблица состояний не прочитана заново из базы данных: %1\n")
                      .arg(serverRefusal(ctx.connection(), r).words));
        return;
    }
    QTableWidget* table = ui->StatesTable;
    // Deletes the items and the header labels, so the labels are set again below. It runs only
    // after the query has succeeded.
    table->clear();
    table->setColumnCount(2);
    table->setColumnWidth(0, 160);
    table->setColumnWidth(1, 100);
    table->setRowCount(r.rows());
    table->setHorizontalHeaderLabels({QStringLiteral("Состояние"), QStringLiteral("Цвет ")});
    table->verticalHeader()->hide();
    for (int row = 0; row < r.rows(); ++row) {
        table->setRowHeight(row, 20);
        const QString id = r.text(row, 0);
        auto* state = new QTableWidgetItem(r.text(row, 1));
        state->setData(SecondRole, id);
        // Without the editable flag the note cannot be typed over in the cell; only the tick can
        // be changed there, and the note goes through StateForm.
        state->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        // The tick comes from the context's filter, so a reload shows the filter last applied and
        // not ticks made since then.
        state->setCheckState(ctx.StateFilter.contains(id) ? Qt::Checked : Qt::Unchecked);
        table->setItem(row, 0, state);

        // Text that is not a number gives index 0.
        const int index = r.text(row, 2).toInt();
        auto* color = new QTableWidgetItem;
        color->setData(SecondRole, index);
        color->setBackground(colorOfIndex(index));
        color->setFlags(Qt::ItemIsEnabled);
        table->setItem(row, 1, color);
    }
}

void ProjectPlacementProps::applySettings()
{
    ProjectContext& ctx = projectContext();
    ctx.BlockScale = ui->ScaleFactor->value();
    // Built anew from the ticks, so a state that was unticked or deleted drops out of the filter.
    // The key is the state id and the value is the note shown in the table.
    QMap<QString, QString> filter;
    for (int row = 0; row < ui->StatesTable->rowCount(); ++row) {
        const QTableWidgetItem* state = ui->StatesTable->item(row, 0);
        if (state && state->checkState() == Qt::Checked)
            filter.insert(state->data(SecondRole).toString(), state->text());
    }
    ctx.StateFilter = filter;
    // The scheme ids need no copying here, since chooseScheme() has already put them in the
    // context.
    ctx.saveProjectFile();
}

// schemeId refers to a field of the project context, so assigning it changes the project's scheme
// at once. A cancelled dialog or a refused choice leaves both the field and the caption alone.
void ProjectPlacementProps::chooseScheme(int& schemeId, QPushButton* button)
{
    QWinWidget wrapper(ndsw_ncadMainWnd());
    wrapper.showCentered();
    auto* selector = new LeveMapSelectorForm(&wrapper);
    selector->colorMapWidget->selectLevelMap(schemeId);
    if (selector->exec() == QDialog::Accepted) {
        const ColorMapWidget* maps = selector->colorMapWidget;
        // Without a current map object the selector's plain id is used instead.
        const int id = maps->currentMap ? maps->currentMap->id() : maps->currentId;
        if (id == -1) {
            QMessageBox::information(this, QStringLiteral("Внимание"),
                                     QStringLiteral("Это служебная палитра. Её нельзя выбрать."));
        } else {
            // The names are read again before the lookup, so that a map added or renamed since the
            // last read gets its proper caption.
            projectContext().loadLevelMaps();
            schemeId = id;
            button->setText(projectContext().LevelMapNames.value(id));
        }
    }
    // Deleted while its parent, the wrapper, still exists; this takes it off the wrapper's list,
    // so it is not deleted a second time.
    delete selector;
}

void ProjectPlacementProps::chooseDeformationScheme()
{
    chooseScheme(projectContext().DeformationColormapID, ui->DeformationMapBTN);
}

void ProjectPlacementProps::chooseTemperatureScheme()
{
    chooseScheme(projectContext().TemperatureColormapID, ui->TemperatureBTN);
}

void ProjectPlacementProps::chooseDynamicTemperatureScheme()
{
    chooseScheme(projectContext().DynamicTemperatureColormapID, ui->DynTemperatureBNT);
}

void ProjectPlacementProps::prepare_context(const QPoint& pos)
{
    QMenu menu(this);
    // The slots work on the table's current row, not on the row at pos. Editing and deleting do
    // nothing when no row is current; creating needs none.
    menu.addAction(m_createIcon, QStringLiteral("Создать"), this, &ProjectPlacementProps::createState);
    menu.addAction(m_editIcon, QStringLiteral("Редактировать"), this, &ProjectPlacementProps::editState);
    menu.addSeparator();
    menu.addAction(m_deleteIcon, QStringLiteral("Удалить"), this, &ProjectPlacementProps::deleteState);
    menu.exec(ui->StatesTable->mapToGlobal(pos));
}

void ProjectPlacementProps::StateTableItemDoubleClicked(QTableWidgetItem* item)
{
    if (!item)
        return;
    if (item->column() == 1)
        changeColor(item);
    else
        editStateOfRow(item->row());  // the row clicked, whichever row is current
}

void ProjectPlacementProps::changeColor(QTableWidgetItem* item)
{
    // The dialog starts from this index and puts the chosen one back into the same variable.
    int index = item->data(SecondRole).toInt();
    if (!ncedSetColorDialog(index, false, 0))
        return;
    const QTableWidgetItem* state = ui->StatesTable->item(item->row(), 0);
    const sql::Result r = sql::execParams(projectContext().connection(),
                                          QStringLiteral("update states set colorindex=$1 where state_id=$2"),
                                          {QString::number(index), state ? state->data(SecondRole).toString() : QString()});
    if (!r.ok()) {
        // This reloads the table, after which item may be gone, so the method must return without
        // touching it.
        reportUnsavedState(r.error());
        return;
    }
    // The cell changes only after the update is stored; its colour and its stored index are kept
    // equal.
    item->setBackground(colorOfIndex(index));
    item->setData(SecondRole, index);
    // The context holds its own copy of the states, which has to follow the new colour.
    ProjectContext::sayWhenNotReadAgain(projectContext().loadStates(), QStringLiteral("состояний"));
}

void ProjectPlacementProps::reportUnsavedState(const QString& error)
{
    QMessageBox::warning(this, QStringLiteral("Внимание"), QStringLiteral("Не удалось сохранить состояние:\n%1").arg(error));
    loadStatesTable();
}

void ProjectPlacementProps::createState()
{
    QWinWidget wrapper(ndsw_ncadMainWnd());
    wrapper.showCentered();
    // Declared after the wrapper, so it is destroyed before it. In the reverse order the wrapper
    // would try to delete a child that lives on the stack.
    StateForm form(&wrapper);
    form.newState();
    if (form.exec() == QDialog::Accepted)
        loadStatesTable();
}

void ProjectPlacementProps::editState() { editStateOfRow(ui->StatesTable->currentRow()); }

// Serves both the menu, with the current row, and the double click, with the row clicked. A row of
// -1, meaning that no row is current, ends the method quietly.
void ProjectPlacementProps::editStateOfRow(int row)
{
    const QTableWidgetItem* state = row >= 0 ? ui->StatesTable->item(row, 0) : nullptr;
    if (!state)
        return;
    QWinWidget wrapper(ndsw_ncadMainWnd());
    wrapper.showCentered();
    StateForm form(&wrapper);
    // The state has to be loaded before the form is shown, because accepting the form stores what
    // it holds.
    const RowsRead<ReadDone> read = form.loadState(state->data(SecondRole).toString());
    if (!read) {
        // Its defaults would be written over the stored note and colour.
        showRefusedRead(this, QStringLiteral("Состояние %1 не прочитано из базы данных: %2. Оно не изменено.")
                                  .arg(state->data(SecondRole).toString(), read.why()));
        return;
    }
    if (form.exec() == QDialog::Accepted)
        loadStatesTable();
}

void ProjectPlacementProps::deleteState()
{
    const int row = ui->StatesTable->currentRow();
    const QTableWidgetItem* state = row >= 0 ? ui->StatesTable->item(row, 0) : nullptr;
    if (!state)
        return;
    // Copied out of the item, so the id stays valid whatever happens to the table.
    const QString id = state->data(SecondRole).toString();
    QString error;
    const int inUse = elementsInState(id, &error);
    // A negative count means the use is unknown, so the state is kept. Only an exact 0 leads on to
    // the question.
    if (inUse < 0) {
        QMessageBox::warning(this, QStringLiteral("Внимание"),
                             QStringLiteral("Не удалось проверить использование состояния:\n%1").arg(error));
        return;
    }
    if (inUse != 0) {
        QMessageBox::information(this, QStringLiteral("Внимание"),
                                 QStringLiteral("В базе данных присутствуют элементы с указанным состоянием.\n "
                                                "Его удалить невозможно."));
        return;
    }
    // No is the default button, so pressing Enter does not delete the state.
    if (QMessageBox::question(this, QStringLiteral("Внимание"),
                              QStringLiteral("Удалить состояние обекта %1 ( %2 ) \n").arg(id, state->text()),
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes) {
        const sql::Result r = sql::execParams(projectContext().connection(),
                                              QStringLiteral("DELETE FROM states WHERE state_id=$1"), {id});
        if (!r.ok()) {
            // Reloads the table itself, hence the return before the reload below.
            reportUnsavedState(r.error());
            return;
        }
    }
    // Also reached when the answer was No; the table is then simply read again.
    loadStatesTable();
}
