#pragma once

#include <QDialog>
#include <memory>

namespace Ui { class GeometryDrawFilterFormClass; }
class FilterDialogMenu;

// Chooses which stored geometry of positions is drawn: thermometric profiles,
// deformation profiles and position contours. Read the flags after an
// accepted exec().
class GeometryDrawFilterForm : public QDialog
{
    Q_OBJECT
public:
    explicit GeometryDrawFilterForm(QWidget* parent = nullptr);
    ~GeometryDrawFilterForm() override;

    bool drawTermalProfiles() const { return m_termal; }
    bool drawDeformationProfiles() const { return m_deform; }
    bool drawContours() const { return m_contours; }
    FilterDialogMenu* menu() const { return m_menu; }

private:
    void apply();

    std::unique_ptr<Ui::GeometryDrawFilterFormClass> ui;
    bool m_termal = false;
    bool m_deform = false;
    bool m_contours = false;
    FilterDialogMenu* m_menu;
};
