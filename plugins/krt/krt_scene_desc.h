#pragma once
#include "player/sdk/class_desc.h"

// The class descriptor of the scene importer; one static instance.
class KrtSceneDescC : public PluginClass::ClassDescC {
public:
    DataObjectI* create() override;
    int get_class_type() const override { return CLASS_TYPE_IMPORTER; }
    ClassIdC get_class_id() const override;
    SuperClassIdC get_super_class_id() const override { return SUPER_CLASS_IMPORTER; }
    const char* get_name() const override { return "OKT KRT Scene"; }
    const char* get_description() const override { return "OKT KRT Scene Importer"; }
    const char* get_author() const override;
    const char* get_legal_notice() const override;
    const char* get_web_address() const override;
    const char* get_help_file() const override;
    int get_extension_count() const override { return 1; }
    const char* get_extension(int index) const override { return index == 0 ? "krt" : nullptr; }
    // Draws through the OpenGL device.
    int get_required_device_count() const override { return 1; }
    ClassIdC get_required_device(int index) const override;
};

// The one descriptor the launcher registers.
PluginClass::ClassDescC* krt_importer_class_desc();
