#pragma once

#include "elements/ElementKey.h"

#include <QList>
#include <QWidget>

#include <memory>

class QStandardItemModel;
class ReportPartTree;
namespace Ui { class ReportTreeFilterElementsWidgetClass; }

// The elements of one kind inside a project part, checked by the user.
class ReportTreeFilterElementsWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ReportTreeFilterElementsWidget(QWidget* parent = nullptr);
    ~ReportTreeFilterElementsWidget() override;

    // 0 TS, 1 DM, 2 RP, 3 none; set before loadElements.
    int elementKind = 3;

    void loadElements();
    void setupElementTable();
    void loadPartTree();
    void onPartChanged();
    // The elements of the fully checked rows (the kind's table and id) in the order shown.
    QList<ElementKey> checkedElements() const;
    void checkAll();
    void uncheckAll();
    void invertChecks();

    ReportPartTree* tree() const { return m_tree; }
    QStandardItemModel* elementModel() const { return m_elements; }

    std::unique_ptr<Ui::ReportTreeFilterElementsWidgetClass> ui;

private:
    void fitColumns();

    ReportPartTree* m_tree;
    QStandardItemModel* m_elements = nullptr;
};
