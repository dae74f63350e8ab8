#pragma once

// Geometric tolerance: how close two points or directions must be to count as equal.
class NcGeTol {
public:
    NcGeTol() = default;
    NcGeTol(double point, double vector) : m_point(point), m_vector(vector) {}
    double equalPoint() const { return m_point; }
    double equalVector() const { return m_vector; }
    void setEqualPoint(double value) { m_point = value; }
    void setEqualVector(double value) { m_vector = value; }

private:
    double m_point = 1e-10;
    double m_vector = 1e-10;
};

// The geometry library's global settings; gTol is the default tolerance of every test.
struct McGeContext {
    static NcGeTol gTol;
};
using NcGeContext = McGeContext;
