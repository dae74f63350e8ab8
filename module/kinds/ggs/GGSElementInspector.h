#pragma once

#include "kinds/ggs/GGSElementPassport.h"
#include "kinds/ggs/GGSMeasure.h"
#include "kinds/ggs/GGSMeasureEditDialog.h"
#include "measures/KindInspectorPage.h"

#include <memory>

namespace Ui { class GGSElementInspectorClass; }

// The object inspector's page of a hydrogeological well.
class GGSElementInspector : public KindInspectorPage<GGSMeasure, GGSMeasureEditDialog, GGSElementPassport>
{
    Q_OBJECT
public:
    explicit GGSElementInspector(QWidget* parent = nullptr);
    ~GGSElementInspector() override;

private:
    std::unique_ptr<Ui::GGSElementInspectorClass> ui;
};
