#pragma once

#include <QList>
#include <QVariant>
#include <QWidget>

class DeformationProfileClass;
class Position;
class QAction;
class QGridLayout;
class QStandardItem;
class QStandardItemModel;
class QTableView;

// The deformation profiles stored for one position, one row each: rename in
// place (saved at once), delete and draw through the context menu; with the
// check column on, a multiple choice of profiles.
class DeformationProfileListWidget : public QWidget
{
    Q_OBJECT

public:
    explicit DeformationProfileListWidget(QWidget* parent = nullptr);
    ~DeformationProfileListWidget() override;

    void setPosition(int positionId);
    void reloadProfiles();
    void adjustColumns();
    // The checked profiles in row order; empty without the check column.
    QList<DeformationProfileClass*> checkedProfiles() const;

    QTableView* table() const { return m_table; }
    QStandardItemModel* model() const { return m_model; }
    QAction* deleteAction() const { return m_deleteAction; }
    QAction* drawAction() const { return m_drawAction; }
    int positionId() const { return m_positionId; }

    bool showCheckColumn = false;

signals:
    void DeleteRequested();
    void NameChanged(int row, QString name);

public slots:
    void deleteCurrentProfile();
    void drawCurrentProfile();

private slots:
    void onItemChanged(QStandardItem* item);
    void showContextMenu(const QPoint& at);

private:
    DeformationProfileClass* profileOfCurrentRow() const;

    QGridLayout* m_layout = nullptr;
    QTableView* m_table = nullptr;
    QStandardItemModel* m_model = nullptr;
    int m_positionId = -1;
    Position* m_position = nullptr;
    QAction* m_deleteAction = nullptr;
    QAction* m_drawAction = nullptr;
};

// The profile pointer an item's data holds, null when it holds none.
DeformationProfileClass* profileFromVariant(const QVariant& value);
