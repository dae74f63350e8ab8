#pragma once

#include "kinds/ts/DepthProfile.h"
#include "measures/KindMeasure.h"

#include <QChar>
#include <QMetaType>
#include <QPair>
#include <QStringList>
#include <QVector>

// The verdict of the import validation (bits; several may be set).
enum TSMeasureValidity : int {
    ValidData = 0x01,
    Outliers = 0x02,
    HighChangeRate = 0x04,
    MeanChangeExceeded = 0x08,
    NoCriterion = 0x10,
    NoComparisonData = 0x20,
    ElementError = 0x40,
    // The series does not reach over the whole criterion range: it has no
    // mean of it, never the mean of the part it reaches.
    IntervalNotCovered = 0x80,
    // The earlier measurements could not be read (the server refused, a
    // wait ran out): not checked, never taken for "no data".
    ComparisonUnread = 0x100,
};

using TSPoint = QPair<double, double>;  // depth (m), temperature (°C)

// One row of ts_meas: the air temperature and the series of ground
// temperatures of one thermometric well in one cycle. The figures from
// `validity` on are written by the import validation only.
class TSMeasure : public KindMeasure
{
public:
    // Reads the four lookup lists for the current position.
    TSMeasure();
    // Takes the lists ready-made, in the order elements, devices, performers, cycles.
    TSMeasure(const LookupList& elements, const LookupList& devices, const LookupList& performers,
              const LookupList& cycles);
    // Shares a set read once (one well's list: its lists; one file's records: the set).
    explicit TSMeasure(const MeasureLookupSet& lookups);
    explicit TSMeasure(const SharedLookupSet& lookups);

    // The row of that id, as BaseMeasure::read says; no id (-1) finds no row.
    // A NULL t_vozd reads as no air temperature (infinity).
    RowsRead<bool> read(int measId) override;
    // The statements are the table spec's: "INSERT INTO ts_meas (...) VALUES
    // (12,3,5,'2024-02-01',-12.50,'0.50:-1.20|1.00:-1.35',2) RETURNING meas_ts_id",
    // or empty (valid false) while an id is missing. A non-finite air
    // temperature is written as NULL.
    // 0 the air temperature; 1 the series, as its count of pairs (it is
    // written and read as its text).
    double value(int index) const override;
    void setValue(int index, double value) override;
    QString valueText(int index) const override;
    void setValueText(int index, const QString& text) override;

    // Replaces the series by the pairs of a stored text, in their order; pairs
    // with fewer than two pieces are skipped, a piece that does not read is 0.
    void setSeriesText(const QString& text);
    // The stored text: "0.50:-1.20|1.00:-1.35"; empty for no pairs. A series
    // as read by setSeriesText is the text it was read from, to the byte.
    QString seriesText() const;
    QVector<TSPoint> series() const { return points; }
    // The series by depth; of two pairs with the same depth the later wins.
    DepthProfile seriesMap() const;

    // The texts of the flags, joined by the separator (see TSMeasureValidity);
    // an unread comparison followed by why it was not read (the base's `unreadWhy`).
    static QString validityText(int flags, const QString& separator, const QString& unreadWhy = QString());

    QVector<TSPoint> points;
    double airTemperature;
    // Why the comparison was not read (ComparisonUnread) is the base's
    // unreadWhy: a record holds no text for it.
    int validity = 0;
    bool validated = false;  // beside the int: a record a line of an import, no gap
    double currentMean;
    double previousMean;
    DepthProfile outliers;
    DepthProfile steepGradients;
    double criterionFrom;
    double criterionTo;

private:
    // The text the series was read from and the pairs read from it.
    QString m_readSeriesText;
    QVector<TSPoint> m_readSeries;
    // The series was read from a NULL (a null text).
    bool m_seriesReadNull = false;
};

Q_DECLARE_METATYPE(TSMeasure*)

// Registers "TSMeasure*" (the import's status cells carry record pointers).
void registerTSMeasureMetaType();
