#pragma once

// A figure of /proc/self/status in kilobytes ("VmRSS", "VmHWM"); 0 when it cannot be read.
long processStatusKb(const char* field);
