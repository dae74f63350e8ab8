#pragma once

#include "projects/ItemData.h"

#include <QObject>
#include <QString>

class QComboBox;
class QStandardItemModel;
class QTreeView;

// The project part chooser shared by the report's part widgets: a combo whose
// drop-down is the whole project tree, always expanded, with the current
// object, subobject and position underlined, and the part last picked in it.
class ReportPartTree : public QObject
{
    Q_OBJECT
public:
    explicit ReportPartTree(QComboBox* combo);

    // Refills the tree from the database and shows the current position's
    // name; the chosen part stays as it is.
    void load();
    // Takes the combo's current item as the chosen part.
    void takeCurrentItem();
    // "projects", "objects", "subobjects", "positions" by level; empty otherwise.
    QString partTable() const;
    static QString tableOfLevel(int level);

    QStandardItemModel* model() const { return m_model; }
    QTreeView* view() const { return m_view; }

    ItemData chosen;
    int level = 3;
    int partId = -1;

private:
    QComboBox* m_combo;
    QStandardItemModel* m_model;
    QTreeView* m_view;
};
