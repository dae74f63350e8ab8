#include "measures/DevicesListForm.h"

#include "core/HostOutput.h"
#include "core/ProjectContext.h"
#include "core/Sql.h"
#include "hostqt/qwinwidget.h"
#include "measures/CatalogDialogs.h"
#include "measures/DeviceForm.h"
#include "measures/DevicesImportForm.h"
#include "nrxhostgate/mainwnd.h"
#include "palettes/ProjectExplorer.h"
#include "ui_DevicesListForm.h"

#include <QMenu>

DevicesListForm::DevicesListForm(QWidget* parent)
    : QWidget(parent), ui(new Ui::DevicesListFormClass)
{
    ui->setupUi(this);
    m_icons = loadListFormIcons();
    applyListFormIcons(m_icons, ui->CreateBTN, ui->EditBTN, ui->DeleteBTN);
    ui->Devices->setContextMenuPolicy(Qt::CustomContextMenu);
    reload();
    connect(ui->CreateBTN, &QToolButton::clicked, this, &DevicesListForm::CreateBtn_clicked);
    connect(ui->EditBTN, &QToolButton::clicked, this, &DevicesListForm::EditBtn_clicked);
    connect(ui->DeleteBTN, &QToolButton::clicked, this, &DevicesListForm::DeleteBtn_clicked);
    connect(ui->ImportBtn, &QPushButton::clicked, this, &DevicesListForm::ImportDev_clicked);
    connect(ui->Devices, &QWidget::customContextMenuRequested, this, &DevicesListForm::prepare_context);
}

DevicesListForm::~DevicesListForm()
{
    delete ui;
}

void DevicesListForm::reload()
{
    if (!projectContext().checkConnection()) {
        hostPrint(QStringLiteral("\nНе установлено соединение с базой данных\n"));
        return;
    }
    const QVariant current = ui->Devices->currentItem() ? ui->Devices->currentItem()->data(Qt::UserRole) : QVariant();
    ui->Devices->clear();
    const sql::Result r = sql::exec(projectContext().connection(),
        QStringLiteral("select device_id, name, serial, description from devices order by device_id"));
    if (!r.tuplesOk())
        return;
    for (int i = 0; i < r.rows(); ++i) {
        auto* item = new QListWidgetItem(QStringList{r.text(i, 1), r.text(i, 2), r.text(i, 3)}.join(QStringLiteral(" - ")),
                                         ui->Devices);
        item->setData(Qt::UserRole, r.toInt(i, 0));
    }
    restoreCurrentEntry(ui->Devices, current);
}

void DevicesListForm::prepare_context(const QPoint& position)
{
    QMenu menu(this);
    connect(menu.addAction(m_icons.create, QStringLiteral("Создать")), &QAction::triggered, this,
            &DevicesListForm::CreateBtn_clicked);
    connect(menu.addAction(m_icons.edit, QStringLiteral("Редактировать")), &QAction::triggered, this,
            &DevicesListForm::EditBtn_clicked);
    menu.addSeparator();
    connect(menu.addAction(m_icons.remove, QStringLiteral("Удалить")), &QAction::triggered, this,
            &DevicesListForm::DeleteBtn_clicked);
    menu.exec(ui->Devices->mapToGlobal(position));
}

void DevicesListForm::CreateBtn_clicked()
{
    QWinWidget wrapper(ndsw_ncadMainWnd());
    wrapper.showCentered();
    DeviceForm form(&wrapper);
    if (form.exec() != QDialog::Accepted)
        return;
    reload();
    refreshDevicesPage();
}

void DevicesListForm::EditBtn_clicked()
{
    const QListWidgetItem* item = ui->Devices->currentItem();
    if (!item)
        return;
    QWinWidget wrapper(ndsw_ncadMainWnd());
    wrapper.showCentered();
    DeviceForm form(&wrapper);
    form.loadDevice(item->data(Qt::UserRole).toInt());
    if (form.exec() != QDialog::Accepted)
        return;
    reload();
    refreshDevicesPage();
}

void DevicesListForm::DeleteBtn_clicked()
{
    const QListWidgetItem* item = ui->Devices->currentItem();
    if (!item)
        return;
    if (!deleteCatalogEntry(this, QStringLiteral("devices"), QStringLiteral("device_id"), item->data(Qt::UserRole).toInt(),
                            QStringLiteral("Устройстро содержит измерения. Удаление невозможно!"),
                            QStringLiteral("Удалить устройство %1 ?").arg(item->text())))
        return;
    reload();
    refreshDevicesPage();
}

void DevicesListForm::ImportDev_clicked()
{
    QWinWidget wrapper(ndsw_ncadMainWnd());
    wrapper.showCentered();
    DevicesImportForm form(&wrapper);
    if (form.exec() != QDialog::Accepted)
        return;
    reload();
    refreshDevicesPage();
}
