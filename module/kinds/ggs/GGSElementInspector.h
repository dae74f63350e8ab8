#pragma once

#include "measures/ElementInspectorPage.h"

#include <memory>

namespace Ui { class GGSElementInspectorClass; }

// The object inspector's page of a hydrogeological well.
class GGSElementInspector : public ElementInspectorPage
{
    Q_OBJECT
public:
    explicit GGSElementInspector(QWidget* parent = nullptr);
    ~GGSElementInspector() override;

protected:
    KindMeasure* makeMeasure() const override;
    MeasureEditDialog* makeEditDialog(QWidget* parent) override;
    ElementPassportDialog* makePassport(QWidget* parent) override;

private:
    std::unique_ptr<Ui::GGSElementInspectorClass> ui;
};
