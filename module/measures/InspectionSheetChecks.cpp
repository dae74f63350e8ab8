/*
 * Attaches to a sheet a context menu whose two actions run setAllChecked over the check boxes that
 * exist at the moment of the choice, so boxes added after install are covered too.
 */
#include "measures/InspectionSheetChecks.h"

#include <QCheckBox>
#include <QMenu>
#include <QWidget>

namespace inspectionchecks {

void setAllChecked(QWidget* sheet, bool checked)
{
    for (QCheckBox* box : sheet->findChildren<QCheckBox*>())
        box->setChecked(checked);
}

QMenu* makeMenu(QWidget* sheet)
{
    auto* menu = new QMenu(sheet);
    QObject::connect(menu->addAction(QStringLiteral("Выбрать все")), &QAction::triggered, sheet,
                     [sheet] { setAllChecked(sheet, true); });
    QObject::connect(menu->addAction(QStringLiteral("Снять все")), &QAction::triggered, sheet,
                     [sheet] { setAllChecked(sheet, false); });
    return menu;
}

void install(QWidget* sheet)
{
    sheet->setContextMenuPolicy(Qt::CustomContextMenu);
    QMenu* menu = makeMenu(sheet);
    // The signal gives the position in the sheet's own coordinates, while exec expects screen
    // coordinates.
    QObject::connect(sheet, &QWidget::customContextMenuRequested, sheet,
                     [sheet, menu](const QPoint& pos) { menu->exec(sheet->mapToGlobal(pos)); });
}

} // namespace inspectionchecks
