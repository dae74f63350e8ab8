#pragma once

#include "measures/DeviceImport.h"

#include <QDialog>

class ImportEncodingChoice;
class QAction;
class QMenu;
class QStandardItemModel;

namespace Ui {
class DevicesImportFormClass;
}

// Imports devices from a delimited text file: the raw cells, the column roles
// chosen from the header's context menu ("Имя", "Серийный номер",
// "Описание", "Убрать"), a preview with a status per line, and the import by
// serial number with a question for the serials the table already holds.
class DevicesImportForm : public QDialog
{
    Q_OBJECT
public:
    explicit DevicesImportForm(QWidget* parent = nullptr);
    ~DevicesImportForm() override;

    const DeviceColumnRoles& roles() const { return m_roles; }
    const QVector<DeviceImportItem>& importList() const { return m_items; }

public slots:
    void openFile();
    void separatorChanged();
    void encodingChanged();
    void showColumnMenu(const QPoint& position);
    void assignNameColumn();
    void assignSerialColumn();
    void assignDescriptionColumn();
    void removeColumnRole();
    void importDevices();

private:
    QStringList readLines(const QString& fileName) const;
    void loadFile(const QString& fileName);
    void buildPreview(const QString& fileName);
    void clearColumnRole(int column);
    void assignRole(int* roleColumn, QAction* action, const QString& caption);
    int currentColumn() const;
    QAction* actionOfColumn(int column) const;

    Ui::DevicesImportFormClass* ui;
    int m_templateIndex = -1;
    QStringList m_templates;
    QString m_fileName;
    QString m_separator;
    QStandardItemModel* m_raw = nullptr;
    ImportEncodingChoice* m_encoding = nullptr;
    DeviceColumnRoles m_roles;
    QAction* m_nameAction = nullptr;
    QAction* m_serialAction = nullptr;
    QAction* m_descriptionAction = nullptr;
    QAction* m_removeAction = nullptr;
    QMenu* m_menu = nullptr;
    QString m_defaultName = QStringLiteral("По умолчанию");
    QString m_defaultDescription = QStringLiteral("Устройство");
    QVector<DeviceImportItem> m_items;
};
