#pragma once

#include "kinds/ggs/GGSElementPassport.h"
#include "measures/KindForms.h"

namespace Ui { class GGSElementInspectorClass; }

// The object inspector's page of a hydrogeological well.
class GGSElementInspector : public KindInspectorForm<Ui::GGSElementInspectorClass, GGSElementPassport>
{
    Q_OBJECT
public:
    explicit GGSElementInspector(QWidget* parent = nullptr);
};
