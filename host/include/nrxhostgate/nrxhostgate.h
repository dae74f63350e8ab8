#pragma once

// Everything of the host's editor and command interface in one include.

#include "adsdefs.h"
#include "cmcolor.h"
#include "colordialogs.h"
#include "dynlinker.h"
#include "edcommandstack.h"
#include "editorreactor.h"
#include "edprompts.h"
#include "hostoutput.h"
#include "mainwnd.h"
#include "ncutprint.h"
