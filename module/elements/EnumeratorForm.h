#pragma once

#include "elements/ElementEnumerator.h"

#include <QDialog>
#include <memory>

namespace Ui { class EnumeratorFormClass; }

// The numbering dialog: edits the prefix, counter and digit count of one
// enumerator and shows the name the next element would get.
class EnumeratorForm : public QDialog
{
    Q_OBJECT
public:
    explicit EnumeratorForm(QWidget* parent = nullptr);
    ~EnumeratorForm() override;

    // Fills the widgets from an enumerator (a digit count outside 0..99 shows
    // as the nearest bound).
    void setEnumerator(const EnumeratorSettings& e);
    // Whether the counter text is one whole number within the counter's range,
    // read as every typed number is ("1,0" is 1, "1e3" is 1000, "1.5" and
    // "abc" are none): while it is not, the example says so and the dialog
    // cannot be accepted.
    bool counterIsWhole() const;
    // The values the widgets hold (the counter 0 while it is no whole number).
    EnumeratorSettings enumerator() const;

public slots:
    void example_update();

private:
    std::unique_ptr<Ui::EnumeratorFormClass> ui;
};

// Runs the dialog modally on an enumerator; on OK the enumerator takes the
// dialog's values, on cancel it stays as it was. Returns whether it was accepted.
bool editEnumerator(EnumeratorSettings& e);
