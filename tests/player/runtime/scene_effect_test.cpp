/*
 * Checks the scene effect, which draws another scene inside the current one, from its parameters
 * and placement to copying and loading from a document. Most drawing tests link a nested scene
 * file, call do_frame and then read a log in which the fake devices and probe effects record
 * painter, fill and probe calls as text. do_frame also places the effect's box, so get_bbox and
 * hit_test are read after it. While the nested scene draws, the driver's view carries a nested
 * layout and viewport, and the outer boxes must be back when do_frame returns. The nesting tests
 * add scenes that link themselves or each other, where drawing has to end.
 */
#include <gtest/gtest.h>

#include "player/runtime/demo_player.h"
#include "player/runtime/nested_scene.h"
#include "player/runtime/scene_effect.h"
#include "player/sdk/active_range.h"
#include "player/sdk/int_parameter.h"
#include "player/sdk/param_list_group.h"
#include "player/sdk/vector2_parameter.h"
#include "tests/player/sdk/ownership_table.h"
#include "tests/player/runtime/document_builder.h"
#include "tests/player/runtime/scene_fakes.h"
#include "tests/player/runtime/scene_test_support.h"

namespace {

std::vector<std::string> calls_starting(const SceneDeviceLogC& log, const std::string& prefix)
{
    std::vector<std::string> found;
    for (const std::string& call : log.m_aCalls) {
        // With a start position of 0, rfind can match only at the first character, which makes
        // this a starts-with test that does not scan the rest of the text.
        if (call.rfind(prefix, 0) == 0)
            found.push_back(call);
    }
    return found;
}

TEST(SceneEffect, HasItsGroupsAndParameters)
{
    SceneEffectC effect;
    EXPECT_EQ(effect.get_class_id(), ClassIdC(0, 10));
    EXPECT_STREQ(effect.get_class_name(), "Scene Effect");
    ASSERT_EQ(effect.get_gizmo_count(), 2);
    // Groups have the indices 0 and 1; the first index past them gives null.
    EXPECT_EQ(effect.get_gizmo(2), nullptr);
    ParamGroupI* transform = effect.get_gizmo(0);
    ParamGroupI* attributes = effect.get_gizmo(1);
    EXPECT_STREQ(transform->get_name(), "Transform");
    EXPECT_EQ(transform->get_id(), 0);
    EXPECT_STREQ(attributes->get_name(), "Attributes");
    EXPECT_EQ(attributes->get_id(), 1);

    struct Expected {
        ParamGroupI* group;
        int index;
        const char* name;
        int type;
        int id;
        int style;
        float increment;
    };
    const Expected expected[] = {
        {transform, 0, "Position", ParameterI::TYPE_VECTOR2, 0, 129, 0.1f},
        {transform, 1, "Scale", ParameterI::TYPE_VECTOR2, 1, 33, 0.01f},
        {attributes, 0, "Scene", ParameterI::TYPE_FILE, 0, 8, 1.0f},
        {attributes, 1, "Clear Layout", ParameterI::TYPE_INT, 1, 2, 1.0f},
    };
    for (const Expected& e : expected) {
        ParameterI* param = e.group->get_param(e.index);
        ASSERT_NE(param, nullptr) << e.name;
        EXPECT_STREQ(param->get_name(), e.name);
        EXPECT_EQ(param->get_type(), e.type) << e.name;
        EXPECT_EQ(param->get_id(), e.id) << e.name;
        EXPECT_EQ(param->get_style(), e.style) << e.name;
        EXPECT_TRUE(param->get_flags() & ParameterI::FLAG_ANIMATABLE) << e.name;
        EXPECT_FLOAT_EQ(param->get_increment(), e.increment) << e.name;
    }
    EXPECT_EQ(transform->get_param_count(), 2);
    EXPECT_EQ(attributes->get_param_count(), 2);

    Vec2fC value;
    effect.position()->get_value(0, value);
    EXPECT_EQ(value, Vec2fC(0, 0));
    effect.scale()->get_value(0, value);
    EXPECT_EQ(value, Vec2fC(1, 1));
    // No range has been set yet, so the call reports false, and null outputs are accepted in that
    // case.
    EXPECT_FALSE(effect.position()->get_range(nullptr, nullptr));
    EXPECT_EQ(effect.scene()->get_class_filter(), ClassIdC(0, 11));
    EXPECT_EQ(effect.scene()->get_super_class_filter().get_value(), 0u);
    EXPECT_EQ(effect.scene()->get_file(0), nullptr);
    IntParameterC* clear = effect.clear_layout();
    int on = 0;
    clear->get_value(0, on);
    EXPECT_EQ(on, 1);
    EXPECT_EQ(clear->get_min(), 0);
    EXPECT_EQ(clear->get_max(), 1);
    ASSERT_EQ(clear->get_label_count(), 2);
    EXPECT_STREQ(clear->get_label_name(0), "Off");
    EXPECT_STREQ(clear->get_label_name(1), "On");

    EXPECT_EQ(effect.get_transform_param(EffectI::HANDLE_POSITION), effect.position());
    EXPECT_EQ(effect.get_transform_param(EffectI::HANDLE_SCALE), effect.scale());
    EXPECT_EQ(effect.get_transform_param(2), nullptr);
    const Vec2fC min(-10, -20);
    const Vec2fC max(10, 20);
    effect.set_position_range(&min, &max);
    float range_min[2];
    float range_max[2];
    ASSERT_TRUE(effect.position()->get_range(range_min, range_max));
    // The y of the minimum and the x of the maximum are read, so that swapped ends or swapped axes
    // would both show up.
    EXPECT_FLOAT_EQ(range_min[1], -20.0f);
    EXPECT_FLOAT_EQ(range_max[0], 10.0f);
}

TEST(SceneEffect, WithoutASceneItDrawsNothingAndReportsAFiftyUnitBox)
{
    SceneDevicesC devices;
    SceneEffectC effect;
    const Vec2fC position(100, 200);
    const Vec2fC scale(2, 1);
    effect.position()->set_value(0, &position);
    effect.scale()->set_value(0, &scale);
    effect.do_frame(0, &devices.m_oRegistry, nullptr);
    // The fifty unit box is centred on the position and scaled per axis: x is 100 - 25 * 2 = 50 to
    // 150, y is 200 - 25 * 1 = 175 to 225.
    EXPECT_EQ(box_text(effect.get_bbox()), "(50, 175)-(150, 225)");
    EXPECT_TRUE(devices.m_oLog.m_aCalls.empty());
    // Scale is applied before position: x is 1 * 2 + 100 = 102 and y is 1 * 1 + 200 = 201.
    EXPECT_EQ(effect.get_transform()->transform(Vec2fC(1, 1)), Vec2fC(102, 201));
}

// An outer scene of 800 x 600 drawing a nested scene through the effect.
class SceneEffectDrawTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_pNested = add_scene_file(m_oFiles, 800, 600, ColorC(0.5f, 0.25f, 1.0f, 1.0f));
        LayerC* layer = add_layer(scene_of(m_pNested), 40);
        // With the layer starting at 40 and this effect at 10, the probe logs the nested frame
        // time less 50, which lets the tests read the nested time from the log.
        add_effect(layer, new CountingProbeEffectC(&m_oDevices), 10);
    }

    std::vector<std::string> fills() const { return calls_starting(m_oDevices.m_oLog, "fill"); }
    std::vector<std::string> probes() const { return calls_starting(m_oDevices.m_oLog, "probe"); }
    // These two read the driver's view as it stands now; after do_frame they must show the outer
    // 800 x 600 boxes again, or whatever is drawn next would be placed in the nested ones.
    std::string viewport() const { return box_text(m_oDevices.m_pDriver->m_oView.m_oViewport); }
    std::string layout() const { return box_text(m_oDevices.m_pDriver->m_oView.m_oLayout); }

    SceneDevicesC m_oDevices;
    FileListC m_oFiles;
    FileHandleC* m_pNested = nullptr;
    SceneEffectC m_oEffect;
};

