#pragma once
#include <initializer_list>
#include <string>

#include "player/sdk/class_registry.h"
#include "player/sdk/class_desc.h"
#include "player/sdk/data_object.h"

// Objects a document names by class ID are used as what their descriptor's
// class type says, and only then: an effect chunk naming an importer must
// not be cast to an effect.
enum class TypedClassResult {
    CREATED,
    MISSING,     // no such class, or its descriptor made nothing
    WRONG_TYPE,  // the class exists but is of another type
};

// Creates the first registered class with that ID when its type is one of
// `types`. Only virtual operations of the registry are called, so the
// document library does not link the runtime.
inline DataObjectI* create_typed_class(ClassRegistryC* registry, const ClassIdC& class_id,
                                       std::initializer_list<int> types, TypedClassResult& result)
{
    result = TypedClassResult::MISSING;
    PluginClass::ClassDescC* desc = registry ? registry->get_classdesc_by_id(class_id) : nullptr;
    if (!desc)
        return nullptr;
    bool wanted = false;
    for (int type : types)
        wanted = wanted || desc->get_class_type() == type;
    if (!wanted) {
        result = TypedClassResult::WRONG_TYPE;
        return nullptr;
    }
    DataObjectI* object = desc->create();
    if (object)
        result = TypedClassResult::CREATED;
    return object;
}

// The error text of a class that a document names but that cannot be used:
// `prefix` + name + " (0x%08x, 0x%08x)" + the ending for the result.
inline std::string typed_class_error(const char* prefix, const char* name, const ClassIdC& class_id,
                                     const char* missing_ending, const char* wrong_type_ending,
                                     TypedClassResult result)
{
    std::string text = prefix;
    text += name ? name : "";
    text += " ";
    text += class_id.to_text();
    text += result == TypedClassResult::WRONG_TYPE ? wrong_type_ending : missing_ending;
    return text;
}
