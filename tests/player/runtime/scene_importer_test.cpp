/*
 * Checks the three built-in scene classes through a player's class registry, then the scene
 * importer alone: what it reports about the scene nested in it, which files that scene links, and
 * how it saves, loads, initialises and copies. The tests change the nested scene through
 * get_scene() and read the result back through the importer's own interface. Saved data goes
 * through an in-memory writer and reader, with an outer chunk around what the importer writes. The
 * effect log is shared state, so the test that reads it clears it first.
 */
#include <gtest/gtest.h>

#include "player/document/mem_chunk_writer.h"
#include "player/runtime/demo_player.h"
#include "player/runtime/scene_effect.h"
#include "player/runtime/scene_image_importer.h"
#include "player/runtime/scene_importer.h"
#include "player/sdk/anim_controller.h"
#include "player/sdk/chunk_reader.h"
#include "tests/player/document/document_fakes.h"
#include "tests/player/runtime/scene_test_support.h"

namespace {

TEST(SceneClasses, InitRegistersTheThreeDescriptorsInOrder)
{
    DemoPlayerC player;
    ASSERT_TRUE(player.init(nullptr, 0));
    ClassRegistryC* registry = player.get_class_registry();
    ASSERT_EQ(registry->get_class_count(), 3);
    struct Expected {
        ClassIdC id;
        int type;
        uint32_t super_class;
        const char* name;
        const char* help;
    };
    // Rows stand in registration order, because the loop below matches row i to registry index i:
    // the effect has the lowest id, 10, yet comes last.
    const Expected expected[] = {
        {ClassIdC(0, 11), 5, 0x2000000, "Scene", "int://SceneImport.html"},
        {ClassIdC(0, 12), 4, 0x2000001, "Scene to Image", "int://SceneToImageImport.html"},
        {ClassIdC(0, 10), 1, 0x1000000, "Scene Effect", "int://SceneEffect.html"},
    };
    for (int i = 0; i < 3; ++i) {
        PluginClass::ClassDescC* desc = registry->get_classdesc(i);
        ASSERT_NE(desc, nullptr);
        EXPECT_EQ(desc->get_class_id(), expected[i].id) << i;
        EXPECT_EQ(desc->get_class_type(), expected[i].type) << i;
        EXPECT_EQ(desc->get_super_class_id().get_value(), expected[i].super_class) << i;
        EXPECT_STREQ(desc->get_name(), expected[i].name) << i;
        EXPECT_STREQ(desc->get_description(), expected[i].name) << i;
        EXPECT_STREQ(desc->get_help_file(), expected[i].help) << i;
        EXPECT_EQ(desc->get_extension_count(), 0) << i;
        EXPECT_EQ(desc->get_required_device_count(), 0) << i;
        EXPECT_EQ(desc->get_required_device(0), ClassIdC()) << i;
        EXPECT_STREQ(registry->get_dll_name(i), "<internal>") << i;
    }
    // What the registry makes by these IDs is the built-in classes.
    OwnedObject<DataObjectI> effect(registry->create_class(ClassIdC(0, 10)));
    // dynamic_cast gives null for a missing object as well as for one of another class, so one
    // check covers both.
    EXPECT_NE(dynamic_cast<SceneEffectC*>(effect.get()), nullptr);
    OwnedObject<DataObjectI> importer(registry->create_class(ClassIdC(0, 11)));
    EXPECT_NE(dynamic_cast<SceneImporterC*>(importer.get()), nullptr);
    OwnedObject<DataObjectI> image(registry->create_class(ClassIdC(0, 12)));
    EXPECT_NE(dynamic_cast<SceneImageImporterC*>(image.get()), nullptr);
}

TEST(SceneImporter, AnswersForItsNestedScene)
{
    SceneImporterC importer;
    SceneC* scene = importer.get_scene();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(importer.get_class_id(), ClassIdC(0, 11));
    EXPECT_EQ(importer.get_super_class_id(), SUPER_CLASS_IMPORTER);
    EXPECT_STREQ(importer.get_class_name(), "Scene");
    EXPECT_EQ(importer.get_default_effect(), ClassIdC(0, 10));
    EXPECT_FALSE(importer.import_file("x.dmo", nullptr));
    EXPECT_TRUE(importer.has_properties());
    EXPECT_FALSE(importer.equals(&importer));

    EXPECT_TRUE(importer.init_new(nullptr));
    // Until the scene is given a name of its own the file name reads "Scene"; after set_name it
    // follows the scene.
    EXPECT_STREQ(importer.get_file_name(), "Scene");
    scene->set_name("Sky");
    EXPECT_STREQ(importer.get_file_name(), "Sky");

    set_scene(scene, 640, 480, ColorC(0, 0, 0, 1), 8192);
    for (int i = 0; i < 3; ++i)
        add_layer(scene);
    EXPECT_STREQ(importer.get_info(), "640 x 480, 3 layers");
    EXPECT_EQ(importer.get_duration(nullptr), 8192);
    EXPECT_FLOAT_EQ(importer.get_start_time(nullptr), 0.0f);
    // Length x accuracy (4) / 256.
    EXPECT_FLOAT_EQ(importer.get_end_time(nullptr), 128.0f);
}

TEST(SceneImporter, InfoTextIsSharedByAllInstances)
{
    SceneImporterC first;
    SceneImporterC second;
    set_scene(first.get_scene(), 800, 600, ColorC());
    set_scene(second.get_scene(), 10, 20, ColorC());
    const char* text = first.get_info();
    EXPECT_STREQ(text, "800 x 600, 0 layers");
    // The second call writes into the buffer that text points at, so 800 x 600 had to be compared
    // before it; a caller who needs the text later must copy it.
    EXPECT_EQ(second.get_info(), text);
    EXPECT_STREQ(text, "10 x 20, 0 layers");
}

// A scene whose effects link files in every way the count distinguishes.
class SceneReferencesTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_pA = m_oFiles.add_importable(new FakeImageC("a.png"), 0);
        m_pB = m_oFiles.add_importable(new FakeImageC("b.png"), 0);
        m_pC = m_oFiles.add_importable(new FakeImageC("c.png"), 0);
    }

    // The importer is a local of the test body and is destroyed before this fixture member, so the
    // list outlives the scene that links its files.
    FileListC m_oFiles;
    FileHandleC* m_pA = nullptr;
    FileHandleC* m_pB = nullptr;
    FileHandleC* m_pC = nullptr;
};

