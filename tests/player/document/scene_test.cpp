/*
 * Checks how a scene reads its chunks, survives a save and load, copies itself and visits its
 * effects. Tests of single chunks build their bytes with ChunkFixtureC and pass them to
 * load_scene, which puts a RegistryReaderC on them. Tests of whole scenes start from make_scene
 * and look for its values afterwards. Those that load layers also pass a class registry, through
 * which the effects are created.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "player/document/layer.h"
#include "player/document/scene.h"
#include "player/sdk/active_range.h"
#include "tests/player/document/fake_classes.h"
#include "tests/player/document/registry_reader.h"

namespace {

// The calls fix the order of the fields in the chunk: the spare word stands between beats and
// accuracy, so swapping the last two arguments would test the wrong field.
void put_settings(ChunkFixtureC& f, int version, const char* name, int width, int height, int length, int tempo,
                  int beats, int spare, int accuracy)
{
    f.begin(SceneC::CHUNK_SETTINGS, version).text(name).i32(width).i32(height).i32(length).i32(tempo);
    f.i32(beats).i32(spare).i32(accuracy).end();
}

// When the reader does not open, this returns -1 and leaves both the scene and errors as they
// were. Errors are copied out before the return because the reader ends with this function. With
// keep_settings the chunks go through read_chunks directly, with its flag set.
int load_scene(const std::vector<uint8_t>& bytes, SceneC& scene, ClassRegistryC* registry = nullptr,
               std::vector<std::string>* errors = nullptr, bool keep_settings = false)
{
    RegistryReaderC reader(bytes, registry);
    if (reader.open_result() != CHUNK_OK)
        return -1;
    const int result = keep_settings ? scene.read_chunks(&reader, true) : scene.load(&reader);
    if (errors)
        *errors = reader.errors();
    return result;
}

// What a new scene holds; used to show that a load has left the settings alone.
void expect_defaults(const SceneC& scene)
{
    EXPECT_EQ(scene.get_width(), 640);
    EXPECT_EQ(scene.get_height(), 480);
    EXPECT_EQ(scene.get_length(), 0x5000);
    EXPECT_EQ(scene.get_tempo(), 120);
    EXPECT_EQ(scene.get_beats(), 4);
    EXPECT_EQ(scene.get_accuracy(), 2);
    EXPECT_STREQ(scene.get_name(), "");
}

TEST(Scene, SettingsAreReadOnlyFromAVersionOneChunk)
{
    ChunkFixtureC skipped;
    put_settings(skipped, 2, "Newer", 800, 600, 327680, 120, 8, 4, 4);
    SceneC scene;
    EXPECT_EQ(load_scene(skipped.finish(), scene), CHUNK_OK);
    expect_defaults(scene);

    ChunkFixtureC read;
    put_settings(read, 1, "Main Scene", 800, 600, 327680, 120, 8, 4, 4);
    SceneC main;
    EXPECT_EQ(load_scene(read.finish(), main), CHUNK_OK);
    EXPECT_STREQ(main.get_name(), "Main Scene");
    EXPECT_EQ(main.get_width(), 800);
    EXPECT_EQ(main.get_height(), 600);
    EXPECT_EQ(main.get_length(), 327680);
    EXPECT_EQ(main.get_beats(), 8);
    EXPECT_EQ(main.get_accuracy(), 4);
    EXPECT_EQ(main.get_spare_word(), 4);

    SceneC kept;
    // The same bytes as above, but with the flag set: the load succeeds and the settings chunk
    // changes nothing.
    EXPECT_EQ(load_scene(read.finish(), kept, nullptr, nullptr, true), CHUNK_OK);
    expect_defaults(kept);
}

TEST(Scene, SettingsThatNoClockCanUseAreRejected)
{
    struct Case {
        int tempo;
        int beats;
        int accuracy;
    };
    // Zero is tried in each of the three fields, then a negative tempo, then negative beats and
    // accuracy together.
    for (const Case& c : {Case{0, 8, 4}, Case{120, 0, 4}, Case{120, 8, 0}, Case{-120, 8, 4}, Case{120, -1, -1}}) {
        ChunkFixtureC f;
        put_settings(f, 1, "Bad", 800, 600, 1000, c.tempo, c.beats, 4, c.accuracy);
        SceneC scene;
        std::vector<std::string> errors;
        EXPECT_EQ(load_scene(f.finish(), scene, nullptr, &errors), CHUNK_ERROR);
        // The name and size in the chunk are valid, yet none of them may be stored: the check has
        // to come before the first field is set.
        expect_defaults(scene);
        const std::string text = "Load Scene: Settings with tempo " + std::to_string(c.tempo) + ", beats " +
                                 std::to_string(c.beats) + " and accuracy " + std::to_string(c.accuracy) +
                                 " cannot be played.";
        EXPECT_EQ(errors, (std::vector<std::string>{text}));
    }
}

TEST(Scene, MarkersOfTheSameTimeKeepTheLaterAndEndSorted)
{
    // Two of the four version 1 markers share time 500, so three remain, and "drop again" replaces
    // "drop". The version 2 marker is skipped without failing the load.
    ChunkFixtureC f;
    f.begin(SceneC::CHUNK_MARKER).text("drop").i32(500).end();
    f.begin(SceneC::CHUNK_MARKER).text("start").i32(0).end();
    f.begin(SceneC::CHUNK_MARKER).text("drop again").i32(500).end();
    f.begin(SceneC::CHUNK_MARKER).text("middle").i32(250).end();
    f.begin(SceneC::CHUNK_MARKER, 2).text("newer").i32(100).end();
    SceneC scene;
    EXPECT_EQ(load_scene(f.finish(), scene), CHUNK_OK);
    ASSERT_EQ(scene.get_marker_count(), 3);
    EXPECT_EQ(scene.get_marker(0)->m_sName, "start");
    EXPECT_EQ(scene.get_marker(1)->m_sName, "middle");
    EXPECT_EQ(scene.get_marker(2)->m_sName, "drop again");
    EXPECT_EQ(scene.get_marker(2)->m_iTime, 500);
    EXPECT_EQ(scene.get_marker(3), nullptr);
}

TEST(Scene, ShortChunkFailsTheLoad)
{
    // Two floats, where a colour has four components.
    ChunkFixtureC f;
    f.begin(SceneC::CHUNK_CLEAR_COLOR).f32(1.0f).f32(0.5f).end();
    SceneC scene;
    EXPECT_EQ(load_scene(f.finish(), scene), CHUNK_ERROR);
}

OwnedObject<SceneC> make_scene()
{
    OwnedObject<SceneC> scene(new SceneC());
    scene->set_name("Main Scene");
    scene->set_settings(800, 600, 327680, 120, 8, 4);
    scene->set_word_b(77);
    scene->set_clear_color(ColorC(0.25f, 0.5f, 0.75f, 1.0f));
    for (const char* name : {"Back", "Front"}) {
        LayerC* layer = LayerC::create_layer(nullptr);
        layer->set_name(name);
        // Effect and layer share a name, so a test can tell from an effect which layer it came
        // with.
        auto* effect = new FakeEffectC();
        effect->set_name(name);
        layer->insert_effect(effect);
        scene->add_layer(layer);
    }
    // Added out of time order, so that sorting on load has something to do.
    scene->add_marker(900, "late");
    scene->add_marker(100, "early");
    return scene;
}

TEST(Scene, SaveAndLoadKeepEverything)
{
    // Loading creates the effects by class id, so their classes must be registered before
    // load_scene runs.
    FakeClassesC classes;
    auto scene = make_scene();
    int saved = -1;
    const auto bytes = save_document(scene.get(), &saved);
    EXPECT_EQ(saved, 0);
    SceneC loaded;
    EXPECT_EQ(load_scene(bytes, loaded, &classes.registry), CHUNK_OK);
    EXPECT_STREQ(loaded.get_name(), "Main Scene");
    EXPECT_EQ(loaded.get_width(), 800);
    EXPECT_EQ(loaded.get_height(), 600);
    EXPECT_EQ(loaded.get_length(), 327680);
    EXPECT_EQ(loaded.get_tempo(), 120);
    EXPECT_EQ(loaded.get_beats(), 8);
    EXPECT_EQ(loaded.get_accuracy(), 4);
    EXPECT_EQ(loaded.get_word_b(), 77);
    EXPECT_EQ(loaded.get_clear_color()->g, 0.5f);
    EXPECT_EQ(loaded.get_clear_color()->b, 0.75f);
    ASSERT_EQ(loaded.get_layer_count(), 2);
    EXPECT_STREQ(loaded.get_layer(0)->get_name(), "Back");
    EXPECT_STREQ(loaded.get_layer(1)->get_effect(0)->get_name(), "Front");
    EXPECT_EQ(loaded.get_layer(1)->get_parent(), &loaded);
    EXPECT_EQ(loaded.get_layer(2), nullptr);
    // Markers are saved in list order and come back sorted.
    ASSERT_EQ(loaded.get_marker_count(), 2);
    EXPECT_EQ(loaded.get_marker(0)->m_sName, "early");
    EXPECT_EQ(loaded.get_marker(1)->m_iTime, 900);
}

TEST(Scene, FailingLayerFailsTheScene)
{
    auto scene = make_scene();
    const auto bytes = save_document(scene.get());
    ClassRegistryC empty;
    SceneC loaded;
    std::vector<std::string> errors;
    EXPECT_EQ(load_scene(bytes, loaded, &empty, &errors), CHUNK_ERROR);
    // The empty registry cannot create the first layer's effect. That layer is already in the
    // scene when the load stops, and the second is never added, hence one layer and one error.
    EXPECT_EQ(loaded.get_layer_count(), 1);
    EXPECT_EQ(errors.size(), 1u);
}

TEST(Scene, InitializeEffectsVisitsLayersAndEffectsInOrder)
{
    auto scene = make_scene();
    // The new effect lands in front, so the name set on effect 0 goes to it and the older one
    // stays "Back". The 1 at the end of the log entries is the first argument of
    // initialize_effects.
    scene->get_layer(0)->insert_effect(new FakeEffectC());
    scene->get_layer(0)->get_effect(0)->set_name("Back 0");
    // Drops what earlier tests and the building of the scene may have logged.
    fake_log().clear();
    scene->initialize_effects(1, nullptr, nullptr);
    EXPECT_EQ(fake_log(),
              (std::vector<std::string>{"init effect Back 0 1", "init effect Back 1", "init effect Front 1"}));
    SceneC empty;
    empty.initialize_effects(1, nullptr, nullptr);
}

TEST(Scene, CopyDuplicatesLayersButNotTheSize)
{
    auto scene = make_scene();
    SceneC copy;
    copy.copy(scene.get());
    EXPECT_STREQ(copy.get_name(), "Main Scene");
    EXPECT_EQ(copy.get_beats(), 8);
    // Width and length stay at the defaults, although the source has 800 and 327680.
    EXPECT_EQ(copy.get_width(), 640);
    EXPECT_EQ(copy.get_length(), 0x5000);
    EXPECT_EQ(copy.get_marker_count(), 2);
    ASSERT_EQ(copy.get_layer_count(), 2);
    EXPECT_NE(copy.get_layer(0), scene->get_layer(0));
    EXPECT_EQ(copy.get_layer(0)->get_parent(), &copy);
    // The source goes first, so a layer or effect shared with it would already be freed when the
    // name is read.
    scene.reset();
    EXPECT_STREQ(copy.get_layer(1)->get_effect(0)->get_name(), "Front");
}

}  // namespace
