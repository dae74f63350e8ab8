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
    // The values the widgets hold: a counter text that is not a decimal integer
    // reads as 0.
    EnumeratorSettings enumerator() const;

public slots:
    void example_update();

private:
    std::unique_ptr<Ui::EnumeratorFormClass> ui;
};

// Runs the dialog modally on an enumerator; on OK the enumerator takes the
// dialog's values, on cancel it stays as it was. Returns whether it was accepted.
bool editEnumerator(EnumeratorSettings& e);
