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
    bool holdsProfile(const QVariant& pointer) const override;
    QString profileName(const QVariant& pointer) const override;
    bool renameProfile(const QVariant& pointer, const QString& name, QString* error) override;
    void removeProfile(const QVariant& pointer) override;
    void drawProfile(const QVariant& pointer, const QString& layer) override;
    void renameFailed(QStandardItem* item, const QVariant& pointer, const QString& oldName,
                      const QString& error) override;
};

// The temperature profile an item's data holds ("TermalProfileClass*"), null when it holds none.
TermalProfileClass* termalProfileFromVariant(const QVariant& value);
