#include "content/harbour_pictures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "content/harbour_show.h"
#include "content/harbour_sky.h"
#include "content/picture_effects.h"
#include "plugins/images/png_importer.h"

namespace {

constexpr double TAU = 6.283185307179586;

// A small hash of the cell, 0 to 1: the stones' and flecks' scatter.
double scatter(int a, int b)
{
    std::uint32_t h = static_cast<std::uint32_t>(a) * 73856093u ^ static_cast<std::uint32_t>(b) * 19349663u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return static_cast<double>(h & 0xffffu) / 65535.0;
}

// Whitewashed stone in courses of staggered blocks, mortar between them and
// each block a shade of its own; it tiles both ways.
PaintedPictureS tower_stone()
{
    constexpr int SIDE = 64;
    constexpr int COURSE = 16;
    constexpr int BLOCK = 32;
    return pictures::paint(SIDE, SIDE, 3, [](int x, int y, std::uint8_t* p) {
        const int course = y / COURSE;
        const int shifted = (x + (course % 2) * BLOCK / 2) % SIDE;
        const int block = shifted / BLOCK;
        const bool mortar = y % COURSE == 0 || shifted % BLOCK == 0;
        const double shade = 0.93 + 0.07 * scatter(course, block) - 0.04 * scatter(x, y);
        const double base[3] = {236, 230, 218};
        for (int c = 0; c < 3; ++c)
            p[c] = pictures::byte_of(base[c] * shade * (mortar ? 0.78 : 1.0));
    });
}

// The evening water: where the swell's slope turns towards the camera it
// mirrors the afterglow low on the sky, where it turns away the violet
// overhead, and on the crests flecks of the sun.
PaintedPictureS harbour_water()
{
    constexpr int SIDE = 128;
    const double step = show::HARBOUR_WATER_TILE / SIDE;
    return pictures::paint(SIDE, SIDE, 3, [step](int x, int y, std::uint8_t* p) {
        const float u = static_cast<float>(x * step), v = static_cast<float>(y * step);
        // The slope along the columns, which run towards the viewer: rising
        // towards him the water faces away and mirrors the sky higher up.
        const double slope =
            (show::harbour_swell(u, v + 0.05f) - show::harbour_swell(u, v - 0.05f)) / 0.1;
        const double towards = std::clamp(0.5 - 1.4 * slope, 0.0, 1.0);
        const double low_sky[3] = {236, 150, 150};
        const double high_sky[3] = {92, 62, 128};
        const double crest = std::max(0.0, show::harbour_swell(u, v) / 0.145 - 0.6);
        const double fleck = scatter(x / 2, y / 2) > 0.93 ? crest : 0.0;
        for (int c = 0; c < 3; ++c) {
            const double sky = high_sky[c] + (low_sky[c] - high_sky[c]) * towards;
            p[c] = pictures::byte_of(sky + 120.0 * fleck);
        }
    });
}

// The haze on the harbour's horizon: whole and of the far fog's colour in
// its lowest eighth (the last rows), turning to the dusk's violet as it
// thins out to nothing at its top.
PaintedPictureS harbour_haze()
{
    constexpr int ROWS = show::HARBOUR_HAZE_ROWS;
    const double foot[3] = {show::HARBOUR_HAZE.r, show::HARBOUR_HAZE.g, show::HARBOUR_HAZE.b};
    const double violet[3] = {0.42, 0.22, 0.45};
    return pictures::paint(4, ROWS, 4, [&](int, int y, std::uint8_t* p) {
        // 0 at the top of the whole foot, 1 on top.
        const double up = std::max(0.0, 1.0 - y / (ROWS - 1.0) - 0.125) / 0.875;
        const double thin = up * up * (3.0 - 2.0 * up);
        for (int c = 0; c < 3; ++c)
            p[c] = pictures::byte_of(255.0 * (foot[c] + (violet[c] - foot[c]) * thin));
        p[3] = pictures::byte_of(255.0 * std::pow(1.0 - up, 2.5));
    });
}

}  // namespace

float show::harbour_swell(float x, float z)
{
    const double k = TAU / HARBOUR_WATER_TILE;
    // Two long swells towards the shore and a chop across them.
    return static_cast<float>(0.08 * std::sin(2 * k * z) + 0.04 * std::sin(k * (x + 3 * z) + 1.0) +
                              0.025 * std::sin(k * (4 * x - z) + 2.0));
}

void show::add_harbour_pictures(ShowDocumentC& document)
{
    pictures::add_picture_file(document, new PngImporterC(), TOWER_STONE_PICTURE, write_png(tower_stone()));
    pictures::add_picture_file(document, new PngImporterC(), SEA_PICTURE, write_png(harbour_water()));
    pictures::add_picture_file(document, new PngImporterC(), HARBOUR_HAZE_PICTURE, write_png(harbour_haze()));
}
