#pragma once

// All of the geometry library.
#include "NcArray.h"
#include "NcGeTol.h"
#include "NcGePoint.h"
#include "NcGeMatrix3d.h"
#include "NcGeLinear2d.h"
#include "NcGeCurve3d.h"
