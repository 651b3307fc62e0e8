/*
 * Loads the document the content tool wrote into a player and checks what came out of it. The
 * fixture loads it afresh for its tests, which then read the scene and file list from the player.
 * One test builds the show again in memory and walks both copies side by side, turning parameters
 * into text so that file links can be compared by position instead of by pointer. Others work on
 * the loaded copy alone: its settings, the bytes its KRT scenes save, the nesting of time ranges,
 * the graph of scenes drawn in scenes, and movement from one second to the next. A test outside
 * the fixture writes a document of its own and expects silence on standard error.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "content/content_files.h"
#include "content/demo_document.h"
#include "content/krt_effects_show.h"
#include "content/krt_show.h"
#include "content/show.h"
#include "player/runtime/scene_effect.h"
#include "player/runtime/scene_importer.h"
#include "player/runtime/scene_image_importer.h"
#include "player/sdk/file_parameter.h"
#include "player/sdk/int_parameter.h"
#include "player/sdk/vector2_parameter.h"
#include "player/sdk/vector3_parameter.h"
#include "device/opengl/opengl_driver_desc.h"
#include "player/document/file_list.h"
#include "player/document/layer.h"
#include "player/document/scene.h"
#include "player/runtime/demo_player.h"
#include "player/sdk/device_registry.h"
#include "player/sdk/active_range.h"
#include "player/sdk/anim_controller.h"
#include "player/sdk/anim_key.h"
#include "player/sdk/file_handle.h"
#include "plugins/krt/krt_param_group.h"
#include "plugins/krt/krt_player_effect.h"
#include "plugins/krt/krt_player_groups.h"
#include "plugins/krt/krt_scene_params.h"
#include "plugins/krt/krt_scene_desc.h"
#include "plugins/krt/krt_scene_importer.h"
#include "player/document/mem_chunk_writer.h"
#include "tests/content/content_output.h"
#include "tests/player/document/document_fakes.h"
#include "player/sdk/color_parameter.h"
#include "player/sdk/float_parameter.h"
#include "player/sdk/param_list_group.h"
#include "plugins/extimage/ext_image_effect.h"
#include "plugins/extimage/image_attributes_param_group.h"
#include "plugins/images/jpg_importer.h"
#include "plugins/images/png_importer.h"

namespace {

// The player as after init, with the OpenGL driver, the Scene classes and
// the Scene to Image importer.
class ShowPlayerC : public DemoPlayerC {
public:
    ShowPlayerC()
    {
        // The registry has to exist before the first class is registered. The descriptors
        // registered by address are members of this object, so they are already constructed when
        // this body runs.
        m_pDeviceRegistry = new DeviceRegistryC();
        register_class(&m_effect);
        register_class(&m_importer);
        register_class(SceneImageImporterDescC::instance());
        register_class(&m_device);
        register_class(&m_picture_effect);
        register_class(jpg_importer_class_desc());
        register_class(png_importer_class_desc());
        register_class(krt_importer_class_desc());
        register_class(krt_player_class_desc());
    }

    // The load's result; `boxes` gets what the load wrote to standard error.
    int load(const std::vector<uint8_t>& bytes, std::string& boxes)
    {
        // Capture starts just before the load and ends just after it, so the text holds this
        // load's output and nothing a test prints around it. It also keeps an expected or
        // unexpected report out of the test log until an assertion prints it.
        testing::internal::CaptureStderr();
        const int result = load_document_memory(bytes.data(), static_cast<int>(bytes.size()));
        boxes = testing::internal::GetCapturedStderr();
        return result;
    }

private:
    SceneEffectDescC m_effect;
    SceneImporterDescC m_importer;
    OpenGLDriverDescC m_device;
    ExtImageDescC m_picture_effect;
};

// GoogleTest makes a new fixture object for each test, so each one gets its own player and its own
// load, and a test that changes the loaded objects cannot affect the next.
class DemoDocumentTest : public testing::Test {
protected:
    void SetUp() override
    {
        const std::vector<uint8_t> bytes = read_content_file(CONTENT_DEMO_FILE);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests may use the
        // scene and file list without checking that the file was read and loaded.
        ASSERT_FALSE(bytes.empty()) << content_path(CONTENT_DEMO_FILE);
        std::string boxes;
        // On failure the assertion prints the captured text, which is where the player says why
        // the load failed.
        ASSERT_EQ(m_oPlayer.load(bytes, boxes), CHUNK_OK) << boxes;
        EXPECT_EQ(boxes, "");
        m_pScene = m_oPlayer.get_scene();
        m_pFiles = m_oPlayer.get_file_list();
    }

    ShowPlayerC m_oPlayer;
    // Both pointers are taken from the player after a successful load and stay null if SetUp stops
    // before that.
    SceneC* m_pScene = nullptr;
    FileListC* m_pFiles = nullptr;
};

// Gives null for a null file and for a file whose importable is no Scene importer, such as a
// picture. Callers use it both to fetch a scene and to ask whether a file holds one.
SceneC* nested_scene(FileHandleC* file)
{
    auto* nested = file ? dynamic_cast<SceneImporterC*>(file->get_importable()) : nullptr;
    return nested ? nested->get_scene() : nullptr;
}

// Looks the handle up by address. A link that is unset or points outside the list gives -1, so the
// text made from it reads "file -1" and still compares equal between two documents that both lack
// the link.
int index_of(const FileListC& files, const FileHandleC* file)
{
    for (int i = 0; i < files.get_file_count(); ++i)
        if (files.get_file(i) == file)
            return i;
    return -1;
}

// Times at which the tests look at values: before, at and between keys, and
// after the last.
const int SAMPLE_TIMES[] = {-100, 0, 1000, 2048, 3333, 4096 * 5, 4096 * 17 + 77, 4096 * 33, 4096 * 52, 4096 * 70};

// What a parameter gives at the sample times, in a form both documents can
// compare: file links by their file's index.
std::vector<std::string> sampled(ParameterI* param, const FileListC& files)
{
    // The dynamic casts pick the typed get_value. std::to_string writes floats with six decimals,
    // so 0.1234561 and 0.1234564 give the same text, and differences that small are not seen here.
    std::vector<std::string> values;
    for (int t : SAMPLE_TIMES) {
        std::string v;
        if (auto* vector = dynamic_cast<Vector2ParameterC*>(param)) {
            Vec2fC out;
            vector->get_value(t, out);
            v = std::to_string(out.x) + "," + std::to_string(out.y);
        } else if (auto* integer = dynamic_cast<IntParameterC*>(param)) {
            int out = 0;
            integer->get_value(t, out);
            v = std::to_string(out);
        } else if (auto* real = dynamic_cast<FloatParameterC*>(param)) {
            float out = 0;
            real->get_value(t, out);
            v = std::to_string(out);
        } else if (auto* colour = dynamic_cast<ColorParameterC*>(param)) {
            ColorC out(0, 0, 0, 0);
            colour->get_value(t, out);
            v = std::to_string(out.r) + "," + std::to_string(out.g) + "," + std::to_string(out.b) + "," +
                std::to_string(out.a);
        } else if (auto* link = dynamic_cast<FileParameterC*>(param)) {
            FileHandleC* file = nullptr;
            int local = 0;
            link->get_value(t, file, local);
            // The handles of the two documents are different objects, so the pointer itself cannot
            // be compared. The position in the list can, as long as both lists keep the same
            // order.
            v = "file " + std::to_string(index_of(files, file)) + " at " + std::to_string(local);
        } else {
            // A kind not handled above gives only its type number, the same at each sample time.
            // For such parameters the comparison covers the type and not the value; a new kind
            // needs a branch of its own to have its values compared.
            v = "kind " + std::to_string(param->get_type());
        }
        values.push_back(v);
    }
    return values;
}

std::vector<int> range_of(const ActiveRangeC* range)
{
    // The start goes first and the key times follow, so comparing two of these vectors checks the
    // start, the number of keys and each key's time at once.
    std::vector<int> times {range->get_start()};
    for (int i = 0; i < range->get_key_count(); ++i)
        times.push_back(range->get_key_time(i));
    return times;
}

// Channels are compared with no tolerance: saving and loading must give back the same floats, not
// merely close ones.
void expect_same_colour(const ColorC& a, const ColorC& b, const std::string& where)
{
    EXPECT_EQ(a.r, b.r) << where;
    EXPECT_EQ(a.g, b.g) << where;
    EXPECT_EQ(a.b, b.b) << where;
    EXPECT_EQ(a.a, b.a) << where;
}

// The built scene is the reference: its counts drive the loops and its names build the text that
// locates a failure, from scene to layer, effect and parameter. Scenes linked by an effect are not
// followed here. The link is compared by file index, and the caller compares the linked scenes
// file by file.
void expect_same_scene(const SceneC& built, const FileListC& built_files, const SceneC& loaded,
                       const FileListC& loaded_files, const std::string& where)
{
    EXPECT_STREQ(loaded.get_name(), built.get_name()) << where;
    EXPECT_EQ(loaded.get_width(), built.get_width()) << where;
    EXPECT_EQ(loaded.get_height(), built.get_height()) << where;
    EXPECT_EQ(loaded.get_length(), built.get_length()) << where;
    EXPECT_EQ(loaded.get_tempo(), built.get_tempo()) << where;
    EXPECT_EQ(loaded.get_beats(), built.get_beats()) << where;
    EXPECT_EQ(loaded.get_accuracy(), built.get_accuracy()) << where;
    expect_same_colour(*loaded.get_clear_color(), *built.get_clear_color(), where);
    // The counts are asserted, here and at each level below, because the loops index both scenes
    // with the built one's count. A fatal failure leaves only this function, and the caller goes
    // on to its next comparison.
    ASSERT_EQ(loaded.get_layer_count(), built.get_layer_count()) << where;
    for (int l = 0; l < built.get_layer_count(); ++l) {
        const LayerC* b = built.get_layer(l);
        const LayerC* d = loaded.get_layer(l);
        const std::string layer = where + " layer " + b->get_name();
        EXPECT_STREQ(d->get_name(), b->get_name()) << layer;
        EXPECT_EQ(d->get_flags(), b->get_flags()) << layer;
        EXPECT_EQ(range_of(d->get_active_range()), range_of(b->get_active_range())) << layer;
        ASSERT_EQ(d->get_effect_count(), b->get_effect_count()) << layer;
        for (int e = 0; e < b->get_effect_count(); ++e) {
            EffectI* be = b->get_effect(e);
            EffectI* de = d->get_effect(e);
            const std::string effect = layer + " effect " + std::to_string(e) + " " + be->get_name();
            EXPECT_EQ(de->get_class_id(), be->get_class_id()) << effect;
            EXPECT_STREQ(de->get_name(), be->get_name()) << effect;
            EXPECT_EQ(de->get_flags(), be->get_flags()) << effect;
            EXPECT_EQ(range_of(de->get_active_range()), range_of(be->get_active_range())) << effect;
            ASSERT_EQ(de->get_gizmo_count(), be->get_gizmo_count()) << effect;
            for (int g = 0; g < be->get_gizmo_count(); ++g) {
                ParamGroupI* bg = be->get_gizmo(g);
                ParamGroupI* dg = de->get_gizmo(g);
                EXPECT_STREQ(dg->get_name(), bg->get_name()) << effect;
                ASSERT_EQ(dg->get_param_count(), bg->get_param_count()) << effect;
                for (int p = 0; p < bg->get_param_count(); ++p) {
                    ParameterI* bp = bg->get_param(p);
                    ParameterI* dp = dg->get_param(p);
                    const std::string param = effect + " " + bp->get_name();
                    EXPECT_EQ(dp->get_type(), bp->get_type()) << param;
                    EXPECT_EQ(dp->get_flags(), bp->get_flags()) << param;
                    // A parameter may have no controller, which counts as no keys. Values are
                    // compared only at the sample times, so the key count is checked as well and
                    // catches a lost or added key that lies between them.
                    const int built_keys = bp->get_controller() ? bp->get_controller()->get_key_count() : 0;
                    const int loaded_keys = dp->get_controller() ? dp->get_controller()->get_key_count() : 0;
                    EXPECT_EQ(loaded_keys, built_keys) << param;
                    EXPECT_EQ(sampled(dp, loaded_files), sampled(bp, built_files)) << param;
                }
            }
        }
    }
}

// Every Scene effect of a scene with the time range (in the scene's ticks)
// it is on.
void for_each_effect(const SceneC& scene, const std::function<void(const LayerC*, EffectI*)>& visit)
{
    for (int l = 0; l < scene.get_layer_count(); ++l)
        for (int e = 0; e < scene.get_layer(l)->get_effect_count(); ++e)
            visit(scene.get_layer(l), scene.get_layer(l)->get_effect(e));
}

TEST_F(DemoDocumentTest, HasTheShowsSettings)
{
    EXPECT_STREQ(m_pScene->get_name(), "Main Scene");
    EXPECT_EQ(m_pScene->get_width(), 800);
    EXPECT_EQ(m_pScene->get_height(), 600);
    EXPECT_EQ(m_pScene->get_tempo(), 120);
    EXPECT_EQ(m_pScene->get_beats(), 8);
    // Ticks in a second: 256 * 120 * 8 / 60 = 4096. The tests that count seconds as 4096 ticks
    // hold only for this tempo and these beats.
    EXPECT_EQ(256 * m_pScene->get_tempo() * m_pScene->get_beats() / 60, 4096);
    // About eighty seconds.
    EXPECT_GE(m_pScene->get_length(), 75 * 4096);
    EXPECT_LE(m_pScene->get_length(), 85 * 4096);
    const ColorC* clear = m_pScene->get_clear_color();
    EXPECT_EQ(clear->a, 1.0f);
    EXPECT_GT(clear->r + clear->g + clear->b, 0.0f) << "the clear colour is the default black";
    EXPECT_GE(m_pScene->get_layer_count(), 4);
    EXPECT_EQ(m_oPlayer.get_music_file_name(), "music.mp3");
    DeviceRegistryC* devices = m_oPlayer.get_device_registry();
    // Asserted, not expected, because the next line reads device 0.
    ASSERT_EQ(devices->get_device_count(), 1);
    EXPECT_EQ(devices->get_device(0)->get_class_id(), ClassIdC(0, 10000));
}

TEST_F(DemoDocumentTest, HoldsTheShowAsBuilt)
{
    // The show is built again in this process, so what is compared is a scene that never left
    // memory with one that was written to the file and loaded.
    ShowDocumentC built;
    build_show(built);
    // File links store their file's position.
    for (int i = 0; i < built.files.get_file_count(); ++i)
        built.files.get_file(i)->set_save_index(i);
    expect_same_scene(built.scene, built.files, *m_pScene, *m_pFiles, "main");
    // The loop below uses one index for both lists, which also makes order part of the check: file
    // i must be the same file in both.
    ASSERT_EQ(m_pFiles->get_file_count(), built.files.get_file_count());
    for (int i = 0; i < built.files.get_file_count(); ++i) {
        // Pictures are compared by their stored bytes as well as by class and name, so the file
        // has to carry the image data itself unchanged, and the loaded copy must also report that
        // it is loaded.
        if (auto* picture = dynamic_cast<GLImageImporterC*>(built.files.get_file(i)->get_importable())) {
            auto* loaded = dynamic_cast<GLImageImporterC*>(m_pFiles->get_file(i)->get_importable());
            ASSERT_NE(loaded, nullptr) << "file " << i;
            EXPECT_EQ(loaded->get_class_id(), picture->get_class_id()) << "file " << i;
            EXPECT_STREQ(loaded->get_file_name(), picture->get_file_name()) << "file " << i;
            EXPECT_TRUE(loaded->is_loaded()) << "file " << i;
            EXPECT_EQ(*loaded->get_stored_bytes(), *picture->get_stored_bytes()) << "file " << i;
            continue;
        }
        // Files of other importers (the 3D scenes) have tests of their own.
        if (!show::scene_of(built.files.get_file(i)))
            continue;
        SceneC* loaded = nested_scene(m_pFiles->get_file(i));
        ASSERT_NE(loaded, nullptr) << "file " << i;
        // Both full file lists are passed along, since a nested scene's own links also point into
        // the document's list.
        expect_same_scene(*show::scene_of(built.files.get_file(i)), built.files, *loaded, *m_pFiles,
                          "file " + std::to_string(i));
    }
}

TEST_F(DemoDocumentTest, EveryLoadedSceneSavesTheBytesItWasReadFrom)
{
    // Each 3D scene read from the document and written again gives back the
    // bytes the document holds for it: the load left out no object and
    // changed no data, and every object kept its saved ID.
    const std::vector<uint8_t> document = read_content_file(CONTENT_DEMO_FILE);
    int scenes = 0;
    for (int i = 0; i < m_pFiles->get_file_count(); ++i) {
        auto* scene = dynamic_cast<KrtSceneImporterC*>(m_pFiles->get_file(i)->get_importable());
        if (!scene)
            continue;
        MemChunkWriterC writer;
        writer.open("", 0);
        ASSERT_EQ(scene->save(&writer), 0) << scene->get_file_name();
        const std::vector<uint8_t>& again = writer.bytes();
        // The saved bytes are looked for as one unbroken run anywhere in the document, so the test
        // needs no knowledge of where the scene's chunks lie. A single changed byte, or a changed
        // object order, breaks the run.
        EXPECT_NE(std::search(document.begin(), document.end(), again.begin(), again.end()), document.end())
            << scene->get_file_name() << ": " << again.size() << " bytes not found in the document";
        ++scenes;
    }
    // The exact count keeps the test from passing when the loop found no scenes or fewer than the
    // show has. It has to change when the show gains or loses a 3D scene.
    EXPECT_EQ(scenes, 7);
}

TEST_F(DemoDocumentTest, RangesLieInsideTheirScenesAndLayers)
{
    // The main scene and the nested ones go through the same checks, each against its own length.
    std::vector<SceneC*> scenes {m_pScene};
    for (int i = 0; i < m_pFiles->get_file_count(); ++i)
        if (SceneC* nested = nested_scene(m_pFiles->get_file(i)))
            scenes.push_back(nested);
    // On and off keys in pairs, rising; every span inside [0, limit).
    const auto expect_spans = [](const ActiveRangeC* range, int offset, int limit, const std::string& where) {
        const int count = range->get_key_count();
        // One on key and one off key are the least a range can have to be on at all. The assertion
        // leaves only this lambda, so the remaining ranges are still checked.
        ASSERT_GE(count, 2) << where << " is never on";
        EXPECT_EQ(count % 2, 0) << where;
        for (int k = 0; k < count; ++k) {
            // Effect keys count from the start of their layer, so the offset brings them to the
            // scene's ticks before the limit is applied. With a layer on from 8192 to 20480,
            // effect keys 0 and 12288 become 8192 and 20480, and both pass: a key equal to the
            // limit is accepted.
            const int time = offset + range->get_key_time(k);
            EXPECT_GE(time, 0) << where;
            EXPECT_LE(time, limit) << where;
            if (k > 0) {
                // Strictly rising, so two keys at the same time fail: they would make an empty
                // span.
                EXPECT_LT(range->get_key_time(k - 1), range->get_key_time(k)) << where;
            }
        }
    };
    for (SceneC* scene : scenes) {
        ASSERT_NE(scene, nullptr);
        for_each_effect(*scene, [&](const LayerC* layer, EffectI* effect) {
            const ActiveRangeC* on = layer->get_active_range();
            const std::string where = std::string(scene->get_name()) + "/" + layer->get_name();
            expect_spans(on, 0, scene->get_length(), where);
            const int layer_start = on->get_key_time(0);
            // The limit is the layer's last key. An effect that ran longer would be cut off when
            // its layer goes off.
            expect_spans(effect->get_active_range(), layer_start, on->get_key_time(on->get_key_count() - 1),
                         where + "/" + effect->get_name());
        });
    }
}

TEST_F(DemoDocumentTest, EveryNestedSceneIsPlayedAndNoneContainsItself)
{
    // The nested scenes each scene's effects link.
    std::map<const SceneC*, std::set<const SceneC*>> links;
    std::vector<const SceneC*> scenes {m_pScene};
    for (int i = 0; i < m_pFiles->get_file_count(); ++i)
        if (const SceneC* nested = nested_scene(m_pFiles->get_file(i)))
            scenes.push_back(nested);
    for (const SceneC* scene : scenes) {
        // Collects one edge for each drawn scene, from the scene that holds the effect to the
        // scene it shows. Assertions inside end the visit of this one effect and not the test.
        for_each_effect(*scene, [&](const LayerC*, EffectI* effect) {
            // Pictures end the nesting, each showing a picture file, unless
            // the picture is a nested scene drawn through Scene to Image.
            if (auto* picture = dynamic_cast<ExtImageEffectC*>(effect)) {
                FileHandleC* file = nullptr;
                int local = 0;
                dynamic_cast<FileParameterC*>(
                    picture->attributes_group()->get_param(ImageAttributesParamGroupC::IMAGE_SOURCE))
                    ->get_value(0, file, local);
                ASSERT_NE(file, nullptr) << effect->get_name();
                // A picture can get its image from another scene through the Scene to Image
                // importer. That counts as nesting as much as a Scene effect does: left out, a
                // loop through such a picture would go unnoticed and a scene used only this way
                // would seem never played.
                if (auto* drawn = dynamic_cast<SceneImageImporterC*>(file->get_importable())) {
                    ASSERT_NE(nested_scene(drawn->get_linked_file()), nullptr) << effect->get_name();
                    links[scene].insert(nested_scene(drawn->get_linked_file()));
                    return;
                }
                EXPECT_NE(dynamic_cast<GLImageImporterC*>(file->get_importable()), nullptr) << effect->get_name();
                return;
            }
            auto* scene_effect = dynamic_cast<SceneEffectC*>(effect);
            // Other effects (the 3D scenes) link no nested scene.
            if (!scene_effect)
                return;
            FileHandleC* file = scene_effect->scene()->get_file(0);
            ASSERT_NE(nested_scene(file), nullptr)
                << scene->get_name() << "/" << effect->get_name() << " links no scene";
            links[scene].insert(nested_scene(file));
            const ColorC* inner = nested_scene(file)->get_clear_color();
            const ColorC* outer = scene->get_clear_color();
            // One differing channel among red, green and blue is enough; alpha is not looked at.
            // The check applies to Scene effects only, since pictures have returned above.
            EXPECT_FALSE(inner->r == outer->r && inner->g == outer->g && inner->b == outer->b)
                << nested_scene(file)->get_name() << " has the clear colour of the scene it is drawn in";
        });
    }
    // Depth first from the main scene: a scene met again on its own path
    // would make the Scene effect draw it forever.
    std::set<const SceneC*> reached;
    // Holds the scenes from the main one down to the one being visited, and not all those seen so
    // far. A scene shared by two parents is therefore fine: main to A to C and main to B to C
    // passes, while A to C to A fails.
    std::vector<const SceneC*> path;
    std::function<void(const SceneC*)> visit = [&](const SceneC* scene) {
        // The assertion returns before the scene is pushed or its links are followed, so a loop is
        // reported once and the recursion ends instead of running on.
        for (const SceneC* on_path : path)
            ASSERT_NE(on_path, scene) << scene->get_name() << " contains itself";
        reached.insert(scene);
        path.push_back(scene);
        // Indexing the map adds an empty set for a scene without links. Insertion into a std::map
        // leaves references to other entries valid, so the sets being walked further up the
        // recursion are not disturbed.
        for (const SceneC* nested : links[scene])
            visit(nested);
        path.pop_back();
    };
    visit(m_pScene);
    for (const SceneC* scene : scenes)
        EXPECT_TRUE(reached.count(scene)) << scene->get_name() << " is never played";
}

// What a 3D layer's own tracks hold at its effect's time, read on its
// scene's clock: its subjects drifting, rising, swaying.
void scene_tracks_at(KrtPlayerEffectC& effect, int effect_time, std::vector<float>& values)
{
    KrtSceneParamsC* params = effect.scene_params();
    // An effect without scene parameters adds no values.
    if (!params)
        return;
    // The neutral values: with scale 1 and shift 0 the scene's clock equals the effect's.
    float scale = 1.0f, shift = 0.0f;
    static_cast<FloatParameterC*>(effect.transform_group()->get_param(KrtTransformParamGroupC::TIME_SCALE))
        ->get_value(effect_time, scale);
    static_cast<FloatParameterC*>(effect.transform_group()->get_param(KrtTransformParamGroupC::TIME_SHIFT))
        ->get_value(effect_time, shift);
    // Effect ticks become seconds, are scaled, then shifted by seconds, and become ticks again. At
    // effect time 8192 with scale 0.5 and shift 3, that is 2 * 0.5 + 3 = 4 seconds, or 16384
    // ticks. The cast drops the fraction of a tick.
    const int ticks = static_cast<int>((static_cast<double>(effect_time) / 4096.0 * scale + shift) * 4096.0);
    for (int g = 0; g < params->get_group_count(); ++g) {
        const KrtParamGroupC* group = params->get_group_at(g);
        // An empty group slot is skipped by the test for null. Parameters of other kinds than the
        // four below add nothing, so a change in them does not count as movement.
        for (int i = 0; group && i < group->get_param_count(); ++i) {
            ParameterI* param = group->get_param(i);
            if (auto* f = dynamic_cast<FloatParameterC*>(param)) {
                float v = 0.0f;
                f->get_value(ticks, v);
                values.push_back(v);
            } else if (auto* v2 = dynamic_cast<Vector2ParameterC*>(param)) {
                Vec2fC v;
                v2->get_value(ticks, v);
                values.insert(values.end(), {v.x, v.y});
            } else if (auto* v3 = dynamic_cast<Vector3ParameterC*>(param)) {
                Vec3fC v(0.0f, 0.0f, 0.0f);
                v3->get_value(ticks, v);
                values.insert(values.end(), {v.x, v.y, v.z});
            } else if (auto* c = dynamic_cast<ColorParameterC*>(param)) {
                ColorC v;
                c->get_value(ticks, v);
                values.insert(values.end(), {v.r, v.g, v.b, v.a});
            }
        }
    }
}

// The boxes of the main scene's effects that are on at a frame time, and
// what the 3D layers' tracks hold then.
std::vector<float> boxes_at(const SceneC& scene, int time)
{
    std::vector<float> boxes;
    for_each_effect(scene, [&](const LayerC* layer, EffectI* effect) {
        const ActiveRangeC* on = layer->get_active_range();
        if (!on->is_active(time))
            return;
        // Times are taken down level by level: the layer's range is asked in scene ticks, the
        // effect's range in ticks from the layer's start, and parameters in ticks from the
        // effect's start. With a layer starting at 40960 and an effect at 4096, scene time 49152
        // gives local 8192 and effect time 4096.
        const int local = time - on->get_start();
        if (!effect->get_active_range()->is_active(local))
            return;
        const int effect_time = local - effect->get_active_range()->get_start();
        if (auto* krt = dynamic_cast<KrtPlayerEffectC*>(effect)) {
            // 3D layers add the values of their tracks in place of a box, as their movement can
            // lie wholly inside the scene they play.
            scene_tracks_at(*krt, effect_time, boxes);
            return;
        }
        // Only pictures and nested scenes place boxes.
        if (!dynamic_cast<ExtImageEffectC*>(effect) && !dynamic_cast<SceneEffectC*>(effect))
            return;
        Vec2fC position;
        Vec2fC scale;
        if (auto* picture = dynamic_cast<ExtImageEffectC*>(effect)) {
            ParamListGroupC* transform = picture->transform_group();
            dynamic_cast<Vector2ParameterC*>(transform->get_param(ExtImageEffectC::POSITION))
                ->get_value(effect_time, position);
            dynamic_cast<Vector2ParameterC*>(transform->get_param(ExtImageEffectC::SCALE))
                ->get_value(effect_time, scale);
        } else {
            // The test above let only pictures and Scene effects through, so what is no picture is
            // a Scene effect and the static cast holds.
            auto* scene_effect = static_cast<SceneEffectC*>(effect);
            scene_effect->position()->get_value(effect_time, position);
            scene_effect->scale()->get_value(effect_time, scale);
        }
        // Values are appended without a mark of which effect they came from. Two results can be
        // compared because effects are visited in the same order each time; one that goes on or
        // off changes the list's length or contents and so counts as movement too.
        boxes.insert(boxes.end(), {position.x, position.y, scale.x, scale.y});
    });
    return boxes;
}

// A good show builds and writes its document without a word on standard
// error: every picture a scene names is in the document before the scene.
TEST(DemoDocumentBuild, WritesTheDocumentWithoutAWarning)
{
    // Written to the temporary directory, so the tool's own output, which the other tests load, is
    // left alone.
    const std::string path = testing::TempDir() + "demo_document_build_test.dmo";
    testing::internal::CaptureStderr();
    const int result = write_demo_document(path);
    const std::string said = testing::internal::GetCapturedStderr();
    // Removed before the expectations, so the file does not stay behind when one of them fails.
    std::remove(path.c_str());
    EXPECT_EQ(result, 0);
    EXPECT_EQ(said, "");
}

// Once the sun has set, the night's sky moves with the night scenes'
// cameras: from then on what moves is in their 3D layers' tracks.
TEST_F(DemoDocumentTest, SomethingMovesEverySecond)
{
    // Ticks in a second at the show's tempo and beats.
    const int second = 4096;
    // Both times compared lie inside the scene, so a last part shorter than a second is not looked
    // at. Only the state at the two whole seconds counts: one changed value among the effects that
    // are on is enough. Movement inside a nested scene is not seen, since only the main scene's
    // effects are read.
    for (int t = 0; t + second < m_pScene->get_length(); t += second)
        EXPECT_NE(boxes_at(*m_pScene, t), boxes_at(*m_pScene, t + second)) << "still from " << t / second << " s";
}

}  // namespace
