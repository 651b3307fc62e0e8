/*
 * Describes the scene importer to the player with fixed values and makes a new, empty importer on
 * each create call.
 */
#include "plugins/krt/krt_scene_desc.h"

#include "plugins/krt/krt_scene_importer.h"

DataObjectI* KrtSceneDescC::create() { return new KrtSceneImporterC(); }

ClassIdC KrtSceneDescC::get_class_id() const { return CLASS_ID_KRT_SCENE; }

const char* KrtSceneDescC::get_author() const { return "OKT"; }

const char* KrtSceneDescC::get_legal_notice() const { return "Copyright (c) OKT"; }

const char* KrtSceneDescC::get_web_address() const { return "http://www.okt.example"; }

const char* KrtSceneDescC::get_help_file() const { return "int://KrtSceneImport.html"; }

ClassIdC KrtSceneDescC::get_required_device(int index) const
{
    return index == 0 ? CLASS_ID_OPENGL_DRIVER : ClassIdC();
}

PluginClass::ClassDescC* krt_importer_class_desc()
{
    // Built on the first call and kept until the program ends, so callers must not delete it.
    static KrtSceneDescC desc;
    return &desc;
}
