/*
 * Holds a colour as a method together with either a palette index or a 24-bit RGB value, and
 * converts between the two. The setters and fromPacked fill the method and one of the values and
 * zero the other; the getters choose by method which one to read. Indexes become RGB through a
 * table of 256 entries computed on first use, and RGB becomes an index by searching that table for
 * the closest entry.
 */
#include "NcCmColor.h"

#include <array>
#include <cmath>

namespace {

// Our palette: the seven named colours, grey shades at 8, 9 and 250-255, and a hue wheel for 10-249
// (hue in steps of 15 degrees; within a hue, five brightness levels, full and half saturation).
std::array<std::uint32_t, 256> buildPalette()
{
    std::array<std::uint32_t, 256> p{};
    const std::uint32_t named[] = {0x000000, 0xFF0000, 0xFFFF00, 0x00FF00, 0x00FFFF, 0x0000FF, 0xFF00FF, 0xFFFFFF,
                                   0x808080, 0xC0C0C0};
    for (int i = 0; i < 10; ++i)
        p[i] = named[i];
    for (int i = 10; i < 250; ++i) {
        // For index 23, k is 13: hue 15, shade 1 and pale, so value is 0.825 and sat 0.5. Then c
        // is 0.4125, x about 0.103 and m 0.4125, which gives 210, 131, 105, or 0xD28369.
        const int k = i - 10;
        const double hue = (k / 10) * 15.0;
        const int shade = (k % 10) / 2;
        const bool pale = (k % 2) == 1;
        const double value = 1.0 - shade * 0.175;
        const double sat = pale ? 0.5 : 1.0;
        const double c = value * sat;
        const double hh = hue / 60.0;
        const double x = c * (1 - std::fabs(std::fmod(hh, 2.0) - 1));
        double r = 0, g = 0, b = 0;
        if (hh < 1) { r = c; g = x; }
        else if (hh < 2) { r = x; g = c; }
        else if (hh < 3) { g = c; b = x; }
        else if (hh < 4) { g = x; b = c; }
        else if (hh < 5) { r = x; b = c; }
        else { r = c; b = x; }
        const double m = value - c;
        // Clamped before scaling, so that each part fits its eight bits and cannot spill into its
        // neighbour when shifted.
        auto byte = [](double v) { return std::uint32_t(std::lround(std::fmin(1.0, std::fmax(0.0, v)) * 255)); };
        p[i] = (byte(r + m) << 16) | (byte(g + m) << 8) | byte(b + m);
    }
    const std::uint32_t greys[] = {0x333333, 0x505050, 0x696969, 0x828282, 0xBEBEBE, 0xFFFFFF};
    for (int i = 0; i < 6; ++i)
        p[250 + i] = greys[i];
    return p;
}

const std::array<std::uint32_t, 256>& palette()
{
    static const std::array<std::uint32_t, 256> p = buildPalette();
    return p;
}

} // namespace

std::uint32_t NcCmColor::lookUpRGB(int index)
{
    // 256 (by layer) is no palette entry and gives white, like other indexes out of range.
    if (index < 0 || index > 255)
        return 0xFFFFFF;
    return palette()[index];
}

int NcCmColor::nearestIndex(std::uint32_t rgb)
{
    int best = 7;
    long bestDistance = -1;
    // Starts at 1 because index 0 means by block. Only a strictly smaller distance replaces the
    // best, so of equal colours the lowest index wins: white gives 7, not 255.
    for (int i = 1; i < 256; ++i) {
        const std::uint32_t c = palette()[i];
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

NcCmColor NcCmColor::fromIndex(int index)
{
    NcCmColor c;
    c.setColorIndex(index);
    return c;
}

NcCmColor NcCmColor::fromPacked(std::uint32_t packed)
{
    NcCmColor c;
    // The top byte is the method; the low 24 bits are an RGB value or an index, depending on it.
    c.m_method = ColorMethod(packed >> 24);
    const std::uint32_t low = packed & 0xFFFFFF;
    c.m_rgb = c.m_method == kByColor ? low : 0;
    c.m_index = c.m_method == kByColor ? 0 : int(low);
    return c;
}

int NcCmColor::colorIndex() const
{
    switch (m_method) {
    case kByLayer: return 256;
    case kByBlock: return 0;
    case kByACI: return m_index;
    case kByColor: return nearestIndex(m_rgb);
    }
    // Reached when the method is none of the four, as fromPacked may take one from its top byte;
    // it then counts as by layer.
    return 256;
}

bool NcCmColor::setColorIndex(int index)
{
    // A refused index leaves the colour as it was.
    if (index < 0 || index > 256)
        return false;
    m_method = index == 256 ? kByLayer : index == 0 ? kByBlock : kByACI;
    m_index = index;
    m_rgb = 0;
    return true;
}

void NcCmColor::setRGB(std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    m_method = kByColor;
    m_rgb = (std::uint32_t(r) << 16) | (std::uint32_t(g) << 8) | b;
    m_index = 0;
}

std::uint8_t NcCmColor::red() const
{
    // By layer and by block name no colour of their own here, so they read as entry 7, white.
    return std::uint8_t(((m_method == kByColor ? m_rgb : lookUpRGB(m_method == kByACI ? m_index : 7)) >> 16) & 0xFF);
}

std::uint8_t NcCmColor::green() const
{
    return std::uint8_t(((m_method == kByColor ? m_rgb : lookUpRGB(m_method == kByACI ? m_index : 7)) >> 8) & 0xFF);
}

std::uint8_t NcCmColor::blue() const
{
    return std::uint8_t((m_method == kByColor ? m_rgb : lookUpRGB(m_method == kByACI ? m_index : 7)) & 0xFF);
}
