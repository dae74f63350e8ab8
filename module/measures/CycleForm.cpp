#include "measures/CycleForm.h"

#include "core/CalendarStyle.h"
#include "measures/CatalogDialogs.h"
#include "measures/CatalogStorage.h"
#include "ui_CycleForm.h"

#include <QLabel>

CycleForm::CycleForm(QWidget* parent)
    : QDialog(parent), ui(new Ui::CycleFormClass)
{
    m_statusCaptions = {{0, QStringLiteral("План")}, {1, QStringLiteral("Активный")}, {2, QStringLiteral("Завершен")}};
    ui->setupUi(this);
    const QDate today = QDate::currentDate();
    ui->DateBegin->setDate(today);
    ui->DateEnd->setDate(today.addMonths(1));
    setWindowTitle(QStringLiteral("Цикл измерений"));
    for (auto it = m_statusCaptions.cbegin(); it != m_statusCaptions.cend(); ++it)
        ui->CycleStatus->addItem(it.value(), it.key());
    ui->CycleStatus->setCurrentIndex(0);
    styleCalendarPopup(ui->DateBegin);
    styleCalendarPopup(ui->DateEnd);
    connect(ui->CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->SaveBtn, &QPushButton::clicked, this, &CycleForm::SaveBtn_clicked);
}

CycleForm::~CycleForm()
{
    delete ui;
}

bool CycleForm::loadCycle(int cycleId)
{
    CycleRow row;
    if (!readCycleRow(cycleId, &row)) {
        // Nothing to edit: say so rather than let Save create another cycle.
        ui->SaveBtn->setEnabled(false);
        auto* message = new QLabel(recordNotLoadedText(), this);
        message->setObjectName(QStringLiteral("LoadError"));
        ui->gridLayout->addWidget(message, 1, 0);
        return false;
    }
    m_cycleId = row.id;
    m_editing = true;
    // A number written by other means outside 0–99 is shown and kept as it is.
    ui->CycleNumber->setRange(qMin(0, row.number), qMax(99, row.number));
    ui->CycleNumber->setValue(row.number);
    ui->DateBegin->setDate(row.start);
    ui->DateEnd->setDate(row.end);
    ui->Description->setPlainText(row.description);

    int status = 0;
    if (readCycleStatus(m_cycleId, &status)) {
        int index = ui->CycleStatus->findData(status, Qt::UserRole, Qt::MatchExactly);
        if (index < 0) {
            // A status written by other means is shown as its number and kept
            // unless the user picks another one.
            ui->CycleStatus->addItem(QString::number(status), status);
            index = ui->CycleStatus->count() - 1;
        }
        ui->CycleStatus->show();
        ui->StatusLabel->show();
        ui->CycleStatus->setCurrentIndex(index);
        m_withStatus = true;
    } else {
        m_withStatus = false;
        ui->StatusLabel->hide();
        ui->CycleStatus->hide();
    }
    return true;
}

void CycleForm::SaveBtn_clicked()
{
    CycleRow row;
    row.id = m_editing ? m_cycleId : -1;
    row.number = ui->CycleNumber->value();
    row.start = ui->DateBegin->date();
    row.end = ui->DateEnd->date();
    row.description = ui->Description->toPlainText();
    QString error;
    if (!writeCycleRow(&row, m_editing, &error)) {
        reportWriteFailure(error);
        return;
    }
    m_cycleId = row.id;
    if (m_withStatus && !writeCycleStatus(row.id, ui->CycleStatus->currentData().toInt(), &error)) {
        reportWriteFailure(error);
        return;
    }
    accept();
}
