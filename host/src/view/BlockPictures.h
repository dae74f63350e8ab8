#pragma once

// Pictures of small blocks, drawn once a rendering and placed at each of their references: a
// position of 100,000 marks seen whole on a large screen draws every mark in a few pixels, the
// same pixels for every mark of a kind. A picture stands for the references of one block with one
// turn and scale, one colour and layer that they lend to the block, and one place within a pixel
// (in eighths, so that a mark is never more than a sixteenth of a pixel from where it stands).

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QPointF>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <unordered_map>

struct BlockPictureKey {
    std::int64_t block = 0;        // the handle of the block's record
    double turn[6] = {};           // the linear part of the reference's transform (x and y rows)
    QRgb color = 0;
    bool colorValid = false;
    const void* layer = nullptr;   // the layer the reference lends to layer "0"
    int phaseX = 0, phaseY = 0;    // the place within the pixel, in eighths

    bool operator==(const BlockPictureKey& o) const
    {
        for (int i = 0; i < 6; ++i)
            if (turn[i] != o.turn[i])
                return false;
        return block == o.block && color == o.color && colorValid == o.colorValid && layer == o.layer
            && phaseX == o.phaseX && phaseY == o.phaseY;
    }
};

struct BlockPictureKeyHash {
    std::size_t operator()(const BlockPictureKey& k) const
    {
        std::size_t h = std::hash<std::int64_t>()(k.block);
        const auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
        for (double d : k.turn)
            mix(std::hash<double>()(d));
        mix(k.color);
        mix(std::hash<const void*>()(k.layer));
        mix(std::size_t(k.phaseX * 8 + k.phaseY));
        return h;
    }
};

// A picture and where its top left pixel lies from the pixel of the reference's insertion point.
struct BlockPicture {
    QImage image;
    QPoint offset;
};

// Where a reference's insertion point falls on the screen: its pixel, and its place within the
// pixel as eighths; false for a point that is no pixel at all.
struct PixelPlace {
    QPoint pixel;
    int phaseX = 0, phaseY = 0;
    // The place in the pixel that the picture of that phase is drawn for: the middle of its eighth.
    QPointF drawnAt() const { return QPointF((phaseX + 0.5) / 8, (phaseY + 0.5) / 8); }
};

inline bool pixelPlace(QPointF p, PixelPlace* place)
{
    constexpr double kFar = 1 << 30;
    if (!(std::fabs(p.x()) < kFar && std::fabs(p.y()) < kFar))
        return false;
    const double fx = std::floor(p.x()), fy = std::floor(p.y());
    place->pixel = QPoint(int(fx), int(fy));
    place->phaseX = std::min(7, int((p.x() - fx) * 8));
    place->phaseY = std::min(7, int((p.y() - fy) * 8));
    return true;
}

using BlockPictures = std::unordered_map<BlockPictureKey, BlockPicture, BlockPictureKeyHash>;
