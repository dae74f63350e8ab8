#pragma once

// Colours: by layer, by block, a colour index (1..255) or a true RGB colour.
// Index colours have RGB values from the host's fixed 256-entry palette
// (1 red, 2 yellow, 3 green, 4 cyan, 5 blue, 6 magenta, 7 white, ...).

#include <cstdint>

class NcCmColorBase {
public:
    enum ColorMethod { kByLayer = 0xC0, kByBlock = 0xC1, kByColor = 0xC2, kByACI = 0xC3, kNone = 0xC8 };

    virtual ~NcCmColorBase() = default;
    virtual ColorMethod colorMethod() const = 0;
    virtual std::uint8_t red() const = 0;
    virtual std::uint8_t green() const = 0;
    virtual std::uint8_t blue() const = 0;
};

class NcCmColor : public NcCmColorBase {
public:
    enum : short { kByLayerIndex = 256, kByBlockIndex = 0 };

    NcCmColor() = default; // by layer

    ColorMethod colorMethod() const override { return m_method; }
    // Returns 0; refuses an index outside 0..256 (returns non-zero, no change).
    int setColorIndex(short index);
    // The index for index, by-layer (256) and by-block (0) colours; for an
    // RGB colour the nearest palette index.
    short colorIndex() const;
    int setRGB(std::uint8_t r, std::uint8_t g, std::uint8_t b);
    std::uint8_t red() const override;
    std::uint8_t green() const override;
    std::uint8_t blue() const override;
    // The RGB packed as 0xRRGGBB.
    std::uint32_t rgb() const;

    void setByLayer() { m_method = kByLayer; m_index = kByLayerIndex; }
    void setByBlock() { m_method = kByBlock; m_index = kByBlockIndex; }
    bool isByLayer() const { return m_method == kByLayer; }
    bool isByBlock() const { return m_method == kByBlock; }
    bool isByColor() const { return m_method == kByColor; }
    bool isByACI() const { return m_method == kByACI; }

    bool operator==(const NcCmColor& other) const;
    bool operator!=(const NcCmColor& other) const { return !(*this == other); }

private:
    ColorMethod m_method = kByLayer;
    short m_index = kByLayerIndex;
    std::uint32_t m_rgb = 0xFFFFFF;
};

// RGB (0xRRGGBB) of a colour index 0..255 (0 and 256 give white's neighbour
// conventions: 0 black, 256 white); other values give white.
std::uint32_t ncColorIndexToRgb(int index);
// The palette index 1..255 nearest to an RGB colour.
int ncRgbToColorIndex(std::uint32_t rgb);
