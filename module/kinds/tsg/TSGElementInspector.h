#pragma once

#include "kinds/tsg/TSGElementPassport.h"
#include "kinds/tsg/TSGConstructionColumns.h"
#include "measures/KindForms.h"

namespace Ui { class TSGElementInspectorClass; }

// The object inspector's page of a thermal stabiliser: the common page with
// the burial depth and the catalogue entry, which go into the row only.
class TSGElementInspector
    : public TSGConstructionColumns<KindInspectorForm<Ui::TSGElementInspectorClass, TSGElementPassport>>
{
    Q_OBJECT
public:
    explicit TSGElementInspector(QWidget* parent = nullptr);

    // The catalogue entries as "name - note"; false (combo unchanged, the
    // refusal said over the page) when the read was refused.
    bool loadCatalog();

public slots:
    // The catalogue dialog; afterwards the entries are read again, the shown one kept.
    void openCatalog();
};
