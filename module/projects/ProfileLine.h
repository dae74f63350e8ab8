#pragma once

#include "core/StoredPrecision.h"

#include <QString>
#include <limits>
#include <memory>

class NcDbPolyline;

// A copy of a picked polyline along which profile marks are collected: its
// vertices as straight segments, its extent and whether it runs back to its start.
class ProfileLine
{
public:
    // "Точно": a point is on the line when it lies closer than the stored precision to it.
    static constexpr double exactCorridor = kStoredPrecision;

    ProfileLine();
    ~ProfileLine();
    ProfileLine(const ProfileLine&) = delete;
    ProfileLine& operator=(const ProfileLine&) = delete;

    // Copies the vertices of the polyline (arcs become straight segments).
    void setFrom(const NcDbPolyline& picked);
    void clear();

    bool isEmpty() const;
    int vertexCount() const;
    // Closed, or start and end less than exactCorridor apart.
    bool runsBackToStart() const { return m_closed; }
    double length() const;
    QString layer() const { return m_layer; }
    const NcDbPolyline* polyline() const { return m_line.get(); }

    // The candidate box of the marks: the extent grown by the larger of 1 m and the corridor.
    struct Box { double minX, maxX, minY, maxY; };
    Box searchBox(double corridor) const;

    // The foot of (x, y) on the line (not extended): true when the mark lies
    // closer than the corridor, with the line's parameter and station there.
    bool project(double x, double y, double corridor, double& param, double& dist) const;

    double minX = std::numeric_limits<double>::infinity();
    double minY = std::numeric_limits<double>::infinity();
    double maxX = -std::numeric_limits<double>::infinity();
    double maxY = -std::numeric_limits<double>::infinity();

private:
    std::unique_ptr<NcDbPolyline> m_line;
    bool m_closed = false;
    QString m_layer;
};