TEST_F(SceneEffectDrawTest, FitsTheNestedLayoutIntoItsBoxAndRestoresTheBoxes)
{
    const Vec2fC position(400, 300);
    const Vec2fC scale(0.5f, 0.5f);
    m_oEffect.position()->set_value(0, &position);
    m_oEffect.scale()->set_value(0, &scale);
    m_oEffect.scene()->set_value(0, m_pNested);
    m_oEffect.do_frame(100, &m_oDevices.m_oRegistry, nullptr);

    // The nested 800 x 600 scene at half scale is 400 x 300 units, centred on (400, 300): x runs
    // from 200 to 600 and y from 150 to 450.
    EXPECT_EQ(box_text(m_oEffect.get_bbox()), "(200, 150)-(600, 450)");
    // The nested layout is the outer one expressed in nested units: subtract the box's lower
    // corner, then divide by the scale. For x, (0 - 200) / 0.5 = -400 and (800 - 200) / 0.5 =
    // 1200; for y, (0 - 150) / 0.5 = -300 and (600 - 150) / 0.5 = 900. The box lies fully inside
    // the outer viewport, so the nested viewport is the whole nested scene. The fill must come
    // before the probe, or it would cover what the nested effects draw.
    const std::vector<std::string> expected = {
        "painter begin",
        "fill 0.5 0.25 1 (0, 0)-(800, 600)",
        "painter end",
        // Local time 100 - layer start 40 - effect start 10.
        "probe 50 layout (-400, -300)-(1200, 900) viewport (0, 0)-(800, 600)",
    };
    EXPECT_EQ(m_oDevices.m_oLog.m_aCalls, expected);
    EXPECT_EQ(layout(), "(0, 0)-(800, 600)");
    EXPECT_EQ(viewport(), "(0, 0)-(800, 600)");
}

