// The 3D scenes' files and layers: each scene saved into the document
// through the scene importer and shown by a KRT Player layer whose
// cameras cut on the beat.
#include "content/krt_show.h"

#include "content/buoys_show.h"
#include "content/harbour_pictures.h"
#include "content/harbour_show.h"

#include "engine/core/tsg_host_context.h"
#include "engine/core/tsg_stream.h"
#include "engine/scene/tsg_node.h"
#include "player/document/file_list.h"
#include "player/document/layer.h"
#include "player/sdk/active_range.h"
#include "player/sdk/anim_controller.h"
#include "player/sdk/anim_key.h"
#include "player/sdk/file_handle.h"
#include "player/sdk/importable.h"
#include "player/sdk/float_parameter.h"
#include "player/sdk/int_parameter.h"
#include "player/sdk/tick_clock.h"
#include "player/sdk/vector2_parameter.h"
#include "plugins/krt/krt_player_effect.h"
#include "plugins/krt/krt_player_groups.h"
#include "plugins/krt/krt_scene_importer.h"

namespace {

// The document's files by name, as the scene's image references look them up.
class DocumentFilesC : public HostFileListI {
public:
    explicit DocumentFilesC(const FileListC& files) : m_oFiles(files) {}
    FileHandleC* find_file(const char* name, const ClassIdC&, const SuperClassIdC& super_class) override
    {
        FileHandleC* file = m_oFiles.find_file(name);
        ImportableI* importable = file ? file->get_importable() : nullptr;
        if (!importable || importable->get_super_class_id().get_value() != super_class.get_value())
            return nullptr;
        return file;
    }

private:
    const FileListC& m_oFiles;
};

}  // namespace

namespace show {

FileHandleC* add_krt_scene(ShowDocumentC& document, const char* name, TsgNode* root)
{
    auto* importer = new KrtSceneImporterC();
    importer->set_file_name(name);
    *importer->get_root() = root;
    importer->collect_cameras();
    // Image references find their pictures now, so that the link's bind
    // enters the files in the effect's table.
    DocumentFilesC files(document.files);
    // Tracks built now (the morphs') count the show's ticks: the document's
    // load keeps them as saved.
    shared_tick_clock() = TickClockC(SHOW_TEMPO, SHOW_BEATS, SHOW_ACCURACY);
    TsgHostContext context(&files, &shared_tick_clock());
    TsgHostContextScope scope(context);
    TsgStream stream;
    stream.Insert(root);
    stream.ResolveHostFiles(&context);
    return document.files.add_importable(importer, 0);
}

KrtPlayerEffectC* add_krt_player(LayerC* layer, const char* name, FileHandleC* scene, float x, float y, float width,
                                 float height, int start, int end)
{
    auto* effect = new KrtPlayerEffectC();
    effect->set_name(name);
    show::set_range(effect->get_active_range(), start, end);
    const Vec2fC position(x, y);
    const Vec2fC size(width, height);
    static_cast<Vector2ParameterC*>(effect->transform_group()->get_param(KrtTransformParamGroupC::POSITION))
        ->set_value(0, &position);
    static_cast<Vector2ParameterC*>(effect->attributes_group()->get_param(KrtAttributesParamGroupC::SIZE))
        ->set_value(0, &size);
    // The bind checks the Kiro keys against the show's frame grid.
    shared_tick_clock() = TickClockC(SHOW_TEMPO, SHOW_BEATS, SHOW_ACCURACY);
    effect->link_main_file(0, scene);
    layer->insert_effect(effect);
    return effect;
}

void set_scene_time(KrtPlayerEffectC* effect, float scale, float shift)
{
    KrtTransformParamGroupC* transform = effect->transform_group();
    static_cast<FloatParameterC*>(transform->get_param(KrtTransformParamGroupC::TIME_SCALE))->set_value(0, &scale);
    static_cast<FloatParameterC*>(transform->get_param(KrtTransformParamGroupC::TIME_SHIFT))->set_value(0, &shift);
}

void set_picture_scale(KrtPlayerEffectC* effect, float scale_x, float scale_y)
{
    const Vec2fC scale(scale_x, scale_y);
    static_cast<Vector2ParameterC*>(effect->transform_group()->get_param(KrtTransformParamGroupC::SCALE))
        ->set_value(0, &scale);
}

void cut_cameras(KrtPlayerEffectC* effect, std::initializer_list<int> cameras, double every_beats)
{
    auto* camera = static_cast<IntParameterC*>(effect->attributes_group()->get_param(KrtAttributesParamGroupC::CAMERA));
    camera->add_flags(ParameterI::FLAG_ANIMATED);
    int i = 0;
    for (int index : cameras) {
        camera->set_value(beats(every_beats * i), &index);
        ++i;
    }
    // The cycle closes on the first camera again, so that the last one keeps
    // its full share before the track repeats.
    if (cameras.size() > 0) {
        const int first = *cameras.begin();
        camera->set_value(beats(every_beats * i), &first);
    }
    AnimControllerC* track = camera->get_controller();
    for (int k = 0; track && k < track->get_key_count(); ++k)
        track->get_key(k)->set_flags(AnimKeyC::FLAG_STEP);
    if (track) {
        track->set_end_ort(AnimControllerC::MODE_REPEAT);
        track->prepare();
    }
}

KrtPlayerEffectC* add_krt_place(SceneC& main, const KrtShowPlaceS& place, const char* name, FileHandleC* scene)
{
    LayerC* layer = add_layer(&main, place.layer, place.start, place.end);
    return add_krt_player(layer, name, scene, place.x, place.y, place.width, place.height, 0, place.end - place.start);
}

}  // namespace show

void build_krt_show(ShowDocumentC& document, SceneC& main)
{
    using namespace show;
    add_harbour_pictures(document);
    FileHandleC* harbour_file = add_krt_scene(document, "harbour.krt", harbour());
    FileHandleC* buoys_file = add_krt_scene(document, "buoys.krt", buoys());

    cut_cameras(add_krt_place(main, KRT_HARBOUR, "Harbour", harbour_file), {0, 1, 3, 2}, 8);
    KrtPlayerEffectC* night_buoys = add_krt_place(main, KRT_BUOYS, "Buoys", buoys_file);
    // A shot of each camera, the front one closing the show.
    cut_cameras(night_buoys, {0, 1, 2}, 8);
    // The night's swell is slower than the evening's.
    set_scene_time(night_buoys, 0.75f, 0.0f);
}
