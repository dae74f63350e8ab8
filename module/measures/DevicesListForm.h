#pragma once

#include "measures/ListFormIcons.h"

#include <QWidget>

namespace Ui {
class DevicesListFormClass;
}

// The list of devices with create, edit, delete and the import of a device
// file. A page of the project explorer, and the content of the device list
// dialogs.
class DevicesListForm : public QWidget
{
    Q_OBJECT
public:
    explicit DevicesListForm(QWidget* parent = nullptr);
    ~DevicesListForm() override;

    // Refills the list from the table ("\nНе установлено соединение с базой
    // данных\n" and no change without a connection).
    void reload();

public slots:
    void prepare_context(const QPoint& position);
    void CreateBtn_clicked();
    void DeleteBtn_clicked();
    void EditBtn_clicked();
    void ImportDev_clicked();

private:
    Ui::DevicesListFormClass* ui;
    ListFormIcons m_icons;
};
