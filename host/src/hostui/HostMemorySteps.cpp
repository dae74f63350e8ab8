#include "hostui/HostMemorySteps.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

const char kTunables[] = "GLIBC_TUNABLES";
const char kSteps[] = "glibc.malloc.hugetlb=1:glibc.malloc.top_pad=67108864";
// Set only between the two starts: the tunables as the user had them ("-" for none).
const char kBefore[] = "CADHOST_TUNABLES_BEFORE";

} // namespace

void useLargeMemorySteps(char** argv)
{
    if (const char* before = std::getenv(kBefore)) {
        // The second start: the library has its settings; the environment goes back to the user's.
        if (std::strcmp(before, "-") == 0)
            unsetenv(kTunables);
        else
            setenv(kTunables, before, 1);
        unsetenv(kBefore);
        return;
    }
    const char* own = std::getenv(kTunables);
    if (std::getenv("CADHOST_PLAIN_MEMORY") || (own && std::strstr(own, "glibc.malloc.hugetlb")))
        return;
    const std::string tunables = own && *own ? std::string(own) + ":" + kSteps : std::string(kSteps);
    setenv(kBefore, own ? own : "-", 1);
    setenv(kTunables, tunables.c_str(), 1);
    execv("/proc/self/exe", argv);
    // Not started again (no /proc): run with the library's usual steps.
    unsetenv(kBefore);
    if (own)
        setenv(kTunables, own, 1);
    else
        unsetenv(kTunables);
}
