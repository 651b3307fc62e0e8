#pragma once
#include "player/sdk/class_desc.h"

// Descriptor of the OpenGL device driver: the class the launcher registers
// first and the one the executable's own exports publish.
class OpenGLDriverDescC : public PluginClass::ClassDescC {
public:
    DataObjectI* create() override;
    int get_class_type() const override { return CLASS_TYPE_DEVICE_DRIVER; }
    ClassIdC get_class_id() const override { return CLASS_ID_OPENGL_DRIVER; }
    SuperClassIdC get_super_class_id() const override { return SUPER_CLASS_GRAPHICS_DRIVER; }
    const char* get_name() const override { return "OpenGL Device Driver"; }
    const char* get_description() const override { return "OpenGL Device Driver"; }
    const char* get_author() const override { return ""; }
    const char* get_legal_notice() const override { return ""; }
    const char* get_web_address() const override { return ""; }
    const char* get_help_file() const override { return "res://OpenGLDeviceHelp.html"; }
};

// The one static descriptor of the driver.
PluginClass::ClassDescC* opengl_driver_class_desc();
