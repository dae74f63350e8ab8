#pragma once

#include <QIcon>
#include <QWidget>

#include <memory>

namespace Ui { class ProjectPlacementPropsClass; }
class QPushButton;
class QTableWidgetItem;

// The page "Расстановка" of the project settings: the block insertion scale,
// the colour schemes of the three maps and the legend of element states
// (colours, the project's state filter, creating, editing and deleting states).
class ProjectPlacementProps : public QWidget
{
    Q_OBJECT
public:
    explicit ProjectPlacementProps(QWidget* parent = nullptr);
    ~ProjectPlacementProps() override;

    void loadStatesTable();
    void applySettings();
    void chooseDeformationScheme();
    void chooseTemperatureScheme();
    void chooseDynamicTemperatureScheme();
    void prepare_context(const QPoint& pos);
    void StateTableItemDoubleClicked(QTableWidgetItem* item);
    void createState();
    void editState();
    void deleteState();

private:
    void showSchemeNames();
    void chooseScheme(int& schemeId, QPushButton* button);
    void changeColor(QTableWidgetItem* item);
    void editStateOfRow(int row);
    // Says that a state change was not stored and shows the stored legend again.
    void reportUnsavedState(const QString& error);

    std::unique_ptr<Ui::ProjectPlacementPropsClass> ui;
    QIcon m_createIcon, m_deleteIcon, m_editIcon;
};