TEST_F(SceneEffectDrawTest, ClipsTheNestedViewportToTheOuterOne)
{
    const Vec2fC position(100, 100);
    const Vec2fC scale(0.5f, 0.5f);
    m_oEffect.position()->set_value(0, &position);
    m_oEffect.scale()->set_value(0, &scale);
    m_oEffect.scene()->set_value(0, m_pNested);
    m_oEffect.do_frame(100, &m_oDevices.m_oRegistry, nullptr);
    EXPECT_EQ(box_text(m_oEffect.get_bbox()), "(-100, -50)-(300, 250)");
    // The box starts at (-100, -50), so its lower left part is outside the outer viewport. In
    // nested units the visible part begins at (0 + 100) / 0.5 = 200 and (0 + 50) / 0.5 = 100 and
    // ends at the nested scene's own corner (800, 600). Fill and probe must agree on that
    // viewport.
    EXPECT_EQ(fills(), (std::vector<std::string>{"fill 0.5 0.25 1 (200, 100)-(800, 600)"}));
    EXPECT_EQ(probes(), (std::vector<std::string>{"probe 50 layout (200, 100)-(1800, 1300) viewport (200, 100)-(800, 600)"}));
    EXPECT_EQ(layout(), "(0, 0)-(800, 600)");
    EXPECT_EQ(viewport(), "(0, 0)-(800, 600)");
}

TEST_F(SceneEffectDrawTest, ClearLayoutOffAndAMissingPainterDrawWithoutAFill)
{
    m_oEffect.scene()->set_value(0, m_pNested);
    const int off = 0;
    m_oEffect.clear_layout()->set_value(0, &off);
    m_oEffect.do_frame(100, &m_oDevices.m_oRegistry, nullptr);
    EXPECT_TRUE(fills().empty());
    EXPECT_EQ(probes().size(), 1u);

    const int on = 1;
    m_oEffect.clear_layout()->set_value(0, &on);
    // Clearing is switched back on above, so the missing painter is now the only reason for having
    // no fill.
    m_oDevices.m_pDriver->m_bHasPainter = false;
    m_oEffect.do_frame(100, &m_oDevices.m_oRegistry, nullptr);
    EXPECT_TRUE(fills().empty());
    // The log is not cleared between the two frames, so 2 means that each frame drew the probe
    // once.
    EXPECT_EQ(probes().size(), 2u);
}

