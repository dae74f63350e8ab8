#pragma once

#include "palettes/ManagerFrameForm.h"
#include "palettes/ManagerStorage.h"

#include <memory>

namespace Ui { class ElementMeasuresFormClass; }

// "Управление измерениями элементов мониторинга": the measurements of one element
// kind and scope by cycle; copies, deletes, edits and exports them.
class ElementMeasuresForm : public ManagerFrameForm
{
    Q_OBJECT
public:
    explicit ElementMeasuresForm(QWidget* parent = nullptr);
    ~ElementMeasuresForm() override;

    void reloadCycleTable() override;
    void copyMeasurements();
    void deleteCycleMeasurements();
    void editMeasurement(const QModelIndex& index);
    void exportMeasurements();

    const QVector<ElementCycleMeasures>& entries() const { return m_entries; }

private:
    std::unique_ptr<Ui::ElementMeasuresFormClass> ui;
    QVector<ElementCycleMeasures> m_entries;
};

// The handler of VELKA_ELEMENT_MEASURES.
void showElementMeasuresForm();
