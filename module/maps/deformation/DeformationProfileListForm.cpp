/*
 * Shows a tab with a settlement table for each deformation profile of the current position and
 * draws the ticked ones into the CAD drawing. The cycle and prediction combos feed m_choice, which
 * applyChoice copies into a profile before its marks are read and its table is filled or its line
 * drawn. The first tab holds the controls and the profile list; the profile tabs follow it in the
 * order of the position's profiles, with m_models and m_views in step. A refused read comes back
 * as a RowsRead result and is reported over the form.
 */
#include "maps/deformation/DeformationProfileListForm.h"

#include "NrxDbGate.h"
#include "core/CycleComboStart.h"
#include "core/FormReadRefusal.h"
#include "core/MapDrawing.h"
#include "core/PositionDocuments.h"
#include "core/ProjectContext.h"
#include "maps/deformation/DeformationProfileListWidget.h"
#include "maps/deformation/FormBuilding.h"
#include "projects/DeformationProfile.h"
#include "projects/Position.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>

DeformationProfileListForm::DeformationProfileListForm(QWidget* parent)
    : QDialog(parent)
{
    // Must come first: it creates the widgets that the fills and connections below dereference.
    buildForm();
    setWindowTitle(QStringLiteral("Профили деформаций"));

    ProjectContext& ctx = projectContext();
    // release() leaves the form owning a raw pointer, so the destructor deletes it and
    // rebuildProfileTabs does so before replacing it.
    m_position = readPositionSaying(this, ctx.currentPositionId()).release();

    ProfilesList->setPosition(m_position->position_id);
    ProfilesList->showCheckColumn = true;
    ProfilesList->reloadProfiles();
    ProfilesList->adjustColumns();
    ProfilesList->setContextMenuPolicy(Qt::CustomContextMenu);

    fillLayers();
    fillCycles();
    m_choice.start();
    // The tables follow the cycles the combos show, also when the project has none chosen.
    m_choice.readCombos();
    addProfileTabs();

    const auto changed = QOverload<int>::of(&QComboBox::currentIndexChanged);
    // The combos are connected only after they are filled and the tabs are built, so the initial
    // selections don't start reads through updateProfileTables.
    connect(BaseCyclesCombo, changed, this, &DeformationProfileListForm::updateProfileTables);
    connect(CurrentCyclesCombo, changed, this, &DeformationProfileListForm::updateProfileTables);
    connect(PredictionsList, changed, this, &DeformationProfileListForm::updateProfileTables);
    connect(ProfilesList, &DeformationProfileListWidget::DeleteRequested, this,
            &DeformationProfileListForm::rebuildProfileTabs);
    connect(ProfilesList, &DeformationProfileListWidget::NameChanged, this,
            &DeformationProfileListForm::onProfileNameChanged);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(OkBtn, &QPushButton::clicked, this, &DeformationProfileListForm::drawCheckedProfiles);
    // clicked, unlike toggled, is not emitted when code calls setChecked, so only a click gets to
    // this slot.
    connect(UsePredictionCheck, &QCheckBox::clicked, this, &DeformationProfileListForm::onUsePredictionClicked);
}

DeformationProfileListForm::~DeformationProfileListForm()
{
    // Runs before the base class destroys the child widgets; a deleted view detaches itself from
    // its page, so it isn't deleted twice.
    qDeleteAll(m_views);  // each view owns its model
    delete m_position;
}

