#pragma once

#include <QComboBox>

// A combo box drawn as a push button that carries its whole current text,
// word-wrapped over several lines, with a drop-down arrow: for long norm texts.
class WrappingComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit WrappingComboBox(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
