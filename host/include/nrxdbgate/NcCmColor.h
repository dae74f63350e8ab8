#pragma once

// Entity colours: an index of the 256-entry palette (0 by block, 256 by layer) or a true colour.

#include <cstdint>

class NcCmColorBase {
public:
    virtual ~NcCmColorBase() = default;
    virtual std::uint8_t red() const = 0;
    virtual std::uint8_t green() const = 0;
    virtual std::uint8_t blue() const = 0;
};

class NcCmColor : public NcCmColorBase {
public:
    enum ColorMethod { kByLayer = 0xC0, kByBlock = 0xC1, kByColor = 0xC2, kByACI = 0xC3 };

    NcCmColor() = default;
    static NcCmColor fromIndex(int index);

    ColorMethod colorMethod() const { return m_method; }
    bool isByLayer() const { return m_method == kByLayer; }
    bool isByBlock() const { return m_method == kByBlock; }
    bool isByColor() const { return m_method == kByColor; }
    bool isByACI() const { return m_method == kByACI; }

    // 0 by block, 256 by layer, 1..255 palette; a true colour answers its nearest palette entry.
    int colorIndex() const;
    bool setColorIndex(int index);   // false for values outside 0..256
    void setRGB(std::uint8_t r, std::uint8_t g, std::uint8_t b);
    std::uint8_t red() const override;
    std::uint8_t green() const override;
    std::uint8_t blue() const override;
    std::uint32_t rgb() const { return (std::uint32_t(red()) << 16) | (std::uint32_t(green()) << 8) | blue(); }

    bool operator==(const NcCmColor& o) const { return m_method == o.m_method && m_index == o.m_index && m_rgb == o.m_rgb; }
    bool operator!=(const NcCmColor& o) const { return !(*this == o); }

    // Internal: the colour in four bytes (its method above its palette index or true colour) and
    // back, for the entities a drawing holds by the million.
    std::uint32_t packed() const { return (std::uint32_t(m_method) << 24) | (m_method == kByColor ? m_rgb : std::uint32_t(m_index)); }
    static NcCmColor fromPacked(std::uint32_t packed);

    // The palette: RGB (0xRRGGBB) of an index 0..255 (1 red, 2 yellow, 3 green, 4 cyan, 5 blue, 6 magenta, 7 white).
    static std::uint32_t lookUpRGB(int index);
    static int nearestIndex(std::uint32_t rgb);

private:
    ColorMethod m_method = kByLayer;
    int m_index = 256;
    std::uint32_t m_rgb = 0;
};
