#pragma once

#include <QString>

// The module's file version, set by the build from the project version.
QString moduleVersion();