// Links are numbered by layer, then by effect within the layer, then by key. The first layer gives
// c.png, the second a.png at 0 and b.png at 100, so the count is 1 + 2 = 3; the unlinked effect
// and the empty key take no index.
TEST_F(SceneReferencesTest, CountsConstantLinksOnceAndAnimatedLinksPerKeyWithAFile)
{
    SceneImporterC importer;
    SceneC* scene = importer.get_scene();
    EXPECT_EQ(importer.get_reference_count(), 0);
    EXPECT_EQ(importer.get_reference(0), nullptr);

    LayerC* first = add_layer(scene);
    // Effects go in front: the first added ends last in the layer.
    FakeEffectC* unlinked = add_effect(first, new FakeEffectC());
    FakeEffectC* constant = add_effect(first, new FakeEffectC());
    constant->picture()->set_value(0, m_pC);
    (void)unlinked;

    LayerC* second = add_layer(scene);
    FakeEffectC* animated = add_effect(second, new FakeEffectC());
    FileParameterC* link = animated->picture();
    // The link is made animated before a value is set, so the three calls leave keys at 0, 100 and
    // 200 instead of overwriting one constant value.
    link->add_flags(ParameterI::FLAG_ANIMATED);
    link->set_value(0, m_pA);
    link->set_value(100, m_pB);
    // A key without a file counts nothing.
    link->set_value(200, nullptr);
    ASSERT_EQ(link->get_controller()->get_key_count(), 3);

    EXPECT_EQ(importer.get_reference_count(), 3);
    EXPECT_EQ(importer.get_reference(0), m_pC);
    EXPECT_EQ(importer.get_reference(1), m_pA);
    EXPECT_EQ(importer.get_reference(2), m_pB);
    EXPECT_EQ(importer.get_reference(3), nullptr);
    EXPECT_EQ(importer.get_reference(-1), nullptr);
}

TEST(SceneImporter, SaveAndLoadKeepTheNestedScene)
{
    SceneImporterC original;
    SceneC* scene = original.get_scene();
    scene->set_name("Sea");
    set_scene(scene, 800, 180, ColorC(0.25f, 0.5f, 0.75f, 1.0f), 4096);
    add_layer(scene, 100);
    add_layer(scene);

    MemChunkWriterC writer;
    writer.open(DOCUMENT_SIGNATURE, DOCUMENT_SIGNATURE_LENGTH);
    writer.begin_chunk(0x1000, 0x10001);
    // A chunk of another id and one of another version are skipped.
    writer.begin_chunk(0x7000, 1);
    writer.end_chunk();
    writer.begin_chunk(SceneImporterC::CHUNK_SCENE, 2);
    writer.end_chunk();
    // save() writes into the outer chunk that is still open, behind the two chunks load() has to
    // step over before it finds the scene.
    ASSERT_EQ(original.save(&writer), 0);
    writer.end_chunk();
    ASSERT_EQ(writer.close(), 0);

    MemChunkReaderC reader;
    ASSERT_EQ(reader.open_memory(writer.data(), static_cast<uint32_t>(writer.size()), DOCUMENT_SIGNATURE,
                                 DOCUMENT_SIGNATURE_LENGTH),
              0);
    ASSERT_EQ(reader.open_chunk(), 0);
    SceneImporterC loaded;
    EXPECT_EQ(loaded.load(&reader), 0);
    EXPECT_STREQ(loaded.get_file_name(), "Sea");
    EXPECT_STREQ(loaded.get_info(), "800 x 180, 2 layers");
    EXPECT_EQ(loaded.get_duration(nullptr), 4096);
    EXPECT_FLOAT_EQ(loaded.get_scene()->get_clear_color()->b, 0.75f);
    // Only the first layer was given start 100, the second has 0, so this also shows that the
    // layer order survives.
    EXPECT_EQ(loaded.get_scene()->get_layer(0)->get_active_range()->get_start(), 100);
}