void DeformationProfileListForm::buildForm()
{
    setObjectName(QStringLiteral("DeformationFrofileListFormClass"));
    resize(805, 510);
    auto* outer = formGrid("gridLayout_2", this);
    auto* grid = formGrid("gridLayout");
    outer->addLayout(grid, 0, 0);

    ProfileTabs = named(new QTabWidget(this), "ProfileTabs");
    grid->addWidget(ProfileTabs, 0, 0, 1, 3);
    grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 0);
    OkBtn = named(new QPushButton(QStringLiteral("Ok"), this), "OkBtn");
    grid->addWidget(OkBtn, 1, 1);
    CancelBtn = named(new QPushButton(QStringLiteral("Отмена"), this), "CancelBtn");
    grid->addWidget(CancelBtn, 1, 2);

    auto* page = named(new QWidget, "Profiles");
    auto* pageLayout = formGrid("gridLayout_3", page);
    auto* cells = formGrid("gridLayout_4");
    pageLayout->addLayout(cells, 0, 0);

    m_choice = SettlementChoice::build(cells, 0, page);
    // Points the form's own members at the controls m_choice has built; fillCycles and the
    // connections use them through these members.
    m_choice.exposeControls(BaseCyclesCombo, CurrentCyclesCombo, UsePredictionCheck, PredictionsList);
    cells->addWidget(rightLabel("label", QStringLiteral("Слой"), page), 4, 0);
    LayerCombo = named(new QComboBox(page), "LayerCombo");
    cells->addWidget(LayerCombo, 4, 1, 1, 2);
    LabelsEnabled = named(new QCheckBox(QStringLiteral("Выводить значения"), page), "LabelsEnabled");
    LabelsEnabled->setLayoutDirection(Qt::RightToLeft);
    cells->addWidget(LabelsEnabled, 5, 2);
    ProfilesList = named(new DeformationProfileListWidget(page), "ProfilesList");
    cells->addWidget(ProfilesList, 6, 0, 1, 3);
    ProfileTabs->addTab(page, QStringLiteral("Профили"));
}

void DeformationProfileListForm::fillLayers()
{
    const QStringList names = drawingLayerNames();
    const QString current = currentLayerName();
    LayerCombo->clear();
    LayerCombo->addItems(names);
    const int index = names.indexOf(current);
    // A current layer missing from the list leaves m_layerName empty, but drawing takes the
    // combo's text anyway.
    if (index >= 0) {
        LayerCombo->setCurrentIndex(index);
        m_layerName = current;
    }
}

void DeformationProfileListForm::fillCycles()
{
    const ProjectContext& ctx = projectContext();
    m_cycles = ctx.cycles();
    ctx.fillCyclesCombo(BaseCyclesCombo, QStringLiteral("-"));
    ctx.fillCyclesCombo(CurrentCyclesCombo, QStringLiteral("-"));
    selectStartingCycles(BaseCyclesCombo, CurrentCyclesCombo, ctx.BaseCycleID, ctx.CurrentCycleID);
}

namespace {

const QString kProfileMarks = QStringLiteral("Марки профилей и их осадки");

} // namespace

RowsRead<ReadDone> DeformationProfileListForm::applyChoice(DeformationProfileClass* profile) const
{
    // The prediction fields are set before setCycles, because that call does the reading and has
    // to find them in place.
    profile->usePrediction = m_choice.prediction;
    profile->predictionId = m_choice.predictionId;
    return profile->setCycles(m_choice.baseCycleId, m_choice.currentCycleId);
}

void DeformationProfileListForm::addProfileTabs()
{
    // Stops at the first refusal, so the tabs made cover an unbroken run from the first profile:
    // if the third of five is refused, two tabs exist, and index i still means the same profile in
    // m_models.
    for (DeformationProfileClass* profile : m_position->deformationProfiles)
        if (const RowsRead<ReadDone> added = addProfileTab(profile); !added) {
            sayFormReadRefused(this, kProfileMarks, added.why());
            return;
        }
}

RowsRead<ReadDone> DeformationProfileListForm::addProfileTab(DeformationProfileClass* profile)
{
    // Reading before any widget is made means a refusal leaves no parentless page behind.
    if (const RowsRead<ReadDone> read = applyChoice(profile); !read)
        return read;
    auto* page = new QWidget;
    auto* layout = new QGridLayout(page);
    auto* view = new QTableView(page);
    layout->addWidget(view, 0, 0);
    // The view is the model's parent, so deleting the view or its page frees the model too.
    auto* model = new QStandardItemModel(view);
    view->setModel(model);
    profile->fillTable(model, view, m_position);
    ProfileTabs->addTab(page, profile->name);
    m_models.append(model);
    m_views.append(view);
    return ReadDone{};
}

