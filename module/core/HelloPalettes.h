#pragma once

#include "hostqt/hostqtpalette.h"

// The demonstration palettes of the host's Qt integration.
class helloQtPalette : public hostQtPalette {};
class helloUIPalette : public hostQtPalette {};
