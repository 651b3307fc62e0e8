/*
 * Gives the player one descriptor for each built-in class through a fixed run of register_class
 * calls; a further built-in class needs its own call here, placed with the registration order in
 * mind.
 */
#include "launcher/builtin_classes.h"

#include "player/runtime/demo_player.h"
#include "device/opengl/opengl_driver_desc.h"
#include "plugins/extimage/ext_image_effect.h"
#include "plugins/images/jpg_importer.h"
#include "plugins/images/png_importer.h"
#include "plugins/krt/krt_player_effect.h"
#include "plugins/krt/krt_scene_desc.h"

void register_builtin_classes(DemoPlayerC* player)
{
    player->register_class(opengl_driver_class_desc());
    player->register_class(ext_image_class_desc());
    player->register_class(jpg_importer_class_desc());
    player->register_class(png_importer_class_desc());
    player->register_class(krt_importer_class_desc());
    player->register_class(krt_player_class_desc());
}
