/*
 * Fits polynomials to a dated series by least squares. Data enters through setData or setSeries
 * and lands in the parallel arrays m_x and m_y, which the fitting and residual methods read.
 * chooseBestDegree stores its winner in the object and must run again after new data, while
 * evaluate fits anew on each call and does not need it.
 */
#include "kinds/dm/PolynomialTrend.h"

#include <cmath>
#include <limits>

void PolynomialTrend::setData(const QMap<QDateTime, double>& series)
{
    QMap<qint64, double> byMs;
    for (auto it = series.cbegin(); it != series.cend(); ++it)
        byMs.insert(it.key().toMSecsSinceEpoch(), it.value());
    setSeries(byMs);
}

void PolynomialTrend::setSeries(const QMap<qint64, double>& series)
{
    if (series.isEmpty())
        return;
    m_x.clear();
    m_y.clear();
    m_x.reserve(series.size());
    m_y.reserve(series.size());
    for (auto it = series.cbegin(); it != series.cend(); ++it) {
        m_x.append(static_cast<double>(it.key()));
        m_y.append(it.value());
    }
}

Eigen::VectorXd PolynomialTrend::fit(int degree) const
{
    const int n = m_x.size();
    if (degree < 0 || n <= degree)
        return Eigen::VectorXd();
    // Row i holds the powers of one abscissa from 0 up to the degree: for degree 2 and x = 3 it is
    // 1, 3, 9.
    Eigen::MatrixXd a(n, degree + 1);
    Eigen::VectorXd b(n);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j <= degree; ++j)
            a(i, j) = std::pow(m_x[i], j);
        b(i) = m_y[i];
    }
    // With more points than coefficients the system has no exact solution in general; the QR solve
    // gives the least-squares one.
    return a.householderQr().solve(b);
}

double PolynomialTrend::valueAt(const Eigen::VectorXd& coefficients, double x)
{
    double value = 0;
    for (Eigen::Index j = 0; j < coefficients.size(); ++j)
        value += coefficients(j) * std::pow(x, static_cast<double>(j));
    return value;
}

double PolynomialTrend::meanSquaredResidual(const Eigen::VectorXd& coefficients) const
{
    double sum = 0;
    for (int i = 0; i < m_x.size(); ++i)
        sum += std::pow(valueAt(coefficients, m_x[i]) - m_y[i], 2);
    return sum / static_cast<double>(m_x.size());
}

bool PolynomialTrend::chooseBestDegree()
{
    double best = std::numeric_limits<double>::infinity();
    m_bestDegree = 0;
    m_bestCoefficients = Eigen::VectorXd();
    for (int d = 0; d < m_x.size(); ++d) {
        const Eigen::VectorXd c = fit(d);
        const double m = meanSquaredResidual(c);
        if (m < best) {  // false for NaN
            best = m;
            m_bestDegree = d;
            m_bestCoefficients = c;
        }
    }
    return true;
}

QMap<QDateTime, double> PolynomialTrend::evaluate(int degree, const QDateTime& from, const QDateTime& to,
                                                  int steps) const
{
    QMap<QDateTime, double> result;
    const qint64 f = from.toMSecsSinceEpoch();
    const qint64 e = to.toMSecsSinceEpoch();
    if (f >= e || steps <= 0)
        return result;
    // Integer division rounds down, so the grid can hold more points than steps: 10 ms in 3 steps
    // gives a step of 3 and points at 0, 3, 6 and 9.
    const qint64 step = (e - f) / steps;
    const Eigen::VectorXd c = fit(degree);
    if (step == 0) {
        // A range shorter than the number of steps: the grid would never advance.
        result.insert(QDateTime::fromMSecsSinceEpoch(f), valueAt(c, static_cast<double>(f)));
        return result;
    }
    for (qint64 t = f; t < e; t += step)
        result.insert(QDateTime::fromMSecsSinceEpoch(t), valueAt(c, static_cast<double>(t)));
    return result;
}
