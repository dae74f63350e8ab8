#include "maps/deformation/DeformationProfileListForm.h"

#include "NrxDbGate.h"
#include "core/PositionDocuments.h"
#include "core/ProjectContext.h"
#include "maps/MapDrawing.h"
#include "maps/deformation/DeformationProfile.h"
#include "maps/deformation/DeformationProfileListWidget.h"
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

namespace {

QLabel* rightLabel(const QString& name, const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

} // namespace

DeformationProfileListForm::DeformationProfileListForm(QWidget* parent)
    : QDialog(parent)
{
    buildForm();
    setWindowTitle(QStringLiteral("Профили деформаций"));

    ProjectContext& ctx = projectContext();
    m_position = new Position(ctx.currentPositionId());
    m_baseCycleId = ctx.BaseCycleID;
    m_currentCycleId = ctx.CurrentCycleID;

    ProfilesList->setPosition(m_position->position_id);
    ProfilesList->showCheckColumn = true;
    ProfilesList->reloadProfiles();
    ProfilesList->adjustColumns();
    ProfilesList->setContextMenuPolicy(Qt::CustomContextMenu);

    fillLayers();
    fillCycles();
    if (ctx.checkConnection()) {
        ctx.fillPredictionsCombo(PredictionsList, QStringLiteral(" "));
        const int index = PredictionsList->findData(m_predictionId);
        if (index > 0)
            PredictionsList->setCurrentIndex(index);
        if (ctx.Predictions.isEmpty())
            UsePredictionCheck->setEnabled(false);
    }
    for (DeformationProfileClass* profile : m_position->deformationProfiles)
        addProfileTab(profile);

    const auto changed = QOverload<int>::of(&QComboBox::currentIndexChanged);
    connect(BaseCyclesCombo, changed, this, &DeformationProfileListForm::updateProfileTables);
    connect(CurrentCyclesCombo, changed, this, &DeformationProfileListForm::updateProfileTables);
    connect(PredictionsList, changed, this, &DeformationProfileListForm::updateProfileTables);
    connect(ProfilesList, &DeformationProfileListWidget::DeleteRequested, this,
            &DeformationProfileListForm::rebuildProfileTabs);
    connect(ProfilesList, &DeformationProfileListWidget::NameChanged, this,
            &DeformationProfileListForm::onProfileNameChanged);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(OkBtn, &QPushButton::clicked, this, &DeformationProfileListForm::drawCheckedProfiles);
    connect(UsePredictionCheck, &QCheckBox::clicked, this, &DeformationProfileListForm::onUsePredictionClicked);
}

DeformationProfileListForm::~DeformationProfileListForm()
{
    qDeleteAll(m_views);  // each view owns its model
    delete m_position;
}

void DeformationProfileListForm::buildForm()
{
    setObjectName(QStringLiteral("DeformationFrofileListFormClass"));
    resize(805, 510);
    auto* outer = new QGridLayout(this);
    outer->setObjectName(QStringLiteral("gridLayout_2"));
    outer->setSpacing(6);
    outer->setContentsMargins(11, 11, 11, 11);
    auto* grid = new QGridLayout;
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setSpacing(6);
    outer->addLayout(grid, 0, 0);

    ProfileTabs = new QTabWidget(this);
    ProfileTabs->setObjectName(QStringLiteral("ProfileTabs"));
    grid->addWidget(ProfileTabs, 0, 0, 1, 3);
    grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 0);
    OkBtn = new QPushButton(QStringLiteral("Ok"), this);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    grid->addWidget(OkBtn, 1, 1);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    grid->addWidget(CancelBtn, 1, 2);

    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("Profiles"));
    auto* pageLayout = new QGridLayout(page);
    pageLayout->setObjectName(QStringLiteral("gridLayout_3"));
    pageLayout->setSpacing(6);
    pageLayout->setContentsMargins(11, 11, 11, 11);
    auto* cells = new QGridLayout;
    cells->setObjectName(QStringLiteral("gridLayout_4"));
    cells->setSpacing(6);
    pageLayout->addLayout(cells, 0, 0);

    QLabel* baseLabel = rightLabel(QStringLiteral("label_3"), QStringLiteral("Исходный цикл"), page);
    baseLabel->setFixedWidth(100);
    cells->addWidget(baseLabel, 0, 0);
    BaseCyclesCombo = new QComboBox(page);
    BaseCyclesCombo->setObjectName(QStringLiteral("BaseCyclesCombo"));
    BaseCyclesCombo->setMinimumWidth(160);
    cells->addWidget(BaseCyclesCombo, 0, 1, 1, 2);
    cells->addWidget(rightLabel(QStringLiteral("label_10"), QStringLiteral("Текущий цикл"), page), 1, 0);
    CurrentCyclesCombo = new QComboBox(page);
    CurrentCyclesCombo->setObjectName(QStringLiteral("CurrentCyclesCombo"));
    cells->addWidget(CurrentCyclesCombo, 1, 1, 1, 2);
    UsePredictionCheck = new QCheckBox(QStringLiteral("Прогноз"), page);
    UsePredictionCheck->setObjectName(QStringLiteral("UsePredictionCheck"));
    UsePredictionCheck->setLayoutDirection(Qt::RightToLeft);
    cells->addWidget(UsePredictionCheck, 2, 0);
    PredictionsList = new QComboBox(page);
    PredictionsList->setObjectName(QStringLiteral("PredictionsList"));
    PredictionsList->setEnabled(false);
    cells->addWidget(PredictionsList, 2, 1, 1, 2);
    cells->addWidget(rightLabel(QStringLiteral("label"), QStringLiteral("Слой"), page), 4, 0);
    LayerCombo = new QComboBox(page);
    LayerCombo->setObjectName(QStringLiteral("LayerCombo"));
    cells->addWidget(LayerCombo, 4, 1, 1, 2);
    LabelsEnabled = new QCheckBox(QStringLiteral("Выводить значения"), page);
    LabelsEnabled->setObjectName(QStringLiteral("LabelsEnabled"));
    LabelsEnabled->setLayoutDirection(Qt::RightToLeft);
    cells->addWidget(LabelsEnabled, 5, 2);
    ProfilesList = new DeformationProfileListWidget(page);
    ProfilesList->setObjectName(QStringLiteral("ProfilesList"));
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
    if (index >= 0) {
        LayerCombo->setCurrentIndex(index);
        m_layerName = current;
    }
}

