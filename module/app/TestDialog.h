#pragma once

#include <QWidget>

class QTableWidget;
class QPushButton;

// The demonstration widget of the "UI pal set" palette: a small table and a
// button that opens a modal dialog and then greets twice.
class testdialog : public QWidget
{
    Q_OBJECT
public:
    explicit testdialog(QWidget* parent = nullptr);

    QPushButton* okButton() const { return m_button; }

public slots:
    void OkButtonClick();

private:
    QTableWidget* m_table;
    QPushButton* m_button;
};
