#pragma once

#include <QWidget>
#include <memory>

class Position;
class QAction;
class QStandardItem;
class QStandardItemModel;
namespace Ui { class ContoursListWidgetClass; }

// The contours of one position in a table: names are edited in place, and a
// context menu draws a contour into the drawing or deletes it.
class ContoursListWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ContoursListWidget(QWidget* parent = nullptr);
    ~ContoursListWidget() override;

    void setPosition(int positionId);
    void reload();

    QStandardItemModel* model() const { return m_model; }
    int positionId() const { return m_positionId; }

    // The menu's steps on the current row.
    void drawCurrent();
    void deleteCurrent();

signals:
    void DeleteRequested();
    void NameChanged(int row, const QString& name);

private:
    void applyHeaderLayout();
    void renameItem(QStandardItem* item);
    void showMenu(const QPoint& at);

    std::unique_ptr<Ui::ContoursListWidgetClass> ui;
    QStandardItemModel* m_model = nullptr;
    int m_positionId = -1;
    std::unique_ptr<Position> m_position;
    QAction* m_deleteAction = nullptr;
    QAction* m_drawAction = nullptr;
};
