#include "launcher/builtin_classes.h"

#include "player/runtime/demo_player.h"
#include "player/runtime/exe_exports.h"
#include "plugins/extimage/ext_image_effect.h"
#include "plugins/krt/krt_player_effect.h"
#include "plugins/krt/krt_scene_desc.h"

ClassIdC BuiltinPluginDescC::get_required_device(int index) const
{
    return index == 0 ? CLASS_ID_OPENGL_DRIVER : ClassIdC();
}

namespace {

BuiltinPluginDescC g_oJpgImporterDesc(CLASS_TYPE_IMPORTER, ClassIdC(0x66600004, 0x10), SUPER_CLASS_IMAGE_IMPORTER,
                                      "OKT JPG Image");
BuiltinPluginDescC g_oPngImporterDesc(CLASS_TYPE_IMPORTER, ClassIdC(0x66600003, 0x10), SUPER_CLASS_IMAGE_IMPORTER,
                                      "OKT PNG Image");

}  // namespace

PluginClass::ClassDescC* jpg_importer_class_desc() { return &g_oJpgImporterDesc; }
PluginClass::ClassDescC* png_importer_class_desc() { return &g_oPngImporterDesc; }

void register_builtin_classes(DemoPlayerC* player)
{
    player->register_class(opengl_driver_class_desc());
    player->register_class(ext_image_class_desc());
    player->register_class(jpg_importer_class_desc());
    player->register_class(png_importer_class_desc());
    player->register_class(krt_importer_class_desc());
    player->register_class(krt_player_class_desc());
}
