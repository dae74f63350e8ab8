#pragma once

#include "kinds/geology/BaseLayerEditorDialog.h"

// The layer editor of a geology well (igs_geology_layers).
class IGSLayerEditorDialog : public BaseLayerEditorDialog
{
    Q_OBJECT
public:
    explicit IGSLayerEditorDialog(QWidget* parent = nullptr);
    ~IGSLayerEditorDialog() override;
    QString tableName() const override;
};