void DeformationProfileListForm::fillCycles()
{
    ProjectContext& ctx = projectContext();
    m_cycles = ctx.cycles();
    ctx.fillCyclesCombo(BaseCyclesCombo, QStringLiteral("-"));
    ctx.fillCyclesCombo(CurrentCyclesCombo, QStringLiteral("-"));
    const int current = CurrentCyclesCombo->findData(ctx.CurrentCycleID);
    if (current >= 0)
        CurrentCyclesCombo->setCurrentIndex(current);
    const int base = BaseCyclesCombo->findData(ctx.BaseCycleID);
    if (base >= 0)
        BaseCyclesCombo->setCurrentIndex(base);
}

void DeformationProfileListForm::applyChoice(DeformationProfileClass* profile) const
{
    profile->usePrediction = m_usePrediction;
    profile->predictionId = m_predictionId;
    profile->setCycles(m_baseCycleId, m_currentCycleId);
}

void DeformationProfileListForm::addProfileTab(DeformationProfileClass* profile)
{
    auto* page = new QWidget;
    auto* layout = new QGridLayout(page);
    auto* view = new QTableView(page);
    layout->addWidget(view, 0, 0);
    auto* model = new QStandardItemModel(view);
    view->setModel(model);
    applyChoice(profile);
    profile->fillTable(model, view, m_position);
    ProfileTabs->addTab(page, profile->name);
    m_models.append(model);
    m_views.append(view);
}

void DeformationProfileListForm::updateProfileTables()
{
    m_currentCycleId = CurrentCyclesCombo->currentData().toInt();
    m_baseCycleId = BaseCyclesCombo->currentData().toInt();
    m_predictionId = PredictionsList->currentData().toInt();
    const QList<DeformationProfileClass*>& profiles = m_position->deformationProfiles;
    for (int i = 0; i < profiles.size() && i < m_models.size(); ++i) {
        applyChoice(profiles[i]);
        profiles[i]->fillTable(m_models[i], m_views[i], m_position);
    }
}

void DeformationProfileListForm::onUsePredictionClicked()
{
    m_usePrediction = UsePredictionCheck->isChecked();
    PredictionsList->setEnabled(m_usePrediction);
    CurrentCyclesCombo->setEnabled(!m_usePrediction);
    if (m_usePrediction)
        m_predictionId = PredictionsList->currentData().toInt();
    else
        m_currentCycleId = CurrentCyclesCombo->currentData().toInt();
    updateProfileTables();
}

void DeformationProfileListForm::onProfileNameChanged(int row, const QString& name)
{
    if (row + 1 < ProfileTabs->count())
        ProfileTabs->setTabText(row + 1, name);
}

void DeformationProfileListForm::rebuildProfileTabs()
{
    for (int i = ProfileTabs->count() - 1; i >= 1; --i) {
        QWidget* page = ProfileTabs->widget(i);
        ProfileTabs->removeTab(i);
        page->deleteLater();
    }
    m_models.clear();
    m_views.clear();  // the views and their models go with their pages
    delete m_position;
    m_position = new Position(projectContext().currentPositionId());
    // The rebuilt tabs follow the form's prediction choice, as the combos show it.
    for (DeformationProfileClass* profile : m_position->deformationProfiles)
        addProfileTab(profile);
}

void DeformationProfileListForm::drawCheckedProfiles()
{
    m_layerName = LayerCombo->currentText();
    for (DeformationProfileClass* profile : ProfilesList->checkedProfiles()) {
        profile->setCycles(m_baseCycleId, m_currentCycleId);
        profile->showValues = LabelsEnabled->isChecked();
        profile->usePrediction = m_usePrediction;
        profile->predictionId = m_predictionId;
        profile->computeStatistics();
        profile->draw(m_layerName, m_position);
    }
    if (NcApDocManager* docs = ncDocManagerPtr())
        docs->sendStringToExecute(docs->curDocument(), L"_regen\n", false, false, true);
    accept();
}
