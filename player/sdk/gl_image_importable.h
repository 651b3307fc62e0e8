#pragma once
#include "player/sdk/image_importable.h"

// An image importable that owns an OpenGL texture. Engine images and image
// effects reach the texture through these two operations, which follow
// those of ImageImportableI.
class GLImageImportableI : public ImageImportableI {
public:
    // Enables 2D texturing and binds the texture, uploading the picture when
    // there is none yet; `uploaded` is set to 1 when it had to upload, else 0.
    // Filters and wrap modes stay as they are. Returns the texture name.
    virtual unsigned int bind(GraphicsDriverC* device, unsigned char* uploaded) = 0;
    // Deletes the texture when there is one.
    virtual void delete_texture() = 0;
};
