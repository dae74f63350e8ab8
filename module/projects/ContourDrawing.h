#pragma once

#include <QString>

class ContourClass;

// Draws the contour as a closed polyline (colour 3) on that layer in model
// space of the working drawing; unlocks the layer first. Nothing is drawn
// when the drawing has no such layer.
void appendContourToModelSpace(const ContourClass& contour, const QString& layerName);
