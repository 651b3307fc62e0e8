/*
 * Rebuilds the choices of "Selection" when another map file is linked, then lets the base class
 * pass the change on. Changes to other parameters go straight to the base class.
 */
#include "plugins/extimage/image_attributes_param_group.h"

#include "player/sdk/anim_controller.h"
#include "player/sdk/file_handle.h"
#include "player/sdk/file_parameter.h"
#include "player/sdk/int_parameter.h"
#include "plugins/extimage/image_map_importable.h"

int ImageAttributesParamGroupC::notify_parent(int param_id, int time)
{
    int result = 0;
    if (param_id == IMAGE_MAPS) {
        result = 1;
        if (auto* selection = dynamic_cast<IntParameterC*>(get_param(SELECTION))) {
            // The old choices name maps of another file: start again from
            // the whole image, without keys.
            selection->set_flags(selection->get_flags() & ~0x101);
            if (AnimControllerC* track = selection->get_controller()) {
                // Removing the first key until none is left avoids tracking indices that shift
                // with each removal.
                while (track->get_key_count() > 0)
                    track->del_key(0);
            }
            const int whole = -1;
            selection->set_value(0, &whole);
            selection->clear_labels();
            selection->add_label(-1, "whole image");
            auto* maps = dynamic_cast<FileParameterC*>(get_param(IMAGE_MAPS));
            FileHandleC* file = nullptr;
            int local_time = 0;
            if (maps)
                maps->get_value(time, file, local_time);
            auto* importable = file ? dynamic_cast<ImageMapImportableI*>(file->get_importable()) : nullptr;
            // Without a usable map file, "whole image" stays the only label.
            if (importable) {
                const uint16_t count = importable->get_map_count();
                // Three maps give the range -1 to 2, with -1 still standing for the whole image.
                selection->set_min_max(-1, count - 1);
                for (int i = 0; i < count; ++i)
                    selection->add_label(i, importable->get_map_name(i));
            }
        }
    }
    // Runs after the rebuild, so whoever is told of the change finds the new choices in place.
    ParamListGroupC::notify_parent(param_id, time);
    return result;
}
