#pragma once

#include "core/AuditLogPages.h"

#include <QDialog>
#include <QMap>
#include <QPair>
#include <QStringList>
#include <memory>

namespace Ui { class AuditLogViewerFormClass; }
class AuditLogRowsModel;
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
    // Reads the period the editors show with the chosen group and operation.
    void loadLog();
    // Reads the period last read with the chosen group and operation: the
    // server filters, the rows come page by page and show as they come.
    void readLog();
    void clearDetails();
    void updateToggleText();

    std::unique_ptr<Ui::AuditLogViewerFormClass> ui;
    QMap<QString, QPair<QString, QString>> tableGroups;
    QStringList tableGroupKeys;
    QMap<QString, QPair<QString, QString>> operationFilters;
    QStringList operationKeys;
    AuditLogRowsModel* eventsModel = nullptr;
    AuditLogViewerProxyModel* eventsProxy = nullptr;
    QStandardItemModel* oldDataModel = nullptr;
    QStandardItemModel* newDataModel = nullptr;
    QStandardItemModel* structureModel = nullptr;
    QString m_groupKey = QStringLiteral("ALL");
    QString m_operationKey = QStringLiteral("ALL");
    auditlog::Period m_period;
    // No row is read before the period is first applied.
    bool m_periodRead = false;
    // Reads started so far: a read that sees another start stops.
    int m_reads = 0;
    const QStringList detailHeaders{QStringLiteral("Поле"), QStringLiteral("Значение")};
    const QStringList eventHeaders{QStringLiteral("Таблица"), QStringLiteral("Операция"),
                                   QStringLiteral("Пользователь"), QStringLiteral("Время"),
                                   QStringLiteral("Старые данные"), QStringLiteral("Новые данные")};
};
