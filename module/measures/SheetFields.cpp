/*
 * Fills the combos and head labels of an inspection sheet. fillSheetCycles must run before
 * showSheetHead, which finds the sheet's cycle by the id stored there as item data.
 */
#include "measures/SheetFields.h"

#include "measures/InspectionRecord.h"
#include "core/WholeTexts.h"

#include <QComboBox>
#include <QLabel>

void fillSheetCycles(QComboBox* combo, const QMap<int, QStringList>& cycles)
{
    combo->clear();
    for (auto it = cycles.cbegin(); it != cycles.cend(); ++it) {
        const QStringList& c = it.value();
        // value() gives an empty string for a part the list lacks, so a short list still makes an
        // item with its id.
        combo->addItem(QStringLiteral("Цикл %1 от %2 до %3 (%4) ").arg(c.value(0), c.value(1), c.value(2), c.value(3)),
                       it.key());
    }
    keepComboItemsWhole(combo);
}

void fillSheetStates(QComboBox* combo, const QMap<QString, QString>& states)
{
    combo->clear();
    for (auto it = states.cbegin(); it != states.cend(); ++it)
        combo->addItem(it.value(), it.key());
}

void showSheetHead(const InspectionRecord& sheet, QComboBox* cycles, QLabel* inspectionId, QLabel* elementName)
{
    const int cycle = cycles->findData(sheet.cycleId);
    if (cycle >= 0)
        cycles->setCurrentIndex(cycle);
    inspectionId->setText(sheet.inspectId == -1 ? QStringLiteral("--") : QString::number(sheet.inspectId));
    elementName->setText(sheet.elementName);
}
