#pragma once

// Colours live with the drawing database; the colour dialogs use the same.
#include "nrxdbgate/NcCmColor.h"