TEST_F(SceneEffectDrawTest, DrawsAtTheLinksLocalTime)
{
    m_oEffect.scene()->set_value(0, m_pNested);
    m_oEffect.scene()->set_time_offset(0, 1000);
    m_oEffect.do_frame(100, &m_oDevices.m_oRegistry, nullptr);
    // (100 + 1000) - 40 - 10.
    ASSERT_EQ(probes().size(), 1u);
    EXPECT_EQ(probes()[0].substr(0, 10), "probe 1050");
    // Before the nested layer's start nothing of it is drawn.
    m_oDevices.m_oLog.m_aCalls.clear();
    // The nested time becomes 100 - 80 = 20, which lies before the layer's start at 40.
    m_oEffect.scene()->set_time_offset(0, -80);
    m_oEffect.do_frame(100, &m_oDevices.m_oRegistry, nullptr);
    EXPECT_TRUE(probes().empty());
}

TEST_F(SceneEffectDrawTest, AScaleOfZeroSkipsTheNestedDraw)
{
    m_oEffect.scene()->set_value(0, m_pNested);
    // Nested units come from dividing by the scale, so a zero on either axis leaves no usable
    // layout; each axis is tried alone as well as both together. Even the painter must stay
    // untouched, and the outer boxes must not change.
    for (Vec2fC scale : {Vec2fC(0, 0), Vec2fC(0, 1), Vec2fC(1, 0)}) {
        m_oEffect.scale()->set_value(0, &scale);
        m_oEffect.do_frame(100, &m_oDevices.m_oRegistry, nullptr);
        EXPECT_TRUE(m_oDevices.m_oLog.m_aCalls.empty()) << scale.x << " " << scale.y;
        EXPECT_EQ(layout(), "(0, 0)-(800, 600)");
        EXPECT_EQ(viewport(), "(0, 0)-(800, 600)");
    }
}

TEST_F(SceneEffectDrawTest, ALinkToAnotherClassIsNoScene)
{
    // The filter would refuse it; a document can still hold such a link,
    // and a scene's size must not be read from an importable that has none.
    FileHandleC* picture = m_oFiles.add_importable(new FakeImageC("p.png"), 0);
    // An empty class ID opens the filter, so that the link to the picture is accepted; the
    // assertion on get_file below makes sure the test really holds such a link.
    m_oEffect.scene()->set_class_filter(ClassIdC());
    m_oEffect.scene()->set_value(0, picture);
    ASSERT_EQ(m_oEffect.scene()->get_file(0), picture);
    m_oEffect.do_frame(100, &m_oDevices.m_oRegistry, nullptr);
    EXPECT_TRUE(m_oDevices.m_oLog.m_aCalls.empty());
    // The size falls back to the fifty unit box used when no scene is linked, here around the
    // default position (0, 0).
    EXPECT_EQ(box_text(m_oEffect.get_bbox()), "(-25, -25)-(25, 25)");
}

