/*
 * Gives the host's name and version as fixed strings.
 */
#include "hostinfo.h"

const char* cadhostName() { return "cadhost"; }
const char* cadhostVersion() { return "1.0"; }
