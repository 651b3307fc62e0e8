/*
 * Paints a dusk seascape in floating-point colour, stamps the title over it, then packs the canvas
 * into 32-bit pixels and can save the result. Each pixel is computed on its own as sky or sea,
 * depending on its side of the horizon. The title comes last because it overwrites what lies
 * beneath. Saving is a separate step that accepts only a bitmap whose pixel count matches its
 * size.
 */
#include "content/title_bitmap.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "content/tiny_font.h"
#include "platform/title_bitmap_format.h"

namespace {

struct RgbS {
    float r, g, b;
};

RgbS mix(const RgbS& a, const RgbS& b, float t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

uint32_t pack(const RgbS& c)
{
    // Clamping comes before rounding, so a channel cannot spill into its neighbour's bits; 0.5
    // becomes 128.
    const auto channel = [](float v) { return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return 0xFF000000u | channel(c.r) << 16 | channel(c.g) << 8 | channel(c.b);
}

const RgbS SKY_TOP {0.10f, 0.07f, 0.22f};
const RgbS SKY_MIDDLE {0.42f, 0.22f, 0.45f};
const RgbS SKY_HORIZON {0.98f, 0.55f, 0.28f};
const RgbS SUN {1.0f, 0.82f, 0.45f};
const RgbS SEA_HORIZON {0.14f, 0.26f, 0.38f};
const RgbS SEA_BOTTOM {0.03f, 0.08f, 0.14f};
const RgbS TITLE {1.0f, 0.93f, 0.82f};
const RgbS SHADOW {0.08f, 0.05f, 0.15f};

}  // namespace

TitleBitmapS draw_title_bitmap(int width, int height, float sun_height)
{
    TitleBitmapS bitmap;
    // An empty size gives an empty bitmap, which write_title_bitmap refuses.
    if (width <= 0 || height <= 0)
        return bitmap;
    bitmap.width = width;
    bitmap.height = height;
    std::vector<RgbS> canvas(static_cast<size_t>(width) * height);

    const float horizon = 0.64f * height;
    const float radius = 0.11f * height;
    const float sun_x = 0.64f * width;
    // Height 1 lifts the centre by a full diameter. At 260 rows the horizon is 166.4 and the
    // radius 28.6, so 0.25 puts the centre at 152.1 and the sea hides the disc's lower part.
    const float sun_y = horizon - sun_height * 2.0f * radius;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            RgbS c;
            const float dx = x + 0.5f - sun_x;
            if (y < horizon) {
                const float t = y / horizon;
                // Both blends meet at SKY_MIDDLE when t is 0.55, so the gradient has no seam.
                c = t < 0.55f ? mix(SKY_TOP, SKY_MIDDLE, t / 0.55f) : mix(SKY_MIDDLE, SKY_HORIZON, (t - 0.55f) / 0.45f);
                // The sun with a soft glow around it.
                const float dy = y + 0.5f - sun_y;
                const float d = std::sqrt(dx * dx + dy * dy);
                // The glow is 0.45 at the disc's rim and falls by a factor of e every 1.6 radii.
                const float glow = std::exp(-std::max(0.0f, d - radius) / (1.6f * radius)) * 0.45f;
                c = mix(c, SUN, d <= radius ? 1.0f : glow);
            } else {
                const float t = (y - horizon) / (height - horizon);
                c = mix(SEA_HORIZON, SEA_BOTTOM, t);
                // The sun's reflection: broken streaks that widen towards the viewer.
                const float spread = radius * (0.8f + 1.6f * t);
                // The inner sine shifts the wave's phase along x, so the streaks ripple instead of
                // forming straight rows.
                const float streak = 0.5f + 0.5f * std::sin(y * 1.7f + std::sin(x * 0.21f) * 2.0f);
                const float across = std::max(0.0f, 1.0f - std::fabs(dx) / spread);
                c = mix(c, SUN, across * streak * (0.75f - 0.5f * t));
            }
            canvas[static_cast<size_t>(y) * width + x] = c;
        }
    }

    // The title, with a shadow, centred near the top.
    const int scale = std::max(
        1, std::min(width * 9 / 10 / std::max(1, tiny_font_text_width(SHOW_TITLE)), height / 8 / TINY_FONT_HEIGHT));
    // For 398 x 260 the width allows 358 / 83 = 4 and the height 32 / 7 = 4, so the text is 332
    // wide and starts at x 33.
    const int text_x = (width - tiny_font_text_width(SHOW_TITLE) * scale) / 2;
    const int text_y = height / 9;
    const auto plot_with = [&](const RgbS& colour) {
        return [&canvas, width, height, colour](int x, int y) {
            // Text can overrun a small picture, since the scale never drops below 1; pixels
            // outside are dropped.
            if (x >= 0 && x < width && y >= 0 && y < height)
                canvas[static_cast<size_t>(y) * width + x] = colour;
        };
    };
    const int offset = std::max(1, scale / 2);
    // The shadow goes first so that the title covers it where they overlap.
    tiny_font_draw(SHOW_TITLE, text_x + offset, text_y + offset, scale, plot_with(SHADOW));
    tiny_font_draw(SHOW_TITLE, text_x, text_y, scale, plot_with(TITLE));

    bitmap.pixels.resize(canvas.size());
    std::transform(canvas.begin(), canvas.end(), bitmap.pixels.begin(), pack);
    return bitmap;
}

std::string write_title_bitmap(const TitleBitmapS& bitmap, const std::string& path)
{
    if (bitmap.width <= 0 || bitmap.height <= 0 || static_cast<uint32_t>(bitmap.width) > TITLE_BITMAP_MAX_SIDE ||
        static_cast<uint32_t>(bitmap.height) > TITLE_BITMAP_MAX_SIDE ||
        bitmap.pixels.size() != static_cast<size_t>(bitmap.width) * bitmap.height)
        return "no picture to write";
    const std::string temporary = path + ".part";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file)
        return "cannot create " + temporary;
    // Width and height precede the pixels, all in the machine's own byte order.
    const uint32_t header[2] = {static_cast<uint32_t>(bitmap.width), static_cast<uint32_t>(bitmap.height)};
    bool ok = std::fwrite(header, sizeof(header), 1, file) == 1 &&
        std::fwrite(bitmap.pixels.data(), sizeof(uint32_t), bitmap.pixels.size(), file) == bitmap.pixels.size();
    // fclose stands first so the file is closed even after a failed write; it can also report
    // buffered data that did not reach the disk.
    ok = std::fclose(file) == 0 && ok;
    if (!ok || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return "cannot write " + path;
    }
    return "";
}
