#pragma once

// The host's Qt integration: the window wrapper and Qt palettes.

#include "hostqt/afxhost.h"
#include "hostqt/hostqtpalette.h"
#include "hostqt/qwinwidget.h"
