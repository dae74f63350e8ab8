// Feeds arbitrary bytes to the hatch pattern (.pat) reader and draws every line family
// it gives into a small image, so the preview's work caps are exercised too. A read
// never fails; every pattern it returns is complete and has a name.

#include "kinds/geology/HatchPatterns.h"
#include "kinds/geology/HatchPreview.h"

#include <QImage>
#include <QPainter>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void fail(const char* what)
{
    std::fprintf(stderr, "hatch_pattern_fuzzer: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    const QVector<HatchPattern> patterns = parsePatText(bytes);

    // The scale of the preview comes from the last byte (0.05 .. 3.2), the rest is the file.
    const double scale = size ? 0.05 + (data[size - 1] % 64) * 0.05 : 1.0;
    QImage image(48, 24, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (const HatchPattern& pattern : patterns) {
        if (!pattern.valid)
            fail("an incomplete pattern was returned");
        if (pattern.name.isEmpty())
            fail("a pattern without a name was returned");
        for (const HatchLineFamily& family : pattern.families)
            drawHatchLineFamily(painter, family, image.rect(), scale, Qt::black);
    }
    return 0;
}
