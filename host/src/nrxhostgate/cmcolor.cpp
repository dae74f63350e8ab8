/*
 * Converts between colour indexes and 24-bit RGB for NcCmColor. A table of 256 entries, built on
 * first use, gives the RGB of an index, and a search through the same table gives the index
 * nearest to an RGB value. A colour keeps a method beside its index and its RGB value; the method
 * decides which of the two the getters read, so the setters write all three together.
 */
#include "cmcolor.h"

#include <QColor>

#include <array>

namespace {

std::array<std::uint32_t, 256> makePalette()
{
    std::array<std::uint32_t, 256> p{};
    const std::uint32_t basic[10] = {0x000000, 0xFF0000, 0xFFFF00, 0x00FF00, 0x00FFFF,
                                     0x0000FF, 0xFF00FF, 0xFFFFFF, 0x808080, 0xC0C0C0};
    for (int i = 0; i < 10; ++i)
        p[std::size_t(i)] = basic[i];
    // 10..249: 24 hues, 10 shades each (full and half saturation at five values).
    const double values[5] = {1.0, 0.8, 0.6, 0.5, 0.3};
    // For example 37 gives hue 2 * 15 = 30 and shade 7: half saturation at values[3], which is
    // 0.5.
    for (int i = 10; i < 250; ++i) {
        const int hue = ((i - 10) / 10) * 15;
        const int shade = (i - 10) % 10;
        const double saturation = shade % 2 == 0 ? 1.0 : 0.5;
        const QColor c = QColor::fromHsvF(hue / 360.0, saturation, values[shade / 2]);
        p[std::size_t(i)] = std::uint32_t(c.rgb() & 0xFFFFFF);
    }
    const int greys[6] = {51, 91, 132, 173, 214, 255};
    for (int i = 0; i < 6; ++i)
        p[std::size_t(250 + i)] = std::uint32_t(greys[i] * 0x010101);
    return p;
}

const std::array<std::uint32_t, 256>& palette()
{
    static const std::array<std::uint32_t, 256> p = makePalette();
    return p;
}

} // namespace

std::uint32_t NcCmColor::lookUpRGB(int index)
{
    if (index < 0 || index > 255)
        return 0xFFFFFF;
    return palette()[std::size_t(index)];
}

// Takes the least squared distance over the three channels. The search starts at 1 because 0
// stands for by block, and a tie keeps the lower index: pure red gives 1, though 10 has the same
// RGB.
int NcCmColor::nearestIndex(std::uint32_t rgb)
{
    int best = 7;
    long bestDistance = -1;
    for (int i = 1; i < 256; ++i) {
        const std::uint32_t c = palette()[std::size_t(i)];
        const long dr = long((c >> 16) & 0xFF) - long((rgb >> 16) & 0xFF);
        const long dg = long((c >> 8) & 0xFF) - long((rgb >> 8) & 0xFF);
        const long db = long(c & 0xFF) - long(rgb & 0xFF);
        const long d = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

// An index outside 0..256 yields the default-constructed colour, as the refusal by setColorIndex()
// is not passed on.
NcCmColor NcCmColor::fromIndex(int index)
{
    NcCmColor c;
    c.setColorIndex(index);
    return c;
}

// A refused index leaves the colour as it was.
bool NcCmColor::setColorIndex(int index)
{
    if (index < 0 || index > 256)
        return false;
    m_index = index;
    m_rgb = 0;
    m_method = index == 256 ? kByLayer : index == 0 ? kByBlock : kByACI;
    return true;
}

int NcCmColor::colorIndex() const
{
    return m_method == kByColor ? nearestIndex(m_rgb) : m_index;
}

void NcCmColor::setRGB(std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    m_method = kByColor;
    m_index = 0;
    m_rgb = (std::uint32_t(r) << 16) | (std::uint32_t(g) << 8) | b;
}

// By layer and by block show as white.
std::uint8_t NcCmColor::red() const
{
    const std::uint32_t c = m_method == kByColor ? m_rgb : lookUpRGB(m_method == kByACI ? m_index : 7);
    return std::uint8_t((c >> 16) & 0xFF);
}

std::uint8_t NcCmColor::green() const
{
    const std::uint32_t c = m_method == kByColor ? m_rgb : lookUpRGB(m_method == kByACI ? m_index : 7);
    return std::uint8_t((c >> 8) & 0xFF);
}

std::uint8_t NcCmColor::blue() const
{
    const std::uint32_t c = m_method == kByColor ? m_rgb : lookUpRGB(m_method == kByACI ? m_index : 7);
    return std::uint8_t(c & 0xFF);
}