TEST(SceneImporter, LoadPassesOnAFailingSceneChunk)
{
    MemChunkWriterC writer;
    writer.open(DOCUMENT_SIGNATURE, DOCUMENT_SIGNATURE_LENGTH);
    writer.begin_chunk(0x1000, 0x10001);
    writer.begin_chunk(SceneImporterC::CHUNK_SCENE, 1);
    writer.begin_chunk(SceneC::CHUNK_SETTINGS, 1);
    // The settings chunk ends after these two bytes, so reading a name of 40 bytes runs out of
    // data; the error has to travel from the scene's load through the importer's to the caller.
    const uint16_t only_a_length = 40;  // a name that is not there
    writer.write(&only_a_length, sizeof(only_a_length));
    writer.end_chunk();
    writer.end_chunk();
    writer.end_chunk();
    writer.close();

    MemChunkReaderC reader;
    ASSERT_EQ(reader.open_memory(writer.data(), static_cast<uint32_t>(writer.size()), DOCUMENT_SIGNATURE,
                                 DOCUMENT_SIGNATURE_LENGTH),
              0);
    ASSERT_EQ(reader.open_chunk(), 0);
    SceneImporterC loaded;
    EXPECT_EQ(loaded.load(&reader), CHUNK_ERROR);
}

TEST(SceneImporter, InitializeReachesTheNestedScenesEffects)
{
    fake_log().clear();
    SceneImporterC importer;
    LayerC* layer = add_layer(importer.get_scene());
    add_effect(layer, new FakeEffectC())->set_name("inner");
    importer.initialize(1, nullptr, nullptr);
    ASSERT_EQ(fake_log().size(), 1u);
    EXPECT_EQ(fake_log()[0], "init effect inner 1");
}

// An effect that initialises the importer it is given, as an effect that
// readies what it shows would, and counts its own initialisations.
class ReinitialisingEffectC : public FakeEffectC {
public:
    void initialize(int reason, DeviceRegistryC* devices, TickClockC* time_context) override
    {
        // Counting comes before the nested call, so a second entry would show in the count.
        ++m_iCount;
        if (m_pImporter)
            m_pImporter->initialize(reason, devices, time_context);
    }
    // Points back at the importer whose scene holds this effect; it is not deleted here, and with
    // null the effect only counts.
    ImportableI* m_pImporter = nullptr;
    int m_iCount = 0;
};

// The importer reaches the effect, which calls the same importer again while the first call is
// still running. That inner call has to return without visiting the effects, or the two would call
// each other without end.
TEST(SceneImporter, ASceneInitialisingItselfIsInitialisedOnce)
{
    SceneImporterC importer;
    auto* effect = add_effect(add_layer(importer.get_scene()), new ReinitialisingEffectC());
    effect->m_pImporter = &importer;
    importer.initialize(1, nullptr, nullptr);
    EXPECT_EQ(effect->m_iCount, 1);
    // And again when asked again afterwards.
    importer.initialize(1, nullptr, nullptr);
    // The block lasts only while an initialisation runs, so a later call from outside reaches the
    // effect again and takes the count from 1 to 2.
    EXPECT_EQ(effect->m_iCount, 2);
}

// duplicate() makes new layers, while clone() makes a new scene that points at the original's
// layers. An edit inside one of the original's layers therefore shows in the snapshot but not in
// the copy.
TEST(SceneImporter, CopyTakesTheScenesLayersAndSnapshotsShareThem)
{
    SceneImporterC original;
    original.get_scene()->set_name("Night");
    add_layer(original.get_scene());
    add_layer(original.get_scene());

    OwnedObject<SceneImporterC> copy(static_cast<SceneImporterC*>(original.duplicate()));
    EXPECT_STREQ(copy->get_file_name(), "Night");
    ASSERT_EQ(copy->get_scene()->get_layer_count(), 2);
    EXPECT_NE(copy->get_scene()->get_layer(0), original.get_scene()->get_layer(0));

    OwnedObject<SceneImporterC> snapshot(static_cast<SceneImporterC*>(original.clone()));
    ASSERT_NE(snapshot->get_scene(), nullptr);
    EXPECT_NE(snapshot->get_scene(), original.get_scene());
    EXPECT_EQ(snapshot->get_scene()->get_layer(1), original.get_scene()->get_layer(1));
}

}  // namespace
