/*
 * Builds a modal dialog around a device selector and shows it only if the selector could read its
 * list. The dialog owns its widgets, so both ways out take what they need from the selector before
 * deleting it.
 */
#include "kinds/dm/PredictionExportDevice.h"

#include "measures/DeviceSelectorWidget.h"

#include <QDialog>
#include <QGridLayout>
#include <QPushButton>

RowsRead<QString> askPredictionExportSerial(QWidget* parent)
{
    QString serial = QStringLiteral("00000");
    auto* dialog = new QDialog(parent);
    dialog->setWindowTitle(QStringLiteral("Укажите оборудование"));
    auto* layout = new QGridLayout(dialog);
    auto* selector = new DeviceSelectorWidget(dialog);
    layout->addWidget(selector, 0, 0, 1, 4);
    const RowsRead<ReadDone>& devices = selector->listRead();
    if (!devices) {
        // Held in a local because the delete below destroys the selector along with its parent
        // dialog.
        const ServerRefusal refusal = devices.refusal();
        delete dialog;
        return refusal;
    }
    auto* ok = new QPushButton(QStringLiteral("OK"), dialog);
    auto* cancel = new QPushButton(QStringLiteral("Отмена"), dialog);
    layout->addWidget(ok, 1, 2);
    layout->addWidget(cancel, 1, 3);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    if (dialog->exec() == QDialog::Accepted)
        serial = selector->selectedSerial();
    delete dialog;
    return serial;
}
