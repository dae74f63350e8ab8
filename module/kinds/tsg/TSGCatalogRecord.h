#pragma once

#include <QMap>
#include <QString>

// One construction type of thermal stabilisers: a row of tsg_catalog with its
// condenser, evaporator and heat-exchanger values and the heat-exchange
// coefficients over wind speed. A plain value, copied field by field.
class TSGCatalogRecord
{
public:
    int catalog_id = -1;  // -1: no row yet
    QString name;
    QString note;
    double condensator_area = 0;
    double condensator_radius = 0;
    double condensatot_eff = 0;
    double vaporizer_area = 0;
    double vaporizer_length = 0;
    double vaporizer_radius = 0;
    double vaporizer_eff = 1.0;
    double exchanger_area = 0;
    double exchanger_length = 0;
    double exchanger_radius = 0;
    double exchanger_switch = 1.0;
    QMap<double, double> heatExchange;  // wind speed -> condenser coefficient

    // Fills the record from the row; false (record unchanged) without exactly one row.
    bool load(int id);
    // A new row; its id (also kept in the record), or -1 with the record unchanged.
    int insert();
    // Writes every column of the row with the record's id (no row matched is
    // still success); with `loaded`, the record as it was read, only the
    // columns whose value differs from it (none: nothing is run).
    bool update(const TSGCatalogRecord* loaded = nullptr);
    // Deletes the row; the template entry (the context's current catalogue id)
    // is refused without a statement. A deleted record's id becomes -1.
    bool remove();
    // True when one or more rows have the name.
    bool nameExists(const QString& name) const;

    // "speed:coef|…" read all or nothing: false leaves the map as it was.
    bool parseHeatExchange(const QString& text);
    // The map as "0.00:12.50|5.00:20.00", ascending speed; empty for an empty
    // map. The map as loaded is the stored text itself, to the byte.
    QString heatExchangeText() const;

    // The last server message of a failed statement.
    QString lastError() const { return m_error; }

private:
    // The columns' values as statement texts, in kColumns' order.
    QStringList columnValues() const;
    QString m_error;
    // The stored heat-exchange text and the map read from it.
    QString m_loadedHeatText;
    QMap<double, double> m_loadedHeat;
};
