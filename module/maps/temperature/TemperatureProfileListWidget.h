#pragma once

#include "maps/StoredProfileListWidget.h"

class TermalProfileClass;

// The temperature profiles stored for one position: rename, delete and draw the
// line through the wells. The position passport hosts it.
class TemperatureProfileListWidget : public StoredProfileListWidget
{
    Q_OBJECT

public:
    explicit TemperatureProfileListWidget(QWidget* parent = nullptr);

public slots:
    void deleteProfile() { deleteCurrentProfile(); }
    void showProfile() { drawCurrentProfile(); }

protected:
    QVector<ProfileRow> profileRows(const Position& position) const override;
    StoredProfileRecord* profileIn(const QVariant& pointer) const override;
    void renameFailed(QStandardItem* item, const QVariant& pointer, const QString& oldName,
                      const QString& error) override;
};

// The temperature profile an item's data holds ("TermalProfileClass*"), null when it holds none.
TermalProfileClass* termalProfileFromVariant(const QVariant& value);
