#pragma once

// Run-time classes live with the drawing database; the editor uses the same.
#include "nrxdbgate/NcRxObject.h"
