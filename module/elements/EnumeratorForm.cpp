/*
 * Lets the user edit one enumerator on a copy held by the widgets. Each change of a field runs
 * example_update, which renews the sample name and allows OK only while the counter is a whole
 * number. editEnumerator fills the form, runs it and copies the values back after acceptance.
 */
#include "elements/EnumeratorForm.h"

#include "hostqt/qwinwidget.h"
#include "core/MeasureNumber.h"
#include "nrxhostgate/mainwnd.h"
#include "ui_EnumeratorForm.h"

#include <QPushButton>

#include <cmath>
#include <limits>
#include <optional>

namespace {

// The counter typed, read by the one reader of typed numbers: a whole number
// within the counter's range, else none.
std::optional<int> counterFromText(const QString& text)
{
    const measurenumber::Cell cell = measurenumber::readCell(text, measurenumber::Unit::Plain);
    // Checked before the conversion, because casting a double outside int's range is undefined.
    // 1.5 fails as its truncation is 1, and 3000000000 fails as it is above 2147483647.
    if (cell.kind != measurenumber::Cell::Number || cell.value != std::trunc(cell.value)
        || cell.value < double(std::numeric_limits<int>::min()) || cell.value > double(std::numeric_limits<int>::max()))
        return std::nullopt;
    return int(cell.value);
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
    // Set directly as well, since textChanged is not sent for a field whose text stays the same.
    ui->example->setText(formatElementName(e));
    ui->constpart->setText(e.prefix);
    ui->counter->setText(QString::number(e.counter));
    ui->trailing->setValue(e.trailing);
}

bool EnumeratorForm::counterIsWhole() const
{
    return counterFromText(ui->counter->text()).has_value();
}

EnumeratorSettings EnumeratorForm::enumerator() const
{
    return EnumeratorSettings(ui->constpart->text(), counterFromText(ui->counter->text()).value_or(0),
                              ui->trailing->value());
}

void EnumeratorForm::example_update()
{
    const bool whole = counterIsWhole();
    ui->example->setText(whole ? formatElementName(enumerator())
                               : QStringLiteral("Счетчик должен быть целым числом"));
    ui->ok_btn->setEnabled(whole);
}

bool editEnumerator(EnumeratorSettings& e)
{
    // Gives the dialog the host's main window as its owner. It has to be declared before the form,
    // so that the form is destroyed first and not deleted by its parent.
    QWinWidget wrapper(ndsw_ncadMainWnd());
    wrapper.showCentered();
    EnumeratorForm form(&wrapper);
    form.setEnumerator(e);
    if (form.exec() != QDialog::Accepted)
        return false;
    e = form.enumerator();
    return true;
}
