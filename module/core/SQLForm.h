#pragma once

#include "core/Sql.h"

#include <QPair>
#include <QString>
#include <QVector>
#include <QWidget>
#include <memory>

namespace Ui { class SQLform; }

// Default ports of the server kinds, indexed like the items of SQL_type.
extern const QString defaultPorts[3];

// The connection settings page: server kind, address, port, database, user
// and password; a connection test, saving, connecting the project, and the
// project's projection with a list of ready projections.
class SQLForm : public QWidget
{
    Q_OBJECT
public:
    explicit SQLForm(QWidget* parent = nullptr);
    ~SQLForm() override;

    // Refills the page from the project context.
    void loadFromContext();

public slots:
    void testConnection();
    void saveParameters();
    void updateGeometry();
    void serverKindChanged(int index);
    void connectProject();
    void projectionChosen(int index);

private:
    void fillFromContext();
    sql::ConnectionSecurity securityTyped() const;
    void loadProjection();
    // Stores the projection and recomputes the geometries in it; why they
    // were kept from it when they were (shown on the page), empty otherwise.
    QString saveProjection();
    void loadProjectionList();

    std::unique_ptr<Ui::SQLform> ui;
};

// The lines of a projection list ("name<TAB>proj4", else "name;proj4"); lines
// that give no exact pair are skipped. Each entry is name and proj4 text.
QVector<QPair<QString, QString>> parseProjectionList(const QString& text);
