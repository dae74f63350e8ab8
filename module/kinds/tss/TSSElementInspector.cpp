/*
 * Sets up the snow-point inspector wholly from the common tables, with no extra columns or load
 * query here.
 */
#include "kinds/tss/TSSElementInspector.h"

#include "ui_TSSElementInspector.h"

TSSElementInspector::TSSElementInspector(QWidget* parent)
    : KindInspectorForm(titledInspectorTables(QStringLiteral("tss"), ElementFamily::TSS,
                                              QStringLiteral("Паспорт точки снегомерной съемки")),
                        parent)
{
}
