#pragma once
// Pictures of the show: painting them, filing them in the document and
// showing them through Extended Image effects.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "content/picture_writer.h"
#include "content/show_builder.h"
#include "player/sdk/param_list_group.h"
#include "plugins/extimage/ext_image_effect.h"
#include "plugins/images/gl_image_importer.h"

namespace pictures {

// Render group values: switches and the blend factors' list positions.
constexpr int OFF = 0;
constexpr int ON = 1;
constexpr int SRC_ZERO = 0;
constexpr int SRC_ALPHA = 5;
constexpr int DST_ONE = 1;
constexpr int DST_SRC_COLOR = 2;
constexpr int DST_ONE_MINUS_SRC_ALPHA = 5;

// A colour level rounded into a byte.
inline std::uint8_t byte_of(double value)
{
    return static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L));
}

// A picture of `channels` bytes a pixel, each pixel painted by pixel(x, y, bytes).
template <typename Paint>
PaintedPictureS paint(int width, int height, int channels, Paint&& pixel)
{
    PaintedPictureS picture{width, height, channels, std::vector<std::uint8_t>(size_t(width) * height * channels)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixel(x, y, &picture.pixels[(size_t(y) * width + x) * channels]);
    return picture;
}

// The picture file in the document under the name, through the importer.
FileHandleC* add_picture_file(ShowDocumentC& document, GLImageImporterC* importer, const char* name,
                              std::vector<std::uint8_t> file);
// The group's parameter of the name, or null.
ParameterI* named(ParamGroupI* group, const char* name);
// The parameter's constant value, when the parameter is of the kind.
template <typename Param, typename Value>
void set(ParameterI* param, Value value)
{
    if (auto* p = dynamic_cast<Param*>(param))
        p->set_value(0, &value);
}

// An Extended Image effect showing the file centred at (x, y), on during
// [start, end) ticks after its layer's start.
ExtImageEffectC* add_picture(LayerC* layer, const char* name, FileHandleC* file, float x, float y, int start,
                             int end);

}  // namespace pictures
