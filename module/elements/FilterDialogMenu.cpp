/*
 * Fills a dialog's right-click menu with two actions that set or clear its check boxes. Triggering
 * either action, from the menu or elsewhere, ends in the same setAllChecked call.
 */
#include "elements/FilterDialogMenu.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QMenu>

FilterDialogMenu::FilterDialogMenu(QDialog* dialog)
    : QObject(dialog),
      m_dialog(dialog),
      m_selectAll(new QAction(QStringLiteral("Выбрать все"), dialog)),
      m_clearAll(new QAction(QStringLiteral("Снять все"), dialog))
{
    m_selectAll->setObjectName(QStringLiteral("selectAllAction"));
    m_clearAll->setObjectName(QStringLiteral("clearAllAction"));
    connect(m_selectAll, &QAction::triggered, this, [this] { setAllChecked(true); });
    connect(m_clearAll, &QAction::triggered, this, [this] { setAllChecked(false); });
    dialog->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(dialog, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // The menu lives only for this request; the actions are parented to the dialog, so they
        // outlive it and serve the next one.
        QMenu menu(m_dialog);
        menu.addAction(m_selectAll);
        menu.addAction(m_clearAll);
        menu.exec(m_dialog->mapToGlobal(pos));
    });
}

void FilterDialogMenu::setAllChecked(bool checked)
{
    // The search runs on every call and covers nested children, so boxes created after this object
    // are found too.
    for (QCheckBox* box : m_dialog->findChildren<QCheckBox*>())
        if (box->isEnabled())
            box->setChecked(checked);
}
