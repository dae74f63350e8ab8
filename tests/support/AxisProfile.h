#pragma once

#include <QString>
#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

// Stores a profile (deformation or temperature) of the position through
// elements on the x axis, each given as (element id, x), with the parameters
// 0, 1, ... in that order. Returns its id; a failed insert fails the test.
template <class Profile>
int storeAxisProfile(int positionId, const QString& name, std::initializer_list<std::pair<int, double>> elements)
{
    Profile p;
    p.position_id = positionId;
    p.name = name;
    double param = 0;
    for (const auto& e : elements) {
        typename decltype(p.points)::value_type point;
        point.element_id = e.first;
        point.x = e.second;
        point.y = 0;
        point.param = param++;
        point.dist = e.second;
        p.points.append(point);
    }
    EXPECT_TRUE(p.insert()) << p.lastError().toStdString();
    return p.profile_id;
}
