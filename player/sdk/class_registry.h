#pragma once
#include <memory>
#include <string>
#include <vector>

#include "player/sdk/class_desc.h"

class DataObjectI;
class PluginDllC;

// The player's class factory: every class descriptor it knows, in
// registration order with the module each came from, and the plugin modules
// it loaded. Lookups by class ID take the first match, so registration order
// is the order of precedence. Operations in this fixed order.
class ClassRegistryC {
public:
    ClassRegistryC();
    ClassRegistryC(const ClassRegistryC&) = delete;
    ClassRegistryC& operator=(const ClassRegistryC&) = delete;

    // Unloads every module, then frees the entries.
    virtual ~ClassRegistryC();
    // Loads every "*.dll" of `folder` that reports interface version 7 and
    // registers its descriptors under the module's file name. The current
    // directory is the same afterwards.
    virtual void load_plugins(const char* folder);
    // Registers a static descriptor under "<internal>"; null is ignored.
    virtual void register_internal_class(PluginClass::ClassDescC* desc);
    // A new object of the first class with this ID, or null.
    virtual DataObjectI* create_class(const ClassIdC& class_id);
    virtual int get_class_count();
    virtual PluginClass::ClassDescC* get_classdesc_by_id(const ClassIdC& class_id);
    // Null outside 0 .. count - 1.
    virtual PluginClass::ClassDescC* get_classdesc(int index);
    // The module name of an entry, or null outside 0 .. count - 1.
    virtual const char* get_dll_name(int index);

private:
    struct Entry {
        PluginClass::ClassDescC* desc;
        std::string module;
    };

    void scan_current_directory();

    std::vector<std::unique_ptr<PluginDllC>> m_aModules;
    std::vector<Entry> m_aEntries;
};
