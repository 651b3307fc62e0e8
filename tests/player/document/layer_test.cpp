/*
 * Checks that a layer keeps its effects, settings and active range through saving, loading and
 * duplicating, and how loading fails when an effect cannot be made. Documents come either from
 * save_document or are put together chunk by chunk, and are then read through a RegistryReaderC
 * that collects error texts. The registry turns the class ids in a document into fake effects, and
 * its descriptors count creations, which shows how far a failed load got. Undo events and the fake
 * log cover insertion and ownership.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "player/document/layer.h"
#include "player/document/scene.h"
#include "player/sdk/active_range.h"
#include "tests/player/document/fake_classes.h"
#include "tests/player/document/recording_undo.h"
#include "tests/player/document/registry_reader.h"

namespace {

FakeEffectC* named_effect(const char* name)
{
    auto* effect = new FakeEffectC();
    effect->set_name(name);
    return effect;
}

std::vector<std::string> effect_names(const LayerC& layer)
{
    std::vector<std::string> names;
    for (int i = 0; i < layer.get_effect_count(); ++i)
        names.push_back(layer.get_effect(i)->get_name());
    return names;
}

// A layer chunk's settings: name, flags and an active range with no keys.
void put_settings(ChunkFixtureC& f, const char* name)
{
    // The settings chunk stays open here because the active range is a chunk nested inside it; the
    // last end closes it.
    f.begin(LayerC::CHUNK_SETTINGS).text(name).i32(0x1c);
    f.begin(ActiveRangeC::CHUNK_START, 2).i32(0).end();
    f.end();
}

TEST(Layer, EffectsKeepTheirOrderThroughSaveAndLoad)
{
    FakeClassesC classes;
    OwnedObject<LayerC> layer(LayerC::create_layer(nullptr));
    layer->set_name("Titles");
    layer->set_flags(0x1e);
    layer->get_active_range()->set_start(118016);
    layer->get_active_range()->add_key(118016);
    // The two keys bound an active span of 8192 that excludes its end: 118016 + 8191 is still
    // active, 118016 + 8192 is not.
    layer->get_active_range()->add_key(118016 + 8192);
    // Inserting puts an effect in front, so this builds E1, E2, E3.
    for (const char* name : {"E3", "E2", "E1"})
        layer->insert_effect(named_effect(name));
    ASSERT_EQ(effect_names(*layer), (std::vector<std::string>{"E1", "E2", "E3"}));

    // Starts at -1 so that the 0 checked below must have been written by save_document.
    int saved = -1;
    const auto bytes = save_document(layer.get(), &saved);
    EXPECT_EQ(saved, 0);
    RegistryReaderC reader(bytes, &classes.registry);
    ASSERT_EQ(reader.open_result(), CHUNK_OK);
    OwnedObject<LayerC> loaded(LayerC::create_layer(nullptr));
    EXPECT_EQ(loaded->load(&reader), CHUNK_OK);
    EXPECT_EQ(effect_names(*loaded), (std::vector<std::string>{"E1", "E2", "E3"}));
    EXPECT_STREQ(loaded->get_name(), "Titles");
    EXPECT_EQ(loaded->get_flags(), 0x1e);
    EXPECT_EQ(loaded->get_active_range()->get_start(), 118016);
    EXPECT_TRUE(loaded->get_active_range()->is_active(118016 + 8191));
    EXPECT_FALSE(loaded->get_active_range()->is_active(118016 + 8192));
    for (int i = 0; i < loaded->get_effect_count(); ++i)
        EXPECT_EQ(loaded->get_effect(i)->get_parent(), loaded.get());
    EXPECT_EQ(reader.get_error_count(), 0);
}

TEST(Layer, UnknownEffectClassFailsWithTheMissingDllText)
{
    FakeClassesC classes;
    ChunkFixtureC f;
    put_settings(f, "Layer");
    // An effect chunk begins with the two halves of the class id and the class name, followed by
    // the effect's own chunks.
    f.begin(LayerC::CHUNK_EFFECT).i32(FAKE_EFFECT_CLASS.get_first()).i32(FAKE_EFFECT_CLASS.get_second());
    f.text("Fake Effect");
    // No group chunk follows, so the effect keeps the parameter group its constructor built.
    f.begin(FakeEffectC::CHUNK_BASE).text("loaded first").i32(0x24).end();
    f.end();
    f.begin(LayerC::CHUNK_EFFECT).i32(0x1234).i32(0xABCD0001).text("Blur").end();
    f.begin(LayerC::CHUNK_EFFECT).i32(FAKE_EFFECT_CLASS.get_first()).i32(FAKE_EFFECT_CLASS.get_second());
    f.text("Fake Effect").end();
    RegistryReaderC reader(f.finish(), &classes.registry);
    OwnedObject<LayerC> layer(LayerC::create_layer(nullptr));
    EXPECT_EQ(layer->load(&reader), CHUNK_ERROR);
    // Both id halves are printed as eight hex digits, so 0x1234 appears as 0x00001234.
    EXPECT_EQ(reader.errors(),
              (std::vector<std::string>{
                  "Load Layer: Effect Blur (0x00001234, 0xabcd0001)cannot be created. Propably missing DLL."}));
    // The effect before the missing one stays; nothing after it was made.
    EXPECT_EQ(effect_names(*layer), (std::vector<std::string>{"loaded first"}));
    // The third chunk names a registered class, so a count of 1 shows that loading stopped at the
    // second.
    EXPECT_EQ(classes.effect.m_iCreated, 1);
}

TEST(Layer, ClassOfAnotherTypeIsNeverUsedAsAnEffect)
{
    FakeClassesC classes;
    // Both classes are registered, so the lookup succeeds and only their type can rule them out.
    for (ClassIdC class_id : {FAKE_IMAGE_CLASS, FAKE_DEVICE_CLASS}) {
        ChunkFixtureC f;
        put_settings(f, "Layer");
        f.begin(LayerC::CHUNK_EFFECT).i32(class_id.get_first()).i32(class_id.get_second()).text("Odd");
        f.begin(FakeEffectC::CHUNK_BASE).text("x").i32(0).end();
        f.end();
        RegistryReaderC reader(f.finish(), &classes.registry);
        OwnedObject<LayerC> layer(LayerC::create_layer(nullptr));
        EXPECT_EQ(layer->load(&reader), CHUNK_ERROR);
        EXPECT_EQ(layer->get_effect_count(), 0);
        // Stops the test if there is no error, since the next check reads the text at index 0.
        ASSERT_EQ(reader.get_error_count(), 1);
        EXPECT_EQ(std::string(reader.get_error_text(0)),
                  "Load Layer: Effect Odd " + class_id.to_text() + " is not an effect class.");
    }
    // The type is checked before creation, so no object of the wrong class is made only to be
    // thrown away.
    EXPECT_EQ(classes.image.m_iCreated, 0);
    EXPECT_EQ(classes.device.m_iCreated, 0);
}

TEST(Layer, WithoutARegistryEveryEffectIsMissing)
{
    ChunkFixtureC f;
    f.begin(LayerC::CHUNK_EFFECT).i32(FAKE_EFFECT_CLASS.get_first()).i32(FAKE_EFFECT_CLASS.get_second());
    f.text("Fake Effect").end();
    // With no registry even the fake effect's id cannot be resolved, and the load ends with one
    // error.
    RegistryReaderC reader(f.finish(), nullptr);
    OwnedObject<LayerC> layer(LayerC::create_layer(nullptr));
    EXPECT_EQ(layer->load(&reader), CHUNK_ERROR);
    EXPECT_EQ(reader.get_error_count(), 1);
}

TEST(Layer, InsertEffectPutsItInFrontAndReportsIt)
{
    // Declared before the layer so that the parent outlives it.
    SceneC scene;
    OwnedObject<LayerC> layer(LayerC::create_layer(&scene));
    EXPECT_EQ(layer->get_parent(), &scene);
    EXPECT_EQ(layer->get_flags(), LayerC::DEFAULT_FLAGS);
    RecordingUndoC undo;
    layer->set_undo(&undo);
    auto* first = named_effect("first");
    auto* second = named_effect("second");
    EXPECT_EQ(layer->insert_effect(first), 0);
    // The result is not the effect's position: second lands at index 0, yet the call returns 1,
    // the number of effects there were before it.
    EXPECT_EQ(layer->insert_effect(second), 1);
    EXPECT_EQ(layer->get_effect(0), second);
    EXPECT_EQ(layer->get_effect(1), first);
    EXPECT_EQ(layer->get_effect(2), nullptr);
    EXPECT_EQ(first->get_parent(), layer.get());
    EXPECT_EQ(undo.m_aEvents, (std::vector<std::pair<DocObjectI*, int>>{{first, 2}, {second, 2}}));
    // The recorder is destroyed before the layer, so it is detached first.
    layer->set_undo(nullptr);
}

TEST(Layer, DuplicateOwnsCopiesOfTheEffects)
{
    fake_log().clear();
    OwnedObject<LayerC> layer(LayerC::create_layer(nullptr));
    layer->set_name("Source");
    layer->insert_effect(named_effect("only"));
    layer->get_active_range()->set_start(40);
    OwnedObject<LayerC> copy(static_cast<LayerC*>(layer->duplicate()));
    // Destroying the source first means the checks below can succeed only on data the copy holds
    // itself.
    layer.reset();
    // One entry means one effect died, the source's; a shared effect would be gone from the copy
    // too.
    EXPECT_EQ(fake_log(), (std::vector<std::string>{"effect only"}));
    ASSERT_EQ(copy->get_effect_count(), 1);
    EXPECT_STREQ(copy->get_effect(0)->get_name(), "only");
    // The copied effect must name the copy as its parent, because the source layer no longer
    // exists.
    EXPECT_EQ(copy->get_effect(0)->get_parent(), copy.get());
    EXPECT_EQ(copy->get_active_range()->get_start(), 40);
    EXPECT_STREQ(copy->get_name(), "Source");
}

}  // namespace
