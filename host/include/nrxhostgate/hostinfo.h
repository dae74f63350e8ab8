#pragma once

// The name and version the stand-in host reports about itself.
const char* cadhostName();
const char* cadhostVersion();
