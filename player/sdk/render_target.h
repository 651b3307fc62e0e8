#pragma once
#include "player/sdk/device_part.h"

class GraphicsDriverC;

// What init's kind asks for.
enum RenderTargetKind : int {
    RENDER_TARGET_TEXTURE = 1,  // also usable as a texture
};

// What read_pixels reads.
enum ReadPixelsKind : int {
    READ_PIXELS_RGB = 1,      // 3 bytes a pixel
    READ_PIXELS_RGBA = 2,     // 4 bytes
    READ_PIXELS_ALPHA = 3,    // 1 byte
    READ_PIXELS_DEPTH = 4,    // 1 float
    READ_PIXELS_STENCIL = 5,  // 1 byte
};

// The abstract render buffer. Its operations follow those of DevicePartC in
// this fixed order.
class RenderTargetC : public DevicePartC {
public:
    SuperClassIdC get_super_class_id() override { return SUPER_CLASS_RENDER_TARGET; }
    int save(ChunkWriterI* /*writer*/) override { return 0; }
    int load(ChunkFileReaderC* /*reader*/) override { return 0; }

    virtual void set_render_device(GraphicsDriverC* driver) = 0;
    virtual bool init(int kind, int width, int height) = 0;
    // Ends drawing into the buffer (and copies it into its texture for kind 1).
    virtual void flush() = 0;
    virtual void bind_texture(GraphicsDriverC* driver, int unused) = 0;
    // `destination` holds width x height pixels of the kind's size.
    virtual void read_pixels(int kind, void* destination) = 0;
};
