// Feeds any bytes to the inspection exchange reader and the import planner.
// The first byte picks how the rest is read: odd as a gzip file, even as a
// plain file; the reader's limit is lowered to 1 MB. Every planned statement
// must keep names in quoted identifiers and values in escaped literals.

#include "ExchangeFileChecks.h"

#include <QDir>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

// Qt 5.15's JSON parser leaks the value of a repeated member that holds an
// array or an object ({"dm": [], "dm": []}). Full stacks (Qt has no frame
// pointers) let that one leak be told from any other.
extern "C" const char* __asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:QJsonDocument::fromJson\n";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    static const QString folder = QDir::tempPath() + QStringLiteral("/exchange_fuzz_%1").arg(::getpid());
    static const bool made = QDir().mkpath(folder);
    (void)made;
    const QString path = folder + ((data[0] & 1) ? QStringLiteral("/input.json.gz") : QStringLiteral("/input.json"));
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 1, int(size - 1));
    const QString failure = exchangechecks::checkExchangeInput(bytes, path, 1024 * 1024);
    if (!failure.isEmpty()) {
        std::fprintf(stderr, "exchange_file_fuzzer: %s\n", failure.toUtf8().constData());
        std::abort();
    }
    return 0;
}
