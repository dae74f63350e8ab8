#include "maps/temperature/TemperatureProfileListWidget.h"

#include "projects/Position.h"
#include "projects/TermalProfile.h"

#include <QMessageBox>
#include <QTimer>

TermalProfileClass* termalProfileFromVariant(const QVariant& value)
{
    return pointerFromVariant<TermalProfileClass>(value);
}

TemperatureProfileListWidget::TemperatureProfileListWidget(QWidget* parent)
    : StoredProfileListWidget(QStringLiteral("TemperatureProfileListWidgetClass"), QSize(555, 210),
                              QStringLiteral("TemperatureProfileListWidget"), parent)
{
    start();
}

QVector<StoredProfileListWidget::ProfileRow> TemperatureProfileListWidget::profileRows(const Position& position) const
{
    return rowsOf(position.termalProfiles);
}

StoredProfileRecord* TemperatureProfileListWidget::profileIn(const QVariant& pointer) const
{
    return termalProfileFromVariant(pointer);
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
