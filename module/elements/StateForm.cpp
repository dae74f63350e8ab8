/*
 * Edits one row of states through three widgets: id, note and colour button. The button's text
 * carries the colour index and its background shows the colour; OK reads the text, not
 * m_colorIndex, so the two have to change together. Call newState or loadState before showing the
 * form, since the constructor fills in none of the texts and leaves the id disabled.
 */
#include "elements/StateForm.h"

#include "ui_StateForm.h"

#include "core/HostOutput.h"
#include "core/ProjectContext.h"
#include "core/Sql.h"
#include "nrxdbgate/NcCmColor.h"
#include "nrxhostgate/colordialogs.h"

#include <QRegularExpressionValidator>

StateForm::StateForm(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::StateFormClass>())
{
    ui->setupUi(this);
    // Limits what is typed; setText in loadState goes past the validator, so a stored id with
    // other characters still appears.
    ui->StateID->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9A-Za-z]+")), ui->StateID));
    ui->StateID->setEnabled(false);
    m_stateId = QStringLiteral("stateid");
    m_colorIndex = 7;
    showColor(m_colorIndex);
    connect(ui->CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->OkBtn, &QPushButton::clicked, this, &StateForm::OkBtn_clicked);
    connect(ui->ColorIndex, &QPushButton::clicked, this, &StateForm::ColorIndex_clicked);
}

StateForm::~StateForm() = default;

void StateForm::showColor(int index)
{
    // The colour is unpacked as 0xRRGGBB: 0xFF8000 splits into 255, 128 and 0.
    const std::uint32_t rgb = NcCmColor::lookUpRGB(index);
    ui->ColorIndex->setStyleSheet(QStringLiteral("background-color: rgb(%1, %2, %3); border: 0px;")
                                      .arg((rgb >> 16) & 0xFF)
                                      .arg((rgb >> 8) & 0xFF)
                                      .arg(rgb & 0xFF));
}

void StateForm::newState()
{
    m_stateId = QStringLiteral("stateid");
    m_colorIndex = 7;
    ui->StateID->setText(m_stateId);
    ui->StateID->setEnabled(true);
    ui->Note->setText(QStringLiteral("Описание"));
    ui->ColorIndex->setText(QString::number(m_colorIndex));
    showColor(m_colorIndex);
}

RowsRead<ReadDone> StateForm::loadState(const QString& stateId)
{
    QString id = QStringLiteral("stateid"), note = QStringLiteral("Описание");
    int color = 7;
    PGconn* conn = projectContext().connection();
    const sql::Result r = sql::execParams(
        conn, QStringLiteral("SELECT state_id, note, colorindex FROM states WHERE state_id=$1"), {stateId});
    // Left before any field is touched, so a failed read keeps what the form showed.
    if (!r.tuplesOk())
        return RowsRead<ReadDone>::refusedBy(conn, r);
    if (r.rows() == 1) {
        id = r.text(0, 0);
        note = r.text(0, 1);
        color = r.toInt(0, 2, 0);
    }
    m_stateId = id;
    m_colorIndex = color;
    ui->StateID->setText(id);
    ui->Note->setText(note);
    ui->ColorIndex->setText(QString::number(color));
    showColor(color);
    ui->StateID->setEnabled(false);
    return ReadDone();
}

void StateForm::ColorIndex_clicked()
{
    // The dialog starts from the index on the button; when it returns false, the text, background
    // and m_colorIndex all stay as they were.
    int index = ui->ColorIndex->text().toInt();
    if (!ncedSetColorDialog(index, false, 0))
        return;
    m_colorIndex = index;
    ui->ColorIndex->setText(QString::number(index));
    showColor(index);
}

void StateForm::OkBtn_clicked()
{
    const QString id = ui->StateID->text();
    const QString note = ui->Note->text();
    const int color = ui->ColorIndex->text().toInt();
    // Both statements take the same three parameters in this order; the update uses $1 only to
    // find its row.
    const QVector<QVariant> params = {id, note, QString::number(color)};
    const sql::Result r =
        ui->StateID->isEnabled()
            ? sql::execParams(projectContext().connection(),
                              QStringLiteral("insert into states (state_id,note,colorindex) values ($1,$2,$3)"), params)
            : sql::execParams(projectContext().connection(),
                              QStringLiteral("update states set (note,colorindex)=($2,$3) where state_id=$1 "), params);
    if (!r.commandOk())
        hostPrint(QStringLiteral("Ошибка записи в базу данных:\n%1").arg(r.error()));
    accept();
}
