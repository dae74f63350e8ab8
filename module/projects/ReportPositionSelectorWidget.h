#pragma once

#include <QList>
#include <QWidget>
#include <functional>
#include <memory>

class QStandardItem;
class QStandardItemModel;
namespace Ui { class ReportPositionSelectorWidgetClass; }

// The project tree with check boxes: the user checks positions (or, without
// multiSelect, selects one) and the caller reads selectedPositions().
class ReportPositionSelectorWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ReportPositionSelectorWidget(QWidget* parent = nullptr);
    ~ReportPositionSelectorWidget() override;

    // Change these, then call loadTree() again.
    bool multiSelect = true;
    bool positionsOnlySelectable = false;

    void loadTree();
    QList<int> selectedPositions() const;

    void selectAll();
    void clearAll();
    void invertSelection();
    void onItemChanged(QStandardItem* item);

    QStandardItemModel* model() const { return m_model; }

private:
    // Marks the items from `from` down with their next state, without
    // signals, and repaints the tree.
    void markTree(QStandardItem* from, const std::function<Qt::CheckState(Qt::CheckState)>& next);
    void collectCheckedPositions(QStandardItem* item, QList<int>& out) const;
    QStandardItem* makeItem(const QString& text, int id, int level, int appearence, int currentId);
    void repaintTree();

    std::unique_ptr<Ui::ReportPositionSelectorWidgetClass> ui;
    QStandardItemModel* m_model = nullptr;
};