void DeformationProfileListForm::updateProfileTables()
{
    m_choice.readCombos();
    const QList<DeformationProfileClass*>& profiles = m_position->deformationProfiles;
    // The second bound matters when addProfileTabs stopped early and there are fewer models than
    // profiles.
    for (int i = 0; i < profiles.size() && i < m_models.size(); ++i) {
        // Refused, this table and the ones after it are emptied rather than
        // left showing the cycles chosen before; said once.
        if (const RowsRead<ReadDone> read = applyChoice(profiles[i]); !read) {
            // With four tables and a refusal at i = 1, table 0 keeps its newly read values while
            // 1, 2 and 3 are emptied.
            for (int j = i; j < m_models.size(); ++j)
                m_models[j]->clear();
            sayFormReadRefused(this, kProfileMarks, read.why());
            return;
        }
        profiles[i]->fillTable(m_models[i], m_views[i], m_position);
    }
}

void DeformationProfileListForm::onUsePredictionClicked()
{
    m_choice.predictionClicked();
    updateProfileTables();
}

void DeformationProfileListForm::onProfileNameChanged(int row, const QString& name)
{
    // Tab 0 is the profile list, so list row 2 belongs to tab 3. The check skips a row whose tab
    // was never added after a refused read.
    if (row + 1 < ProfileTabs->count())
        ProfileTabs->setTabText(row + 1, name);
}

void DeformationProfileListForm::rebuildProfileTabs()
{
    // Goes from the last tab down so that removals don't shift the indexes still to be visited,
    // and stops at 1 to keep the list page.
    for (int i = ProfileTabs->count() - 1; i >= 1; --i) {
        QWidget* page = ProfileTabs->widget(i);
        ProfileTabs->removeTab(i);
        // removeTab only takes the page out of the tab widget without deleting it, so it has to be
        // freed here.
        page->deleteLater();
    }
    // Both lists must be empty before addProfileTabs appends again: the new models have to start
    // at index 0, and the destructor must not delete views that went with their pages.
    m_models.clear();
    m_views.clear();  // the views and their models go with their pages
    delete m_position;
    m_position = readPositionSaying(this, projectContext().currentPositionId()).release();
    // The rebuilt tabs follow the form's prediction choice, as the combos show it.
    addProfileTabs();
}

void DeformationProfileListForm::drawCheckedProfiles()
{
    m_layerName = LayerCombo->currentText();
    const QList<DeformationProfileClass*> checked = ProfilesList->checkedProfiles();
    // Every profile is read before any is drawn: refused, nothing is drawn and the form stays open.
    for (DeformationProfileClass* profile : checked) {
        RowsRead<ReadDone> read = applyChoice(profile);
        // Statistics are computed only for marks that were read; either step can refuse, and the
        // reason of the one that did is reported.
        if (read)
            read = profile->computeStatistics();
        if (!read) {
            sayFormReadRefused(this, kProfileMarks, read.why());
            return;
        }
    }
    // Reached only when all the ticked profiles were read. With none ticked both loops do nothing,
    // and the form still closes as accepted.
    for (DeformationProfileClass* profile : checked) {
        profile->showValues = LabelsEnabled->isChecked();
        profile->draw(m_layerName, m_position);
    }
    // Without a document manager the regeneration is skipped, but the profiles are already drawn
    // and the dialog still closes.
    if (NcApDocManager* docs = ncDocManagerPtr())
        docs->sendStringToExecute(docs->curDocument(), L"_regen\n", false, false, true);
    accept();
}
