/*
 * Points the inherited layer editor at its database table, igs_geology_layers, through the
 * tableName override.
 */
#include "kinds/geology/IGSLayerEditorDialog.h"

IGSLayerEditorDialog::IGSLayerEditorDialog(QWidget* parent) : BaseLayerEditorDialog(parent) {}

IGSLayerEditorDialog::~IGSLayerEditorDialog() = default;

QString IGSLayerEditorDialog::tableName() const
{
    return QStringLiteral("igs_geology_layers");
}
