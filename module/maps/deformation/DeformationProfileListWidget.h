#pragma once

#include "maps/StoredProfileListWidget.h"

#include <QList>
#include <QSet>
#include <QVariant>

class DeformationProfileClass;

// The deformation profiles stored for one position; with the check column on,
// a multiple choice of profiles.
class DeformationProfileListWidget : public StoredProfileListWidget
{
    Q_OBJECT

public:
    explicit DeformationProfileListWidget(QWidget* parent = nullptr);

    void adjustColumns() override;
    // The checked profiles in row order; empty without the check column.
    QList<DeformationProfileClass*> checkedProfiles() const;

    bool showCheckColumn = false;

protected:
    QVector<ProfileRow> profileRows(const Position& position) const override;
    StoredProfileRecord* profileIn(const QVariant& pointer) const override;
    void renameFailed(QStandardItem* item, const QVariant& pointer, const QString& oldName,
                      const QString& error) override;
    QStringList headerLabels() const override;
    QList<QStandardItem*> makeRow(const ProfileRow& profile) const override;

private:
    // Profiles the user unticked: a reload keeps them unticked until ticked again.
    QSet<int> m_untickedByUser;
};

// The profile pointer an item's data holds, null when it holds none.
DeformationProfileClass* profileFromVariant(const QVariant& value);
