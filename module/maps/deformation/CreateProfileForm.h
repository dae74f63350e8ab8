#pragma once

#include "core/FormReadRefusal.h"
#include "projects/ProfileLine.h"
#include "mcgel/NcGePoint.h"

#include <QDialog>

#include <memory>

class DeformationProfileClass;
class NcDbPolyline;
class QStandardItemModel;
class StoredProfileRecord;
class TermalProfileClass;

namespace Ui {
class CreateProfileFormClass;
}

// "Создание профиля": a deformation profile (DM marks) or a temperature
// profile (TS wells) of the current position along a picked polyline.
class CreateProfileForm : public QDialog
{
    Q_OBJECT

public:
    explicit CreateProfileForm(QWidget* parent = nullptr);
    ~CreateProfileForm() override;

    // 0 deformation profile, 1 temperature profile.
    void setKind(int kind);
    bool setProfileLine(const NcDbPolyline* picked);
    void setInsertionPoint(const NcGePoint3d& point);

    void collectMarks();
    void collectWells();
    void proposeName();
    void updateLineInfo();
    // False (and the dialog stays open, with a warning) when the profile could not be stored.
    bool save();

    Ui::CreateProfileFormClass* ui() const { return m_ui; }
    QStandardItemModel* model() const { return m_model; }
    DeformationProfileClass* deformationProfile() const { return m_deformation.get(); }
    TermalProfileClass* termalProfile() const { return m_termal.get(); }
    int kind() const { return m_kind; }

private:
    void recollect();
    void fillTable();
    // The profile of the chosen kind, null before there is one.
    StoredProfileRecord* chosenProfile() const;
    QString candidateStatement(const char* table) const;

    Ui::CreateProfileFormClass* m_ui;
    std::unique_ptr<DeformationProfileClass> m_deformation;
    std::unique_ptr<TermalProfileClass> m_termal;
    int m_positionId = -1;
    int m_kind = 2;
    ProfileLine m_line;
    QStandardItemModel* m_model = nullptr;
    double m_corridor = 0.000001;
    bool m_wholeDatabase = true;
    NcGePoint3d m_insertionPoint{0, 0, 0};
    // Whether the elements along the line were read: refused, no profile is saved.
    FormRowsRead m_candidatesRead{QStringLiteral("Элементы вдоль линии")};
};
