#pragma once
#include "player/sdk/device_part.h"

// The document's graphics device entry: the OpenGL device driver, class
// (0, 10000), which keeps no data of its own in the document.
class ShowOpenGlDeviceC : public DevicePartC {
public:
    ShowOpenGlDeviceC* create() override { return new ShowOpenGlDeviceC(); }
    SuperClassIdC get_super_class_id() override { return SUPER_CLASS_GRAPHICS_DRIVER; }
    ClassIdC get_class_id() override { return CLASS_ID_OPENGL_DRIVER; }
    const char* get_class_name() override { return "OpenGL Device Driver"; }
    bool is_driver() override { return true; }
    int save(ChunkWriterI*) override { return 0; }
    int load(ChunkFileReaderC*) override { return 0; }
};
