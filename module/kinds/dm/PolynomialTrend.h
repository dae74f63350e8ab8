#pragma once

#include <Eigen/Dense>
#include <QDateTime>
#include <QMap>
#include <QVector>

// A least-squares polynomial over a dated series. The abscissae are the keys in
// milliseconds since the epoch, used as they are (no centring or scaling), so a
// slope is in value units per millisecond.
class PolynomialTrend
{
public:
    // Converts the keys to milliseconds and calls setSeries.
    void setData(const QMap<QDateTime, double>& series);
    // Replaces the stored series; an empty map changes nothing.
    void setSeries(const QMap<qint64, double>& series);

    // Coefficients c0..c(degree) of the fit, or an empty vector when the series
    // has no more points than the degree.
    Eigen::VectorXd fit(int degree) const;
    // Mean over the stored points of the squared residual (NaN with no points).
    double meanSquaredResidual(const Eigen::VectorXd& coefficients) const;
    // Tries every degree below the number of points and keeps the one with the
    // strictly smallest residual (equal residuals keep the lower degree, NaN
    // never wins). Always true.
    bool chooseBestDegree();
    // The fit of the given degree on an even grid from `from` (included) towards
    // `to` (excluded) in `steps` whole-millisecond steps; keys in local time.
    // Empty when from >= to; a range shorter than `steps` milliseconds gives the
    // single point at `from`.
    QMap<QDateTime, double> evaluate(int degree, const QDateTime& from, const QDateTime& to, int steps) const;

    // The polynomial's value at x; 0 for an empty coefficient vector.
    static double valueAt(const Eigen::VectorXd& coefficients, double x);

    const QVector<double>& xValues() const { return m_x; }
    const QVector<double>& yValues() const { return m_y; }
    int bestDegree() const { return m_bestDegree; }
    const Eigen::VectorXd& bestCoefficients() const { return m_bestCoefficients; }

private:
    QVector<double> m_x;
    QVector<double> m_y;
    int m_bestDegree = 0;
    Eigen::VectorXd m_bestCoefficients;
};
