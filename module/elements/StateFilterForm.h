#pragma once

#include <QDialog>
#include <QMap>
#include <memory>

namespace Ui { class StateFilterFormClass; }
class QStandardItemModel;

// Picks the element states a map or list is narrowed to. The list is filled
// once, from the project's state cache; OK replaces the project's filter.
class StateFilterForm : public QDialog
{
    Q_OBJECT
public:
    explicit StateFilterForm(QWidget* parent = nullptr);
    ~StateFilterForm() override;

    // State id -> note, as after the last accepted run.
    const QMap<QString, QString>& selectedStates() const { return m_selected; }
    QStandardItemModel* model() const { return m_model; }

    void fillStates();
    void applySelection();

private:
    std::unique_ptr<Ui::StateFilterFormClass> ui;
    QStandardItemModel* m_model;
    QMap<QString, QString> m_selected;
};
