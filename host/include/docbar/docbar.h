#pragma once

// The host's palette frames.

#include "docbar/hostuipalette.h"
#include "docbar/hostuipaletteset.h"
