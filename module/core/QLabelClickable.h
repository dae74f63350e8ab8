#pragma once

#include <QLabel>

// A label that reports presses and double clicks (picture fields open the image
// uploader on a double click).
class QLabelClickable : public QLabel
{
    Q_OBJECT
public:
    explicit QLabelClickable(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

signals:
    void clicked();
    void doubleClicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};
