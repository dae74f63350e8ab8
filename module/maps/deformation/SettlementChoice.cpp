/*
 * Builds the controls that choose which settlements are compared and keeps the chosen ids beside
 * them. build makes and places the controls, start fills the predictions and takes the project's
 * cycles, and readCombos and predictionClicked copy the user's choice into the ids. readCombos
 * does not look at the check box, so a form has to call predictionClicked when the box is clicked.
 */
#include "maps/deformation/SettlementChoice.h"

#include "core/ProjectContext.h"
#include "maps/deformation/FormBuilding.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>

SettlementChoice SettlementChoice::build(QGridLayout* grid, int column, QWidget* parent)
{
    SettlementChoice c;
    QLabel* baseLabel = rightLabel("label_3", QStringLiteral("Исходный цикл"), parent);
    grid->addWidget(baseLabel, 0, column);
    c.baseCycles = named(new QComboBox(parent), "BaseCyclesCombo");
    c.baseCycles->setMinimumWidth(160);
    grid->addWidget(c.baseCycles, 0, column + 1, 1, 2);
    grid->addWidget(rightLabel("label_10", QStringLiteral("Текущий цикл"), parent), 1, column);
    c.currentCycles = named(new QComboBox(parent), "CurrentCyclesCombo");
    grid->addWidget(c.currentCycles, 1, column + 1, 1, 2);
    c.usePrediction = named(new QCheckBox(QStringLiteral("Прогноз"), parent), "UsePredictionCheck");
    c.usePrediction->setLayoutDirection(Qt::RightToLeft);
    grid->addWidget(c.usePrediction, 2, column);
    c.predictions = named(new QComboBox(parent), "PredictionsList");
    // Matches the initial value of prediction, which is false; predictionClicked later enables one
    // of the two combos and disables the other.
    c.predictions->setEnabled(false);
    grid->addWidget(c.predictions, 2, column + 1, 1, 2);
    return c;
}

void SettlementChoice::exposeControls(QComboBox*& baseCyclesCombo, QComboBox*& currentCyclesCombo,
                                      QCheckBox*& usePredictionCheck, QComboBox*& predictionsList) const
{
    baseCyclesCombo = baseCycles;
    currentCyclesCombo = currentCycles;
    usePredictionCheck = usePrediction;
    predictionsList = predictions;
}

void SettlementChoice::start()
{
    ProjectContext& ctx = projectContext();
    if (ctx.checkConnection()) {
        ctx.fillPredictionsCombo(predictions, QStringLiteral(" "));
        const int index = predictions->findData(predictionId);
        // -1 means the id is not listed; for that and for 0 the combo stays as it was filled.
        if (index > 0)
            predictions->setCurrentIndex(index);
        if (ctx.Predictions.isEmpty())
            usePrediction->setEnabled(false);
    }
    baseCycleId = ctx.BaseCycleID;
    currentCycleId = ctx.CurrentCycleID;
}

void SettlementChoice::readCombos()
{
    // A combo without a current entry yields an invalid variant, so its id becomes 0 and not the
    // initial -1.
    baseCycleId = baseCycles->currentData().toInt();
    currentCycleId = currentCycles->currentData().toInt();
    predictionId = predictions->currentData().toInt();
}

void SettlementChoice::predictionClicked()
{
    prediction = usePrediction->isChecked();
    predictions->setEnabled(prediction);
    currentCycles->setEnabled(!prediction);
    if (prediction)
        predictionId = predictions->currentData().toInt();
    else
        currentCycleId = currentCycles->currentData().toInt();
}
