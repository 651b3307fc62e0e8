#pragma once
// The class descriptors the launcher hands the player before the embedded
// plugin modules: the OpenGL device driver, then the five built-in plugin
// classes. A placeholder descriptor stands for a plugin not built yet: its
// create makes nothing, so a document that uses the class reports it as not
// created.
#include "player/sdk/class_desc.h"

class DemoPlayerC;

// Descriptor of a built-in plugin class known by its identity only.
class BuiltinPluginDescC : public PluginClass::ClassDescC {
public:
    constexpr BuiltinPluginDescC(int class_type, ClassIdC class_id, SuperClassIdC super_class_id, const char* name)
        : m_iClassType(class_type), m_oClassId(class_id), m_oSuperClassId(super_class_id), m_sName(name)
    {
    }

    DataObjectI* create() override { return nullptr; }
    int get_class_type() const override { return m_iClassType; }
    ClassIdC get_class_id() const override { return m_oClassId; }
    SuperClassIdC get_super_class_id() const override { return m_oSuperClassId; }
    const char* get_name() const override { return m_sName; }
    const char* get_description() const override { return m_sName; }
    const char* get_author() const override { return ""; }
    const char* get_legal_notice() const override { return ""; }
    const char* get_web_address() const override { return ""; }
    const char* get_help_file() const override { return ""; }
    // Each draws through the OpenGL device.
    int get_required_device_count() const override { return 1; }
    ClassIdC get_required_device(int index) const override;

private:
    int m_iClassType;
    ClassIdC m_oClassId;
    SuperClassIdC m_oSuperClassId;
    const char* m_sName;
};


// Registers the OpenGL device driver and the five, in that order.
void register_builtin_classes(DemoPlayerC* player);
