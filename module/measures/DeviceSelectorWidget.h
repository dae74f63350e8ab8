#pragma once

#include "core/RowsRead.h"

#include <QMap>
#include <QStringList>
#include <QWidget>

namespace Ui {
class DeviceSelectorWidgetClass;
}

// A device pick list ("name serial description") with a button that opens
// the device list dialog "Оборудование".
class DeviceSelectorWidget : public QWidget
{
    Q_OBJECT
public:
    explicit DeviceSelectorWidget(QWidget* parent = nullptr);
    ~DeviceSelectorWidget() override;

    // Refills the combo and the map from the database; a refused read leaves
    // both as they were and says why.
    RowsRead<ReadDone> reload();
    // The read of the list when the widget was made: an empty list of a
    // refused read is none of the database's.
    const RowsRead<ReadDone>& listRead() const { return m_read; }
    // The serial of the selected device; empty when nothing is selected.
    QString selectedSerial() const;
    // The device list dialog; the combo is refilled only when it is accepted.
    void showDevicesList();

private:
    Ui::DeviceSelectorWidgetClass* ui;
    QMap<int, QStringList> m_devices;  // id -> name, serial, description
    RowsRead<ReadDone> m_read = ReadDone();
};
