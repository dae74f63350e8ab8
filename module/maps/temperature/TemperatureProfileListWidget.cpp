#include "maps/temperature/TemperatureProfileListWidget.h"

#include "maps/deformation/TermalProfile.h"
#include "projects/Position.h"

#include <QMessageBox>
#include <QTimer>

TermalProfileClass* termalProfileFromVariant(const QVariant& value)
{
    const int type = qMetaTypeId<TermalProfileClass*>();
    if (!value.isValid())
        return nullptr;
    if (value.userType() == type)
        return value.value<TermalProfileClass*>();
    QVariant copy = value;
    return copy.convert(type) ? copy.value<TermalProfileClass*>() : nullptr;
}

TemperatureProfileListWidget::TemperatureProfileListWidget(QWidget* parent)
    : StoredProfileListWidget(QStringLiteral("TemperatureProfileListWidgetClass"), QSize(555, 210),
                              QStringLiteral("TemperatureProfileListWidget"), parent)
{
    start();
}

QVector<StoredProfileListWidget::ProfileRow> TemperatureProfileListWidget::profileRows(const Position& position) const
{
    QVector<ProfileRow> rows;
    for (TermalProfileClass* profile : position.termalProfiles) {
        ProfileRow row;
        row.name = profile->name;
        row.id = profile->profile_id;
        row.pointer = QVariant::fromValue(profile);
        for (const TermalProfilePoint& p : profile->points)
            row.elements << p.name;
        rows << row;
    }
    return rows;
}

bool TemperatureProfileListWidget::holdsProfile(const QVariant& pointer) const
{
    return termalProfileFromVariant(pointer) != nullptr;
}

QString TemperatureProfileListWidget::profileName(const QVariant& pointer) const
{
    return termalProfileFromVariant(pointer)->name;
}

bool TemperatureProfileListWidget::renameProfile(const QVariant& pointer, const QString& name, QString* error)
{
    TermalProfileClass* profile = termalProfileFromVariant(pointer);
    profile->name = name;
    const bool saved = profile->existsInPosition() ? profile->update() : profile->insert();
    if (!saved)
        *error = profile->lastError();
    return saved;
}

void TemperatureProfileListWidget::removeProfile(const QVariant& pointer)
{
    termalProfileFromVariant(pointer)->remove();
}

void TemperatureProfileListWidget::drawProfile(const QVariant& pointer, const QString& layer)
{
    termalProfileFromVariant(pointer)->drawPolyline(layer);
}

void TemperatureProfileListWidget::renameFailed(QStandardItem*, const QVariant&, const QString&, const QString& error)
{
    QMessageBox::warning(this, QStringLiteral("Внимание"),
                         QStringLiteral("Профиль не записан в базу данных:\n%1").arg(error));
    // The table shows again what the database holds. The model is still delivering
    // the edit that failed, so it is refilled once that delivery has returned.
    QTimer::singleShot(0, this, [this] {
        setPosition(positionId());
        adjustColumns();
    });
}
