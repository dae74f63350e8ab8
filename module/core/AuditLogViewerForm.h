#pragma once

#include <QDialog>
#include <QMap>
#include <QPair>
#include <QStringList>
#include <memory>

namespace Ui { class AuditLogViewerFormClass; }
class AuditLogViewerProxyModel;
class QModelIndex;
class QStandardItemModel;

// The change log of the project database: the audit_log rows of a period,
// filtered by a group of tables and by the kind of change, with the old and
// new field values of the chosen row. Superusers also switch the audit of the
// database and empty the log.
class AuditLogViewerForm : public QDialog
{
    Q_OBJECT
public:
    explicit AuditLogViewerForm(QWidget* parent = nullptr);
    ~AuditLogViewerForm() override;

private:
    void onApplyPeriod();
    void onToggleLog();
    void onTruncateLog();
    void onGroupChanged(const QModelIndex& current);
    void onOperationChanged();
    void onEventChanged(const QModelIndex& current);
    void loadLog();
    void clearDetails();
    void updateToggleText();

    std::unique_ptr<Ui::AuditLogViewerFormClass> ui;
    QMap<QString, QPair<QString, QString>> tableGroups;
    QStringList tableGroupKeys;
    QMap<QString, QPair<QString, QString>> operationFilters;
    QStringList operationKeys;
    QStandardItemModel* eventsModel = nullptr;
    AuditLogViewerProxyModel* eventsProxy = nullptr;
    QStandardItemModel* oldDataModel = nullptr;
    QStandardItemModel* newDataModel = nullptr;
    QStandardItemModel* structureModel = nullptr;
    const QStringList detailHeaders{QStringLiteral("Поле"), QStringLiteral("Значение")};
    const QStringList eventHeaders{QStringLiteral("Таблица"), QStringLiteral("Операция"),
                                   QStringLiteral("Пользователь"), QStringLiteral("Время"),
                                   QStringLiteral("Старые данные"), QStringLiteral("Новые данные")};
};
