/*
 * Turns encoded picture bytes into a file of the document and shows such files on a layer as
 * Extended Image effects with a name, a time range and a position.
 */
#include "content/picture_effects.h"

#include <cstring>
#include <utility>

#include "player/document/layer.h"
#include "player/sdk/active_range.h"
#include "player/sdk/file_handle.h"
#include "player/sdk/vector2_parameter.h"

namespace pictures {

FileHandleC* add_picture_file(ShowDocumentC& document, GLImageImporterC* importer, const char* name,
                              std::vector<std::uint8_t> file)
{
    importer->set_file(name, std::move(file));
    return document.files.add_importable(importer, 0);
}

ParameterI* named(ParamGroupI* group, const char* name)
{
    // Null entries are skipped, and when two parameters share the name the first one wins.
    for (int i = 0; i < group->get_param_count(); ++i)
        if (ParameterI* param = group->get_param(i); param && std::strcmp(param->get_name(), name) == 0)
            return param;
    return nullptr;
}

ExtImageEffectC* add_picture(LayerC* layer, const char* name, FileHandleC* file, float x, float y, int start,
                             int end)
{
    auto* effect = new ExtImageEffectC();
    effect->set_name(name);
    show::set_range(effect->get_active_range(), start, end);
    // A missing parameter, or one of another kind, is passed over silently by `set`, leaving the
    // effect's position untouched.
    set<Vector2ParameterC>(effect->transform_group()->get_param(ExtImageEffectC::POSITION), Vec2fC(x, y));
    effect->link_main_file(0, file);
    layer->insert_effect(effect);
    return effect;
}

}  // namespace pictures
