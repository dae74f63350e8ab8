/*
 * Free functions that fill a passport's shared widgets, build the sheet list's menu, put sheets
 * into a model as columns and walk the inspector's pages. They keep no state between calls: each
 * works on what the caller passes in, or on what it looks up in the project context or module
 * slots.
 */
#include "measures/PassportPieces.h"

#include "core/ModuleSlots.h"
#include "core/ProjectContext.h"
#include "core/RefusedRead.h"
#include "docbar/hostuipaletteset.h"
#include "hostqt/hostqtpalette.h"
#include "measures/ElementPassportDialog.h"
#include "measures/ElementViewHelpers.h"
#include "measures/MeasureListActions.h"
#include "measures/InspectionRecord.h"
#include "core/QLabelClickable.h"

#include <QDialog>
#include <QLayout>
#include <QPushButton>
#include <QStandardItemModel>

void preparePassportFields(QDialog* passport, const PassportWidgets& w, const QString& typesTable,
                           QMap<int, QStringList>* cycles, QMap<int, QStringList>* devices,
                           QMap<int, QStringList>* performers)
{
    w.ExportDocBtn->hide();
    for (QLabelClickable* label : {w.ColumnLabel, w.AbrisLabel, w.PhotoLabel})
        label->setText(QStringLiteral("Двойной клик \n для загрузки"));
    projectContext().fillStatesCombo(w.StateCombo);
    const RowsRead<ReadDone> lists =
        readInTurn({[&] { return readPositionsCombo(w.PositionCombo); },
                    [&] { return readPassportTypesCombo(w.TypeCombo, typesTable); },
                    [&] { return readPassportCatalogs(cycles, devices, performers); }});
    // One check covers positions, types and catalogues, and the refusal's own reason takes the
    // place of %1.
    if (!lists)
        closeRefusedDialog(passport, QStringLiteral("Списки типов, позиций и каталогов не прочитаны из базы данных: "
                                                    "%1. Окно паспорта закрыто, ничего не изменено.")
                                         .arg(lists.why()));
}

QMenu* makeSheetListMenu(QWidget* owner, const std::function<void()>& create, const std::function<void()>& edit,
                         const std::function<void()>& copy, const std::function<void()>& remove)
{
    // The entry with an empty text and no callback stands for the separator before deletion.
    return makeActionMenu(owner, {{QStringLiteral("Создать ведомость обследования"), create},
                                  {QStringLiteral("Редактировать ведомость обследования"), edit},
                                  {QStringLiteral("Копировать ведомость обследования"), copy},
                                  {QString(), nullptr},
                                  {QStringLiteral("Удалить ведомость обследования"), remove}});
}

QString yesNoText(int flag)
{
    return flag != 0 ? QStringLiteral("Да") : QStringLiteral("Нет");
}

void appendSheetColumn(QStandardItemModel* model, const InspectionRecord& sheet, const QStringList& cells)
{
    QList<QStandardItem*> column;
    for (const QString& text : cells)
        column << makeReadOnlyItem(text, QVariant());
    // The model takes ownership of the items here and gains rows if the column is longer than
    // those it has.
    model->appendColumn(column);
    auto* header = new QStandardItem(sheet.cycleCaption());
    header->setData(sheet.inspectId, Qt::UserRole);
    // The header goes in after the column, so columnCount() - 1 is the new one: with two sheets
    // listed, the third gets section 2. Set earlier, it would overwrite the previous sheet's
    // caption and id.
    model->setHorizontalHeaderItem(model->columnCount() - 1, header);
}

void forEachInspectorPage(const std::function<void(QWidget*)>& visit)
{
    hostUiPaletteSet* set = moduleSlots().inspectorPaletteSet;
    if (!set || set->GetPaletteCount() < 1)
        return;
    auto* palette = dynamic_cast<hostQtPalette*>(set->GetPalette(0));
    // A missing palette, one of another type or one without a widget all end as a null layout, so
    // one test below covers them.
    QWidget* widget = palette ? palette->paletteWidget() : nullptr;
    QLayout* layout = widget ? widget->layout() : nullptr;
    if (!layout)
        return;
    for (int i = 0; i < layout->count(); ++i) {
        // Spacers and nested layouts have no widget and are passed over. The walk goes by index,
        // so `visit` must not remove pages: the one after a removed page would be skipped.
        if (QWidget* page = layout->itemAt(i)->widget())
            visit(page);
    }
}
