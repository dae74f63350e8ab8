/*
 * Configures the inspector page with the ggs tables, the GGS element family and the title of its
 * passport.
 */
#include "kinds/ggs/GGSElementInspector.h"

#include "ui_GGSElementInspector.h"

GGSElementInspector::GGSElementInspector(QWidget* parent)
    : KindInspectorForm(titledInspectorTables(QStringLiteral("ggs"), ElementFamily::GGS,
                                              QStringLiteral("Паспорт гидрогеологической скважины")),
                        parent)
{
}
