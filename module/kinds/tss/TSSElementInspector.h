#pragma once

#include "kinds/tss/TSSElementPassport.h"
#include "kinds/tss/TSSMeasure.h"
#include "kinds/tss/TSSMeasureEditDialog.h"
#include "measures/KindInspectorPage.h"

#include <memory>

namespace Ui { class TSSElementInspectorClass; }

// The object inspector's page of a snow-survey point.
class TSSElementInspector : public KindInspectorPage<TSSMeasure, TSSMeasureEditDialog, TSSElementPassport>
{
    Q_OBJECT
public:
    explicit TSSElementInspector(QWidget* parent = nullptr);
    ~TSSElementInspector() override;

private:
    std::unique_ptr<Ui::TSSElementInspectorClass> ui;
};
