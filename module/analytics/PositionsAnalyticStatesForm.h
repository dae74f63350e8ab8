#pragma once

#include "analytics/DMAnalytics.h"
#include "core/FormReadRefusal.h"

#include <QDialog>
#include <QStringList>
#include <QVector>
#include <functional>
#include <memory>

class QAction;
class QStandardItem;
class QStandardItemModel;
namespace Ui { class PositionsAnalyticStatesFormClass; }

// "Геотехническое состояние сооружений": every position of the database
// judged for a base and a current cycle (ground, maximum settlement,
// relative settlement and the position as a whole), with the passport,
// making a position current, the clipboard and CSV exports, and the
// statistics documents of positions_stat.
class PositionsAnalyticStatesForm : public QDialog
{
    Q_OBJECT

public:
    explicit PositionsAnalyticStatesForm(QWidget* parent = nullptr);
    ~PositionsAnalyticStatesForm() override;

    QStandardItemModel* model() const { return m_model; }
    // The ids of the cycle list from the earlier to the later chosen cycle.
    const QVector<int>& range() const { return m_range; }

    void fillCycleCombos();
    QVector<int> cycleRange() const;
    void loadPositions();
    void processPositions();
    void onCyclesChanged();
    void showContextMenu(const QPoint& pos);
    void openPassport();
    void makeCurrent();
    void exportToClipboard();
    void exportToCsv();
    void checkStatisticsTable();
    void saveStatistics();

private:
    void loadProjectCycles();
    void setHeaderLabels();
    void setCell(int row, int column, const QString& text, int colourState = -1);
    // Runs `step` for each row's position under a cancellable "Обработка позиций" progress.
    // Runs the step for every row under a progress dialog; the walk stops when
    // the user cancels or the step returns false.
    void forEachPosition(int minimumDuration, const std::function<bool(int row, int positionId)>& step);
    int currentPositionId() const;

    std::unique_ptr<Ui::PositionsAnalyticStatesFormClass> m_ui;
    QStandardItemModel* m_model = nullptr;
    QAction* m_passportAction = nullptr;
    QAction* m_currentAction = nullptr;
    QAction* m_clipboardAction = nullptr;
    QAction* m_csvAction = nullptr;
    CycleMap m_cycleMap;
    QVector<int> m_cycleOrder;
    QVector<int> m_range;
    FormRowsRead m_positionsRead{QStringLiteral("Позиции проекта")};
    // The states of the positions: a table whose walk stopped at a position
    // whose rows were refused is not exported as the project's.
    FormRowsRead m_statesRead{QString()};
};
