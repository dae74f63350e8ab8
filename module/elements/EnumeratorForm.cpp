#include "elements/EnumeratorForm.h"

#include "hostqt/qwinwidget.h"
#include "nrxhostgate/mainwnd.h"
#include "ui_EnumeratorForm.h"

namespace {

int counterFromText(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? value : 0;
}

} // namespace

EnumeratorForm::EnumeratorForm(QWidget* parent)
    : QDialog(parent), ui(new Ui::EnumeratorFormClass)
{
    ui->setupUi(this);
    connect(ui->ok_btn, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->cancel_btn, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->constpart, &QLineEdit::textChanged, this, &EnumeratorForm::example_update);
    connect(ui->counter, &QLineEdit::textChanged, this, &EnumeratorForm::example_update);
    connect(ui->trailing, &QSpinBox::textChanged, this, &EnumeratorForm::example_update);
}

EnumeratorForm::~EnumeratorForm() = default;

void EnumeratorForm::setEnumerator(const EnumeratorSettings& e)
{
    ui->example->setText(formatElementName(e));
    ui->constpart->setText(e.prefix);
    ui->counter->setText(QString::number(e.counter));
    ui->trailing->setValue(e.trailing);
}

EnumeratorSettings EnumeratorForm::enumerator() const
{
    return EnumeratorSettings(ui->constpart->text(), counterFromText(ui->counter->text()), ui->trailing->value());
}

void EnumeratorForm::example_update()
{
    ui->example->setText(formatElementName(enumerator()));
}

bool editEnumerator(EnumeratorSettings& e)
{
    QWinWidget wrapper(ndsw_ncadMainWnd());
    wrapper.showCentered();
    EnumeratorForm form(&wrapper);
    form.setEnumerator(e);
    if (form.exec() != QDialog::Accepted)
        return false;
    e = form.enumerator();
    return true;
}
