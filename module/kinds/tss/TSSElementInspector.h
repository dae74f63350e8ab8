#pragma once

#include "measures/ElementInspectorPage.h"

#include <memory>

namespace Ui { class TSSElementInspectorClass; }

// The object inspector's page of a snow-survey point.
class TSSElementInspector : public ElementInspectorPage
{
    Q_OBJECT
public:
    explicit TSSElementInspector(QWidget* parent = nullptr);
    ~TSSElementInspector() override;

protected:
    KindMeasure* makeMeasure() const override;
    MeasureEditDialog* makeEditDialog(QWidget* parent) override;
    ElementPassportDialog* makePassport(QWidget* parent) override;

private:
    std::unique_ptr<Ui::TSSElementInspectorClass> ui;
};
