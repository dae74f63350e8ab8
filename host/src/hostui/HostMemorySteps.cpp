#include "hostui/HostMemorySteps.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

const char kTunables[] = "GLIBC_TUNABLES";
// The heap's pad of 64 MB; blocks up to 32 MB (the library's largest threshold) taken from the heap
// rather than mapped each on its own; free space at the top given back beyond 256 MB.
const char kSteps[] = "glibc.malloc.hugetlb=1:glibc.malloc.top_pad=67108864:glibc.malloc.mmap_threshold=33554432"
                      ":glibc.malloc.trim_threshold=268435456";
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
    const char* found = std::getenv(kTunables);
    if (std::getenv("CADHOST_PLAIN_MEMORY") || (found && std::strstr(found, "glibc.malloc.hugetlb")))
        return;
    const bool had = found != nullptr;
    const std::string own = had ? found : "";
    const std::string tunables = own.empty() ? std::string(kSteps) : own + ":" + kSteps;
    setenv(kBefore, had ? own.c_str() : "-", 1);
    setenv(kTunables, tunables.c_str(), 1);
    // Started again by its own path, so that the process keeps its name (ps, top) rather than "exe".
    char self[4096];
    const ssize_t size = readlink("/proc/self/exe", self, sizeof self - 1);
    if (size > 0) {
        self[size] = '\0';
        execv(self, argv);
    }
    // Not started again (no /proc): run with the library's usual steps.
    unsetenv(kBefore);
    if (had)
        setenv(kTunables, own.c_str(), 1);
    else
        unsetenv(kTunables);
}
