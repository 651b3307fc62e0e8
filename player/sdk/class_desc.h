#pragma once
#include "player/sdk/class_id.h"

class DataObjectI;

// What get_class_type reports.
enum ClassType : int {
    CLASS_TYPE_EFFECT = 1,
    CLASS_TYPE_IMPORTER = 2,
    CLASS_TYPE_DEVICE_DRIVER = 3,
    CLASS_TYPE_SCENE_TO_IMAGE = 4,  // the built-in Scene to Image importer
    CLASS_TYPE_SCENE_IMPORTER = 5,  // the built-in Scene importer
};

namespace PluginClass {

// Static descriptor of one plugin class. Closed plugin modules implement and
// call these operations by position: the order must not change.
class ClassDescC {
public:
    virtual ~ClassDescC() = default;
    // A new object of the class, owned by the caller (freed with
    // DataObjectI::release).
    virtual DataObjectI* create() = 0;
    virtual int get_class_type() const = 0;
    virtual ClassIdC get_class_id() const = 0;
    virtual SuperClassIdC get_super_class_id() const = 0;
    virtual const char* get_name() const = 0;
    virtual const char* get_description() const = 0;
    virtual const char* get_author() const = 0;
    virtual const char* get_legal_notice() const = 0;
    virtual const char* get_web_address() const = 0;
    virtual const char* get_help_file() const = 0;
    // File-name extensions an importer accepts; none by default.
    virtual int get_extension_count() const { return 0; }
    virtual const char* get_extension(int /*index*/) const { return nullptr; }
    // Device classes the class needs; none by default.
    virtual int get_required_device_count() const { return 0; }
    virtual ClassIdC get_required_device(int /*index*/) const { return ClassIdC(); }
};

}  // namespace PluginClass
