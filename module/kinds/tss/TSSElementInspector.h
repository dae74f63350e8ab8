#pragma once

#include "kinds/tss/TSSElementPassport.h"
#include "measures/KindForms.h"

namespace Ui { class TSSElementInspectorClass; }

// The object inspector's page of a snow-survey point.
class TSSElementInspector : public KindInspectorForm<Ui::TSSElementInspectorClass, TSSElementPassport>
{
    Q_OBJECT
public:
    explicit TSSElementInspector(QWidget* parent = nullptr);
};
