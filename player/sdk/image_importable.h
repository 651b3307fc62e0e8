#pragma once
#include "player/sdk/importable.h"

class GraphicsDriverC;

// An importable that yields an image and binds it as the current OpenGL
// texture. Operations follow those of ImportableI in this fixed order.
class ImageImportableI : public ImportableI {
public:
    // Flags of bind_texture.
    enum BindFlags {
        BIND_CLAMP = 0x10,   // clamp texture coordinates; else they repeat
        BIND_LINEAR = 0x20,  // filter linearly; else nearest
    };

    SuperClassIdC get_super_class_id() override { return SUPER_CLASS_IMAGE_IMPORTER; }

    // Size of the image in layout units.
    virtual float get_width() = 0;
    virtual float get_height() = 0;
    // The pixels as they are held.
    virtual int get_data_width() = 0;
    virtual int get_data_height() = 0;
    virtual int get_data_pitch() = 0;
    // Bits per pixel.
    virtual int get_data_bpp() = 0;
    virtual void* get_data() = 0;
    // Binds the image as the current 2D texture, uploading it on first use.
    virtual void bind_texture(GraphicsDriverC* device, int flags) = 0;
};
