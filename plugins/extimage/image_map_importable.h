#pragma once
#include <cstdint>
#include "player/sdk/importable.h"

inline constexpr SuperClassIdC SUPER_CLASS_IMAGE_MAPS{0x2020305};

// Named regions of an image, four corner points each, in image pixels. The
// classes that implement it come from plugin modules.
class ImageMapImportableI : public ImportableI {
public:
    SuperClassIdC get_super_class_id() override { return SUPER_CLASS_IMAGE_MAPS; }
    virtual uint16_t get_map_count() = 0;
    virtual const char* get_map_name(int index) = 0;
    // x0, y0, x1, y1, x2, y2, x3, y3.
    virtual void get_map_corners(uint16_t index, uint16_t* corners) = 0;
};
