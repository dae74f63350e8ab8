/*
 * Fills a combo with the devices and gives out the serial of the chosen one. reload keeps the
 * combo and m_devices in step: each combo entry carries the device id, and selectedSerial uses
 * that id to find the texts in the map. The constructor stores the result of the first read in
 * m_read, while later reloads report theirs to the caller.
 */
#include "measures/DeviceSelectorWidget.h"

#include "core/ProjectContext.h"
#include "core/RefusedRead.h"
#include "core/Sql.h"
#include "measures/CatalogDialogs.h"
#include "measures/DevicesListForm.h"
#include "ui_DeviceSelectorWidget.h"

DeviceSelectorWidget::DeviceSelectorWidget(QWidget* parent)
    : QWidget(parent), ui(new Ui::DeviceSelectorWidgetClass)
{
    ui->setupUi(this);
    m_read = reload();
    connect(ui->DeviceFormBTN, &QToolButton::clicked, this, &DeviceSelectorWidget::showDevicesList);
}

DeviceSelectorWidget::~DeviceSelectorWidget()
{
    delete ui;
}

RowsRead<ReadDone> DeviceSelectorWidget::reload()
{
    PGconn* conn = projectContext().connection();
    const sql::Result r = sql::exec(conn, QStringLiteral("select device_id, name, serial, description from devices"));
    if (!r.tuplesOk())
        return RowsRead<ReadDone>::refusedBy(conn, r);
    ui->DeviceList->clear();
    m_devices.clear();
    for (int i = 0; i < r.rows(); ++i) {
        QStringList values;
        // Column 0 is the id, so the stored texts start at the name: index 0 name, 1 serial, 2
        // description. selectedSerial relies on this order.
        for (int c = 1; c < r.columns(); ++c)
            values << r.text(i, c);
        const int id = r.toInt(i, 0);
        m_devices.insert(id, values);
        ui->DeviceList->addItem(values.join(QLatin1Char(' ')), id);
    }
    // A refill drops the earlier selection and goes back to the first entry.
    ui->DeviceList->setCurrentIndex(ui->DeviceList->count() > 0 ? 0 : -1);
    return ReadDone();
}

QString DeviceSelectorWidget::selectedSerial() const
{
    if (ui->DeviceList->currentIndex() < 0)
        return QString();
    return m_devices.value(ui->DeviceList->currentData().toInt()).value(1);
}

void DeviceSelectorWidget::showDevicesList()
{
    if (!runCatalogListDialog(this, QStringLiteral("Оборудование"), new DevicesListForm))
        return;
    const RowsRead<ReadDone> read = reload();
    if (!read)
        showRefusedRead(this, QStringLiteral("Список оборудования не прочитан заново из базы данных: %1. Показан "
                                             "список, прочитанный прежде.")
                                  .arg(read.why()));
}