TEST_F(SceneEffectDrawTest, HitTestFollowsThePlacedCorners)
{
    const Vec2fC origin(0, 0);
    // No frame has placed the corners yet, so even the effect's own default position is not a hit.
    EXPECT_FALSE(m_oEffect.hit_test(&origin));
    const Vec2fC position(400, 300);
    const Vec2fC scale(0.5f, 0.5f);
    m_oEffect.position()->set_value(0, &position);
    m_oEffect.scale()->set_value(0, &scale);
    m_oEffect.scene()->set_value(0, m_pNested);
    // hit_test works on the corners placed by the last frame, so a changed position, scale or
    // scene counts only after do_frame. The box is now (200, 150)-(600, 450).
    m_oEffect.do_frame(0, &m_oDevices.m_oRegistry, nullptr);
    struct Case {
        Vec2fC point;
        bool inside;
    };
    // The points lie one unit inside or outside the box's edges, so an error of a single unit in
    // the placement would be noticed, and (0, 0) is well away from it.
    const Case cases[] = {
        {{400, 300}, true}, {{201, 151}, true},  {{599, 449}, true}, {{199, 300}, false},
        {{601, 300}, false}, {{400, 451}, false}, {{400, 149}, false}, {{0, 0}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m_oEffect.hit_test(&c.point), c.inside) << c.point.x << ", " << c.point.y;
    EXPECT_FALSE(m_oEffect.hit_test(nullptr));

    // Flattened to a line every edge is horizontal: no crossing, no division.
    const Vec2fC flat(1, 0);
    // A y scale of 0 puts all four corners at y = 300, the height of both points tested below; not
    // even the centre counts as inside.
    m_oEffect.scale()->set_value(0, &flat);
    m_oEffect.do_frame(0, &m_oDevices.m_oRegistry, nullptr);
    EXPECT_FALSE(m_oEffect.hit_test(&position));
    const Vec2fC left(0, 300);
    EXPECT_FALSE(m_oEffect.hit_test(&left));
}

TEST_F(SceneEffectDrawTest, CopyDuplicatesTheGroupsAndRestoreSharesThem)
{
    const Vec2fC position(12, 34);
    m_oEffect.position()->set_value(0, &position);
    m_oEffect.scene()->set_value(0, m_pNested);
    // duplicate gives the copy groups of its own with equal values, whereas clone, used for the
    // snapshot below, hands out the same group objects.
    OwnedObject<SceneEffectC> copy(static_cast<SceneEffectC*>(m_oEffect.duplicate()));
    EXPECT_NE(copy->get_gizmo(0), m_oEffect.get_gizmo(0));
    Vec2fC value;
    copy->position()->get_value(0, value);
    EXPECT_EQ(value, position);
    // The link is copied but not the file behind it: both effects refer to the same handle.
    EXPECT_EQ(copy->scene()->get_file(0), m_pNested);
    OwnedObject<SceneEffectC> snapshot(static_cast<SceneEffectC*>(m_oEffect.clone()));
    EXPECT_EQ(snapshot->get_gizmo(1), m_oEffect.get_gizmo(1));
}

TEST(SceneEffectNesting, ASceneThatShowsItselfIsDrawnOncePerLevel)
{
    SceneDevicesC devices;
    FileListC files;
    FileHandleC* self = add_scene_file(files, 100, 100, ColorC(1, 0, 0, 1));
    FileHandleC* a = add_scene_file(files, 100, 100, ColorC(0, 1, 0, 1));
    FileHandleC* b = add_scene_file(files, 100, 100, ColorC(0, 0, 1, 1));
    // An effect at (50, 50) showing a 100 x 100 scene covers its host scene exactly, so the inner
    // levels are not missing merely because they fall outside the viewport.
    add_scene_effect(add_layer(scene_of(self)), self, Vec2fC(50, 50));
    add_scene_effect(add_layer(scene_of(a)), b, Vec2fC(50, 50));
    add_scene_effect(add_layer(scene_of(b)), a, Vec2fC(50, 50));

    SceneEffectC outer;
    outer.scene()->set_value(0, self);
    // The outer effect draws self, whose own effect links self again. That second level finds the
    // scene already being drawn and stops, which leaves a single fill.
    outer.do_frame(0, &devices.m_oRegistry, nullptr);
    // At the origin, only the nested scene's upper right quarter is in the window.
    EXPECT_EQ(calls_starting(devices.m_oLog, "fill"), (std::vector<std::string>{"fill 1 0 0 (50, 50)-(100, 100)"}));
    // The mark that stops the recursion must be taken back afterwards; if it stayed set, the scene
    // would be skipped in the next frame.
    EXPECT_FALSE(is_drawing_scene(scene_of(self)));

    devices.m_oLog.m_aCalls.clear();
    outer.scene()->set_value(0, a);
    outer.do_frame(0, &devices.m_oRegistry, nullptr);
    const std::vector<std::string> fills = calls_starting(devices.m_oLog, "fill");
    // Scene a draws b, and b's link back to a is where it stops, giving one fill for each of the
    // two in that order.
    ASSERT_EQ(fills.size(), 2u);
    EXPECT_EQ(fills[0].substr(0, 10), "fill 0 1 0");
    EXPECT_EQ(fills[1].substr(0, 10), "fill 0 0 1");
    EXPECT_EQ(box_text(devices.m_pDriver->m_oView.m_oLayout), "(0, 0)-(800, 600)");
}

// A document whose nested scenes link themselves and each other, loaded by
// the player with its built-in classes.
class NestingPlayerC : public DemoPlayerC {
public:
    NestingPlayerC()
    {
        // Members are initialised before the constructor body runs, so the driver descriptor is
        // complete when it is registered here.
        init(nullptr, 0);
        register_class(&m_oDriverDesc);
    }

    static SceneDeviceLogC& log()
    {
        // The factory lambda below captures nothing, so the log has to be reachable without a
        // player object. Being static, it outlives each player and keeps its calls, and the test
        // clears it before use.
        static SceneDeviceLogC shared;
        return shared;
    }

private:
    FakeClassDescC m_oDriverDesc{FAKE_DEVICE_CLASS, CLASS_TYPE_DEVICE_DRIVER, SUPER_CLASS_GRAPHICS_DRIVER,
                                 [] { return new RecordingDriverC(&log()); }};
};

// Writes one importable as a file list entry in the document. The fields go out in a fixed
// sequence of four words, the file name and the importable's own data, and a loader reading in
// sequence depends on that order. The two class ID halves tell it which class to create before
// that class's data arrives.
void write_file_entry(ChunkWriterI* writer, ImportableI* importable)
{
    writer->begin_chunk(0x1000, DOC_VERSION);
    const ClassIdC id = importable->get_class_id();
    for (uint32_t word : {0u, 0xFFFFFFFFu, id.get_first(), id.get_second()})
        writer->write(&word, sizeof(word));
    writer->write_string(importable->get_file_name());
    // Called before end_chunk, so that everything the importable saves falls inside this entry.
    importable->save(writer);
    writer->end_chunk();
}

TEST(SceneEffectNesting, ASelfLinkingDocumentLoadsAndItsFrameEnds)
{
    FileListC files;
    FileHandleC* self = add_scene_file(files, 100, 100, ColorC(1, 0, 0, 1));
    FileHandleC* a = add_scene_file(files, 100, 100, ColorC(0, 1, 0, 1));
    FileHandleC* b = add_scene_file(files, 100, 100, ColorC(0, 0, 1, 1));
    scene_of(self)->set_name("Self");
    add_scene_effect(add_layer(scene_of(self)), self, Vec2fC(50, 50));
    add_scene_effect(add_layer(scene_of(a)), b, Vec2fC(50, 50));
    add_scene_effect(add_layer(scene_of(b)), a, Vec2fC(50, 50));
    SceneC main;
    set_scene(&main, 800, 600, ColorC());
    LayerC* layer = add_layer(&main);
    add_scene_effect(layer, self, Vec2fC(400, 300));
    add_scene_effect(layer, a, Vec2fC(100, 100));

    DocumentBuilderC builder;
    // The writing order fixes the indices after loading: self is file 0. Scene a links b, whose
    // entry comes later, and b links back, so no order of writing could avoid a link to an entry
    // not yet read.
    for (FileHandleC* file : {self, a, b})
        write_file_entry(builder.writer(), file->get_importable());
    builder.scene(main).device(FAKE_DEVICE_CLASS, "Recording Driver");
    // A reference into the builder, so the builder has to stay alive until the bytes have been
    // loaded.
    const std::vector<uint8_t>& bytes = builder.finish();

    NestingPlayerC player;
    NestingPlayerC::log().m_aCalls.clear();
    ASSERT_EQ(player.load_document_memory(bytes.data(), static_cast<int>(bytes.size())), 0);
    FileListC* loaded = player.get_file_list();
    ASSERT_EQ(loaded->get_file_count(), 3);
    SceneC* loaded_self = linked_scene(loaded->get_file(0));
    ASSERT_NE(loaded_self, nullptr);
    EXPECT_STREQ(loaded_self->get_name(), "Self");
    auto* inner = dynamic_cast<SceneEffectC*>(loaded_self->get_layer(0)->get_effect(0));
    ASSERT_NE(inner, nullptr);
    // The link must lead to the handle in the player's own list, not to another copy of the file;
    // only then can drawing recognise the scene as the one already in progress.
    EXPECT_EQ(inner->scene()->get_file(0), loaded->get_file(0));
    auto* importer = static_cast<SceneImporterC*>(loaded->get_file(0)->get_importable());
    // Self has one effect and thus one link, which counts as a reference even though it points
    // back at its own file.
    EXPECT_EQ(importer->get_reference_count(), 1);
    EXPECT_EQ(importer->get_reference(0), loaded->get_file(0));

    // One frame of the main scene, as the player draws it.
    auto* driver = static_cast<RecordingDriverC*>(
        player.get_device_registry()->get_by_super_class(SUPER_CLASS_GRAPHICS_DRIVER));
    ASSERT_NE(driver, nullptr);
    // The test draws without the player's own frame code, so it sets the boxes itself, to the size
    // of the main scene.
    driver->m_oView.set_layout(Box2fC(Vec2fC(0, 0), Vec2fC(800, 600)));
    driver->m_oView.set_viewport(Box2fC(Vec2fC(0, 0), Vec2fC(800, 600)));
    player.get_scene()->initialize_effects(1, player.get_device_registry(), nullptr);
    // The effects inside the nested files are not part of the main scene, so each importable is
    // initialised separately before drawing.
    for (int i = 0; i < loaded->get_file_count(); ++i)
        loaded->get_file(i)->get_importable()->initialize(1, player.get_device_registry(), nullptr);
    LayerC* main_layer = player.get_scene()->get_layer(0);
    // Self was added first and is expected to be drawn first by this descending loop, so in the
    // loaded layer the effect added later has the lower index.
    for (int e = main_layer->get_effect_count() - 1; e >= 0; --e)
        main_layer->get_effect(e)->do_frame(0, player.get_device_registry(), nullptr);
    const std::vector<std::string> fills = calls_starting(NestingPlayerC::log(), "fill");
    // The last effect first: the scene showing itself, then the pair.
    ASSERT_EQ(fills.size(), 3u);
    EXPECT_EQ(fills[0].substr(0, 10), "fill 1 0 0");
    EXPECT_EQ(fills[1].substr(0, 10), "fill 0 1 0");
    EXPECT_EQ(fills[2].substr(0, 10), "fill 0 0 1");
}

// The ownership table over the scene effect: its range and both groups.
TEST(SceneEffect, OwnsWhatItHoldsWhateverItIsHanded)
{
    ownership_table::run({"scene effect",
                          [](float a, float b) -> DocObjectI* {
                              auto* effect = new SceneEffectC();
                              // Set before the values are added, because the reading function
                              // below relies on x changing between time 0 and time 100.
                              effect->position()->add_flags(ParameterI::FLAG_ANIMATED);
                              const Vec2fC at0(a, 0.0f);
                              const Vec2fC at100(b, 0.0f);
                              effect->position()->set_value(0, &at0);
                              effect->position()->set_value(100, &at100);
                              effect->get_active_range()->add_key(static_cast<int>(100.0f * a));
                              effect->get_active_range()->add_key(static_cast<int>(100.0f * b));
                              return effect;
                          },
                          [](DocObjectI* object) {
                              auto* effect = static_cast<SceneEffectC*>(object);
                              Vec2fC at(0.0f, 0.0f);
                              effect->position()->get_value(50, at);
                              const ActiveRangeC* range = effect->get_active_range();
                              // Combines both owned parts into one number, so that damage to
                              // either changes the result. With a = 1 and b = 3 the range keys are
                              // 100 and 300, whose sum over 200 is 2; x moving evenly from 1 to 3
                              // is also 2 at time 50, and the mean of the two is 2.
                              return (at.x + float(range->get_key_time(0) + range->get_key_time(1)) / 200.0f) / 2.0f;
                          }});
}

// Between two live effects a restore is a copy: the groups and their
// parameters stay this effect's, and tell it of their changes.
TEST(SceneEffect, BetweenLiveEffectsARestoreKeepsParents)
{
    SceneEffectC a;
    SceneEffectC b;
    ParamGroupI* transform = a.get_gizmo(SceneEffectC::GROUP_TRANSFORM);
    // The group is restored on its own first and then through its effect, so the parents checked
    // below have to survive both ways.
    transform->restore(b.get_gizmo(SceneEffectC::GROUP_TRANSFORM));
    a.restore(&b);
    for (int g = 0; g < a.get_gizmo_count(); ++g) {
        ParamGroupI* group = a.get_gizmo(g);
        // Different pointers show that the values were copied; a shared group, as a snapshot has,
        // could not name both effects as its parent.
        EXPECT_NE(group, b.get_gizmo(g));
        EXPECT_EQ(group->get_parent(), &a);
        for (int i = 0; i < group->get_param_count(); ++i)
            EXPECT_EQ(group->get_param(i)->get_parent(), group);
    }
}

}  // namespace
