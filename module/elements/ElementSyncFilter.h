#pragma once

#include "elements/ElementKinds.h"

#include <QDialog>
#include <memory>

namespace Ui { class ElementSyncFilterClass; }
class FilterDialogMenu;

// Chooses the element families that the database-to-drawing synchronisation
// draws. After an accepted exec() mask() holds their flags.
class ElementSyncFilter : public QDialog
{
    Q_OBJECT
public:
    explicit ElementSyncFilter(QWidget* parent = nullptr);
    ~ElementSyncFilter() override;

    ElementSyncFlags mask() const { return m_mask; }
    FilterDialogMenu* menu() const { return m_menu; }

private:
    void apply();

    std::unique_ptr<Ui::ElementSyncFilterClass> ui;
    ElementSyncFlags m_mask = 0;
    FilterDialogMenu* m_menu;
};
