#include "measures/CycleForm.h"

#include "core/DateTypedWhole.h"
#include "core/FormReadRefusal.h"
#include "core/ProjectContext.h"
#include "core/Sql.h"
#include "elements/SqlTransaction.h"
#include "measures/CatalogStorage.h"
#include "ui_CycleForm.h"

#include <QLabel>

namespace {

// The number field's value while no number is offered nor typed: shown blank.
constexpr int kNoNumber = -1;

} // namespace

CycleForm::CycleForm(QWidget* parent)
    : CatalogEntryDialog(parent), ui(new Ui::CycleFormClass)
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
    setUpDateEditor(ui->DateBegin);
    setUpDateEditor(ui->DateEnd);
    connectButtons(ui->SaveBtn, ui->CancelBtn);
}

CycleForm::~CycleForm()
{
    delete ui;
}

bool CycleForm::loadCycle(int cycleId)
{
    CycleRow row;
    const RowsRead<bool> found = readCycleRow(cycleId, &row);
    if (!found || !*found) {
        // Nothing to edit: say so rather than let Save create another cycle.
        ui->gridLayout->addWidget(refuseEditing(ui->SaveBtn, found.why()), 1, 0);
        return false;
    }
    startEditing(row.id);
    // A number written by other means outside 0–99 is shown and kept as it is.
    ui->CycleNumber->setRange(qMin(0, row.number), qMax(99, row.number));
    ui->CycleNumber->setValue(row.number);
    ui->DateBegin->setDate(row.start);
    ui->DateEnd->setDate(row.end);
    ui->Description->setPlainText(row.description);

    const RowsRead<std::optional<int>> stored = readCycleStatus(m_id);
    if (!stored) {
        // A status not read is no cycle without one: nothing to edit.
        ui->gridLayout->addWidget(refuseEditing(ui->SaveBtn, stored.why()), 1, 0);
        return false;
    }
    if (stored->has_value()) {
        const int status = **stored;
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
    QStringList columns{QStringLiteral("number"), QStringLiteral("date_start"), QStringLiteral("date_end"),
                        QStringLiteral("description")};
    if (m_withStatus)
        columns << QStringLiteral("cycle_status");
    m_loaded.remember(this, columns, [this] { return fieldValues(); });
    return true;
}

QStringList CycleForm::fieldValues() const
{
    PGconn* conn = projectContext().connection();
    auto date = [conn](const QDate& d) { return sql::literal(conn, d.toString(QStringLiteral("yyyy-MM-dd"))) + QStringLiteral("::date"); };
    QStringList values{QString::number(ui->CycleNumber->value()), date(ui->DateBegin->date()),
                       date(ui->DateEnd->date()), sql::literal(conn, ui->Description->toPlainText())};
    if (m_withStatus)
        values << QString::number(ui->CycleStatus->currentData().toInt());
    return values;
}

void CycleForm::showEvent(QShowEvent* event)
{
    // A new cycle is offered the next free number and dates from the day after
    // the last cycle, asked for once; an edited cycle shows its own and the
    // database is not asked.
    if (!m_editing && !m_numberOffered) {
        m_numberOffered = true;
        const RowsRead<int> number = readNextFreeCycleNumber();
        const RowsRead<QDate> next = number ? readDayAfterLastCycle() : RowsRead<QDate>(QDate());
        if (number && next) {
            ui->CycleNumber->setValue(*number);
            if (next->isValid()) {
                ui->DateBegin->setDate(*next);
                ui->DateEnd->setDate(next->addMonths(1));
            }
        } else {
            // Nothing offered passes for the first cycle: the number is left
            // blank for the user to type, and the dates are the user's too.
            ui->CycleNumber->setRange(kNoNumber, ui->CycleNumber->maximum());
            ui->CycleNumber->setSpecialValueText(QStringLiteral(" "));
            ui->CycleNumber->setValue(kNoNumber);
            CatalogEntryDialog::showEvent(event);
            sayFormReadRefused(this, QStringLiteral("Номер и даты нового цикла"), number ? next.why() : number.why());
            return;
        }
    }
    CatalogEntryDialog::showEvent(event);
}

QString CycleForm::inputFault() const
{
    if (ui->CycleNumber->value() == kNoNumber)
        return QStringLiteral("Номер цикла не задан. Укажите номер цикла.");
    const QDate start = ui->DateBegin->date();
    const QDate end = ui->DateEnd->date();
    if (end < start)
        return QStringLiteral("Дата окончания цикла %1 раньше даты его начала %2. Исправьте даты.")
            .arg(end.toString(QStringLiteral("dd.MM.yyyy")), start.toString(QStringLiteral("dd.MM.yyyy")));
    return QString();
}

bool CycleForm::write(QString* error)
{
    if (m_editing) {
        // One statement: the fields the user changed, the status with them.
        const QString statement = LoadedRow::updateSql(QStringLiteral("cycles"), m_loaded.changes(fieldValues()),
                                                       QStringLiteral("cycle_id = ") + QString::number(m_id));
        if (statement.isEmpty())
            return true;
        const sql::Result r = sql::exec(projectContext().connection(), statement);
        if (!r.ok())
            *error = catalogWriteRefusal(r);
        return r.ok();
    }
    CycleRow row;
    row.id = m_editing ? m_id : -1;
    row.number = ui->CycleNumber->value();
    row.start = ui->DateBegin->date();
    row.end = ui->DateEnd->date();
    row.description = ui->Description->toPlainText();
    // The row and its status land together: a status that fails leaves no new
    // cycle behind, so saving again does not make a second one.
    PGconn* conn = projectContext().connection();
    SqlTransaction transaction(conn);
    if (!transaction.isOpen()) {
        *error = QString::fromUtf8(PQerrorMessage(conn));
        return false;
    }
    if (!writeCycleRow(&row, m_editing, error))
        return false;
    if (m_withStatus && !writeCycleStatus(row.id, ui->CycleStatus->currentData().toInt(), error))
        return false;
    if (!transaction.commit()) {
        *error = QString::fromUtf8(PQerrorMessage(conn));
        return false;
    }
    m_id = row.id;
    return true;
}
