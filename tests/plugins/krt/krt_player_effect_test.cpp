/*
 * Tests a layer effect that shows an imported scene: its class description, its two fixed
 * parameter groups, its chunk format, linking a scene file, and copying. Small helpers read
 * parameters through the effect's groups at time 0, and SceneFile builds an importer with cameras
 * and one animated node in memory. Tests hand that importer to an effect through link_main_file or
 * the Scene parameter, which labels the cameras and makes a group for the animated track. The
 * format tests either write chunks by hand and load them, or save an effect and load or walk the
 * bytes. A link that follows a load keeps the loaded track table, while a later link makes it
 * anew.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/animation/tsg_float_kiro_controller.h"
#include "engine/animation/tsg_kiro_raw_keys.h"
#include "engine/cameras_lights/tsg_camera.h"
#include "engine/core/tsg_host_context.h"
#include "engine/scene/tsg_camera_node.h"
#include "engine/scene/tsg_node.h"
#include "player/sdk/anim_controller.h"
#include "player/sdk/file_handle.h"
#include "player/sdk/file_parameter.h"
#include "player/sdk/float_parameter.h"
#include "player/sdk/int_parameter.h"
#include "player/sdk/tick_clock.h"
#include "player/sdk/vector2_parameter.h"
#include "plugins/krt/krt_param_group.h"
#include "plugins/krt/krt_player_effect.h"
#include "plugins/krt/krt_player_groups.h"
#include "plugins/krt/krt_scene_importer.h"
#include "plugins/krt/krt_scene_params.h"
#include "tests/player/sdk/chunk_fixture.h"

namespace {

using Attr = KrtAttributesParamGroupC;
using Xform = KrtTransformParamGroupC;

// Hands back the pointer it was given, so a new object can be named inside the call that attaches
// it. The template keeps the exact type: near_camera stays a TsgCameraNode pointer.
template <class T>
T* named(T* pObject, const char* sName)
{
    pObject->SetName(sName);
    return pObject;
}

// The id must name a Vector2 parameter of the group, since the cast's result is used directly. The
// value starts at -1, -1, so a read that wrote nothing does not pass for a default such as 0 or 1.
Vec2fC vec_of(ParamGroupI* group, int id)
{
    Vec2fC value(-1, -1);
    dynamic_cast<Vector2ParameterC*>(group->get_param(id))->get_value(0, value);
    return value;
}
float float_of(ParamGroupI* group, int id)
{
    float value = -1;
    dynamic_cast<FloatParameterC*>(group->get_param(id))->get_value(0, value);
    return value;
}
int int_of(ParamGroupI* group, int id)
{
    int value = -1;
    dynamic_cast<IntParameterC*>(group->get_param(id))->get_value(0, value);
    return value;
}
// Gives the concrete type because the tests need the parameter's labels and limits besides its
// value.
IntParameterC* camera_of(KrtPlayerEffectC& effect)
{
    return dynamic_cast<IntParameterC*>(effect.attributes_group()->get_param(Attr::CAMERA));
}

// A scene of three cameras ("Near", "Far" below "Near", "Side") and a node
// "Buoy" whose one float field a Kiro controller with two keys animates.
struct SceneFile {
    SceneFile()
    {
        auto* importer = new KrtSceneImporterC();
        // The smart pointer holds the root while the tree is built; the importer's own root
        // pointer takes it over below.
        TsgSmartPointer<TsgNode> root = named(new TsgNode, "Root");
        auto* near_camera = named(new TsgCameraNode(new TsgCamera), "Near");
        near_camera->AttachChild(named(new TsgCameraNode(new TsgCamera), "Far"));
        root->AttachChild(near_camera);
        root->AttachChild(named(new TsgCameraNode(new TsgCamera), "Side"));
        buoy = named(new TsgNode, "Buoy");
        // The node is given the address of this struct's own member, so a SceneFile has to stay
        // where it was built. The id 1077 ties the field to the controller, whose SetParamId names
        // the same number, and the tests look the track up by it again.
        buoy->InsertField(1077, &field);
        auto* controller = named(new TsgFloatKiroController, "bob");
        controller->SetParamId(1077);
        controller->SetFlag(1);
        // The linking test expects this controller to appear as the parameter "bob" in a group
        // called "Buoy": the parameter takes the controller's name, the group the node's.
        controller->SetExposed(true);
        // Two records make the two keys that the linking test counts. Record 1 gets time 1 and
        // value 3; record 0 stays as AddRecord leaves it.
        auto* keys = new TsgKiroRawKeys(TsgKiroValueShape::Scalar, 1);
        keys->AddRecord();
        keys->AddRecord();
        keys->SetTime(1, 1.0f);
        keys->SetValue(1, 0, 3.0f);
        controller->SetRawKeys(keys);
        buoy->AttachController(controller);
        root->AttachChild(buoy);
        *importer->get_root() = root;
        // Runs once the whole tree hangs below the importer's root. The camera indices follow from
        // the tree: "Near" is 0, its child "Far" is 1, and the sibling "Side" is 2.
        importer->collect_cameras();
        file.set_importable(importer);
    }
    // The importer made in the constructor is given back here, reached through the handle that
    // carries it.
    ~SceneFile() { DataObjectI::release(file.get_importable()); }
    // The static cast holds because the constructor puts a KrtSceneImporterC into the handle and
    // the tests never replace it.
    KrtSceneImporterC* importer() const { return static_cast<KrtSceneImporterC*>(file.get_importable()); }

    float field = 0.0f;
    TsgNode* buoy = nullptr;
    FileHandleC file;
};

TEST(KrtPlayerDesc, DescribesThePlayerEffect)
{
    PluginClass::ClassDescC* desc = krt_player_class_desc();
    EXPECT_EQ(desc->get_class_type(), CLASS_TYPE_EFFECT);
    EXPECT_TRUE(desc->get_class_id() == ClassIdC(0x6660000A, 0x10));
    EXPECT_EQ(desc->get_super_class_id().get_value(), 0x1000000u);
    EXPECT_STREQ(desc->get_name(), "OKT KRT Player");
    EXPECT_STREQ(desc->get_description(), "OKT KRT Player Effect");
    EXPECT_EQ(desc->get_extension_count(), 0);
    // With an extension count of 0 even index 0 is past the end, and the answer is null. The
    // device list does the same below: index 1 is past its single entry and yields a default id.
    EXPECT_EQ(desc->get_extension(0), nullptr);
    EXPECT_EQ(desc->get_required_device_count(), 1);
    EXPECT_TRUE(desc->get_required_device(0) == ClassIdC(0, 10000));
    EXPECT_TRUE(desc->get_required_device(1) == ClassIdC());
    // create() gives back the general object type, so the cast proves which class was made. The
    // test owns the object and returns it with release().
    DataObjectI* made = desc->create();
    ASSERT_NE(dynamic_cast<KrtPlayerEffectC*>(made), nullptr);
    DataObjectI::release(made);
}

// Checks a fresh effect with no devices, scene or loaded data, so each value seen here is a
// default.
TEST(KrtPlayerEffect, NewEffectHasItsEightParameters)
{
    KrtPlayerEffectC effect;
    EXPECT_STREQ(effect.get_class_name(), "OKT KRT Player");
    ASSERT_EQ(effect.get_gizmo_count(), 2);
    ParamGroupI* t = effect.get_gizmo(0);
    ParamGroupI* a = effect.get_gizmo(1);
    EXPECT_EQ(effect.get_gizmo(2), nullptr);
    EXPECT_STREQ(t->get_name(), "Transform");
    EXPECT_STREQ(a->get_name(), "Attributes");
    ASSERT_EQ(t->get_param_count(), 4);
    ASSERT_EQ(a->get_param_count(), 4);
    EXPECT_EQ(t->get_param(4), nullptr);
    // One row per parameter. The index serves twice, as the position in the group and as the
    // expected id, so reordering parameters would also change the ids that callers use to find
    // them.
    const struct {
        ParamGroupI* group;
        int index;
        const char* name;
        int type;
        int style;
    } expected[] = {
        {t, 0, "Position", ParameterI::TYPE_VECTOR2, 0x81}, {t, 1, "Scale", ParameterI::TYPE_VECTOR2, 0x21},
        {t, 2, "Time Shift", ParameterI::TYPE_FLOAT, 1},   {t, 3, "Time Scale", ParameterI::TYPE_FLOAT, 1},
        {a, 0, "Size", ParameterI::TYPE_VECTOR2, 1},       {a, 1, "Camera", ParameterI::TYPE_INT, 2},
        {a, 2, "Scene", ParameterI::TYPE_FILE, 8},         {a, 3, "Override State", ParameterI::TYPE_INT, 2},
    };
    for (const auto& e : expected) {
        ParameterI* p = e.group->get_param(e.index);
        ASSERT_NE(p, nullptr) << e.name;
        EXPECT_STREQ(p->get_name(), e.name);
        EXPECT_EQ(p->get_type(), e.type) << e.name;
        EXPECT_EQ(p->get_style(), e.style) << e.name;
        EXPECT_EQ(p->get_id(), e.index) << e.name;
        // Seven of the eight parameters can be animated; the exception is Scene, which holds a
        // file.
        EXPECT_EQ((p->get_flags() & ParameterI::FLAG_ANIMATABLE) != 0, e.type != ParameterI::TYPE_FILE) << e.name;
    }
    // A Scale and a Time Scale of 1 let an untouched effect show the scene undistorted and at its
    // own pace.
    EXPECT_FLOAT_EQ(vec_of(t, 1).x, 1.0f);
    EXPECT_FLOAT_EQ(float_of(t, 3), 1.0f);
    EXPECT_FLOAT_EQ(vec_of(a, 0).x, 320.0f);
    EXPECT_FLOAT_EQ(vec_of(a, 0).y, 200.0f);
    auto* override_state = dynamic_cast<IntParameterC*>(a->get_param(3));
    ASSERT_EQ(override_state->get_label_count(), 2);
    EXPECT_STREQ(override_state->get_label_name(0), "No");
    EXPECT_STREQ(override_state->get_label_name(1), "Yes");
    // Transform parameters are asked for by a slot number that differs from their index: slot 1 is
    // Position at index 0, slot 3 is Scale at index 1, and slot 2 has no parameter and gives null.
    EXPECT_EQ(effect.get_transform_param(1), t->get_param(0));
    EXPECT_EQ(effect.get_transform_param(3), t->get_param(1));
    EXPECT_EQ(effect.get_transform_param(2), nullptr);
    // The renderer is there from construction, before initialize() has seen a device.
    EXPECT_NE(effect.get_renderer(), nullptr);
}

// The chunks as their table lays them out, written field by field: Scale in
// the transform's 0x3000, Camera in the attributes' 0x4000 and Override
// State in its 0x5000, in an order other than the save's.
TEST(KrtPlayerEffect, LoadsTheChunkLayoutWrittenByHand)
{
    ChunkFixtureC doc;
    doc.begin(0x9999).i32(5).end();  // unknown: skipped
    doc.begin(0x3000);
    // The first of the four integers is the value that is read back: 1 for Override State here, 2
    // for Camera in the next chunk.
    doc.begin(0x5000).begin(0x2000).i32(1).i32(1).i32(0).i32(1).end().end();
    // No scene is linked in this test, so there is no camera list, yet index 2 has to come back as
    // written and must not be cut to an empty range.
    doc.begin(0x4000).begin(0x2000).i32(2).i32(1).i32(0).i32(65536).end().end();
    doc.begin(0x1000).text("Attributes").i32(0x40).end();
    doc.end();
    // This value returns as the last frame time.
    doc.begin(0x1500).i32(777).end();
    doc.begin(0x2000);
    doc.begin(0x1000).text("Transform").i32(0x41).end();
    // The values lead here too: 2 and -1 become the Scale, and the 0.5 in the following chunk
    // becomes the Time Scale. The negative factor has to survive, since it mirrors the layer.
    doc.begin(0x3000).begin(0x4000).f32(2.0f).f32(-1.0f).f32(0.01f).f32(0).f32(0).f32(0).f32(0).end().end();
    doc.begin(0x5000).begin(0x3000).f32(0.5f).f32(0.01f).f32(0).f32(0).end().end();
    doc.end();
    doc.begin(0x4000);
    // The 16-bit 3 comes back as the group counter of the scene parameters.
    doc.begin(0x0500).put<uint16_t>(3).end();
    doc.begin(0x1000).put<uint16_t>(0).end();
    doc.begin(0x2000).put<uint16_t>(0).end();
    doc.end();
    KrtPlayerEffectC effect;
    ASSERT_EQ(load_document(doc.finish(), &effect), 0);
    EXPECT_FLOAT_EQ(vec_of(effect.transform_group(), Xform::SCALE).x, 2.0f);
    EXPECT_FLOAT_EQ(vec_of(effect.transform_group(), Xform::SCALE).y, -1.0f);
    EXPECT_FLOAT_EQ(float_of(effect.transform_group(), Xform::TIME_SCALE), 0.5f);
    EXPECT_EQ(effect.transform_group()->get_flags(), 0x41);
    EXPECT_EQ(int_of(effect.attributes_group(), Attr::CAMERA), 2);
    EXPECT_EQ(int_of(effect.attributes_group(), Attr::OVERRIDE_STATE), 1);
    EXPECT_EQ(effect.get_last_frame_time(), 777);
    EXPECT_EQ(effect.scene_params()->get_group_counter(), 3);
    // The flag marks that the next scene link belongs to the loaded document; that link clears it.
    EXPECT_TRUE(effect.is_just_loaded());
}

TEST(KrtPlayerEffect, SaveWritesTheChunksInTheirOrder)
{
    KrtPlayerEffectC effect;
    const std::vector<uint8_t> bytes = save_document(&effect);
    FixtureReaderC reader(bytes);
    ASSERT_EQ(reader.open_result(), CHUNK_OK);
    std::vector<uint32_t> ids;
    // open_chunk fails at the end of the chunk it is reading in, which ends this loop and the
    // nested one alike. Each opened chunk has to be closed before its next sibling can be opened.
    while (reader.open_chunk() == CHUNK_OK) {
        ids.push_back(reader.get_chunk_id());
        if (reader.get_chunk_id() == 0x3000) {
            std::vector<uint32_t> inner;
            while (reader.open_chunk() == CHUNK_OK) {
                inner.push_back(reader.get_chunk_id());
                reader.close_chunk();
            }
            // The order is fixed but not numeric: 0x7000 stands before 0x5000.
            EXPECT_EQ(inner, (std::vector<uint32_t>{0x1000, 0x2000, 0x4000, 0x7000, 0x5000}));
        }
        // Asked after the nested loop, so for 0x3000 it also shows that closing the inner chunks
        // brought the reader back to the outer one.
        EXPECT_EQ(reader.get_chunk_version(), 1u);
        reader.close_chunk();
    }
    EXPECT_EQ(ids, (std::vector<uint32_t>{0x1000, 0x1500, 0x2000, 0x3000, 0x4000}));
}

TEST(KrtPlayerEffect, SavedEffectLoadsBackItsParametersAndTable)
{
    SceneFile scene;
    KrtPlayerEffectC effect;
    const Vec2fC position(12.0f, -4.0f);
    dynamic_cast<Vector2ParameterC*>(effect.transform_group()->get_param(Xform::POSITION))->set_value(0, &position);
    const float shift = 2.5f;
    dynamic_cast<FloatParameterC*>(effect.transform_group()->get_param(Xform::TIME_SHIFT))->set_value(0, &shift);
    effect.link_main_file(0, &scene.file);
    ASSERT_EQ(effect.scene_params()->get_entry_count(), 1);
    // Set after the link, which limits the parameter to the scene's three cameras; 2 is the upper
    // end of that range.
    const int camera = 2;
    camera_of(effect)->set_value(0, &camera);
    const std::vector<uint8_t> bytes = save_document(&effect);

    KrtPlayerEffectC loaded;
    ASSERT_EQ(load_document(bytes, &loaded), 0);
    EXPECT_FLOAT_EQ(vec_of(loaded.transform_group(), Xform::POSITION).x, 12.0f);
    EXPECT_FLOAT_EQ(float_of(loaded.transform_group(), Xform::TIME_SHIFT), 2.5f);
    EXPECT_EQ(int_of(loaded.attributes_group(), Attr::CAMERA), 2);
    EXPECT_EQ(loaded.scene_params()->get_entry_count(), 1);
    // The track table travels with the document. The ids of the live controller and field find the
    // track in the loaded table although no file has been linked to that effect.
    EXPECT_NE(loaded.scene_params()->find_exposed_track(scene.buoy->GetFirstController()->GetId(), 1077), nullptr);
    // Without its file (the document's reader links it) the scene link is none.
    EXPECT_EQ(loaded.get_gizmo_count(), 2);
}

// Follows a link from the camera labels to the exposed track, then takes the link away again.
TEST(KrtPlayerEffect, LinkingASceneLabelsItsCamerasAndBindsItsTracks)
{
    SceneFile scene;
    KrtPlayerEffectC effect;
    effect.link_main_file(0, &scene.file);
    IntParameterC* camera = camera_of(effect);
    ASSERT_EQ(camera->get_label_count(), 3);
    const char* names[3] = {"Near", "Far", "Side"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(camera->get_label_value(i), i);
        EXPECT_STREQ(camera->get_label_name(i), names[i]);
    }
    // Only indices that name a camera.
    EXPECT_EQ(camera->get_min(), 0);
    EXPECT_EQ(camera->get_max(), 2);
    // One past the last index: 3 is cut to 2 when it is set.
    const int past = 3;
    camera->set_value(0, &past);
    EXPECT_EQ(int_of(effect.attributes_group(), Attr::CAMERA), 2);

    EXPECT_EQ(effect.get_current_scene(), scene.importer());
    // The two fixed groups are joined by one made for the animated node. It comes after them, so
    // the indices of Transform and Attributes do not move.
    ASSERT_EQ(effect.get_gizmo_count(), 3);
    ParamGroupI* exposed = effect.get_gizmo(2);
    ASSERT_NE(exposed, nullptr);
    EXPECT_STREQ(exposed->get_name(), "Buoy");
    EXPECT_EQ(exposed->get_parent(), &effect);
    ASSERT_EQ(exposed->get_param_count(), 1);
    EXPECT_STREQ(exposed->get_param(0)->get_name(), "bob");
    ASSERT_NE(exposed->get_param(0)->get_controller(), nullptr);
    EXPECT_EQ(exposed->get_param(0)->get_controller()->get_key_count(), 2);
    // Whatever context the binding needs must be off the stack again once the link returns.
    EXPECT_EQ(host_context_top(), nullptr);

    // A null file takes the node's group away and leaves the two fixed ones.
    effect.link_main_file(0, nullptr);
    EXPECT_EQ(effect.scene_params()->get_group_count(), 0);
    EXPECT_EQ(effect.get_gizmo(2), nullptr);
    EXPECT_EQ(effect.get_gizmo_count(), 2);
}

TEST(KrtPlayerEffect, ALoadedDocumentRelabelsButDoesNotBindAgain)
{
    SceneFile scene;
    KrtPlayerEffectC effect;
    effect.link_main_file(0, &scene.file);
    const std::vector<uint8_t> bytes = save_document(&effect);

    KrtPlayerEffectC loaded;
    ASSERT_EQ(load_document(bytes, &loaded), 0);
    // The document's file link is resolved by the reader; stand in for it.
    dynamic_cast<FileParameterC*>(loaded.attributes_group()->get_param(Attr::SCENE))->set_value(0, &scene.file);
    KrtParamGroupC* before = loaded.scene_params()->get_group_at(0);
    ASSERT_NE(before, nullptr);
    ParameterI* track = before->get_param(0);
    // The labels show that setting the parameter reaches the effect by itself, with no call of
    // link_main_file.
    EXPECT_EQ(camera_of(loaded)->get_label_count(), 3);
    EXPECT_EQ(loaded.scene_params()->get_group_at(0), before);
    EXPECT_EQ(before->get_param(0), track) << "the loaded table stays";
    EXPECT_FALSE(loaded.is_just_loaded());

    // A later change of the link binds: the table is made anew.
    SceneFile other;
    loaded.link_main_file(0, &other.file);
    // The count stays at 1 because the new table replaces the old one instead of adding to it. The
    // other scene has a controller of its own, and looking up that controller's id must lead to
    // the new group's parameter.
    ASSERT_EQ(loaded.scene_params()->get_group_count(), 1);
    EXPECT_EQ(loaded.scene_params()->find_exposed_track(other.buoy->GetFirstController()->GetId(), 1077),
              loaded.scene_params()->get_group_at(0)->get_param(0));
}

TEST(KrtPlayerEffect, FailingSceneParametersFailTheLoadWithFive)
{
    ChunkFixtureC doc;
    // The hand-written layout above keeps a 16-bit number in 0x0500. Here the chunk holds a single
    // byte, so the read comes up short and the load has to report it.
    doc.begin(0x4000).begin(0x0500).u8(1).end().end();
    KrtPlayerEffectC effect;
    EXPECT_EQ(load_document(doc.finish(), &effect), 5);
}

TEST(KrtPlayerEffect, CopyIsDeepAndRestoreShares)
{
    SceneFile scene;
    KrtPlayerEffectC source;
    source.link_main_file(0, &scene.file);
    const Vec2fC size(64.0f, 48.0f);
    dynamic_cast<Vector2ParameterC*>(source.attributes_group()->get_param(Attr::SIZE))->set_value(0, &size);
    KrtPlayerEffectC copy;
    // copy() duplicates: the values are equal, but parameters and track groups are separate
    // objects, so changing one effect leaves the other alone.
    copy.copy(&source);
    EXPECT_FLOAT_EQ(vec_of(copy.attributes_group(), Attr::SIZE).x, 64.0f);
    EXPECT_NE(copy.attributes_group()->get_param(Attr::SIZE), source.attributes_group()->get_param(Attr::SIZE));
    EXPECT_EQ(copy.scene_params()->get_group_count(), 1);
    EXPECT_NE(copy.scene_params()->get_group_at(0), source.scene_params()->get_group_at(0));

    // The snapshot takes the other way: restore() makes it point at the very groups of the source,
    // so neither side has a copy of its own.
    DocObjectI* snapshot = source.create_from(&source);
    snapshot->restore(&source);
    auto* shell = dynamic_cast<KrtPlayerEffectC*>(snapshot);
    ASSERT_NE(shell, nullptr);
    EXPECT_EQ(shell->attributes_group(), source.attributes_group());
    EXPECT_EQ(shell->scene_params(), source.scene_params());
    DataObjectI::release(snapshot);  // frees nothing of the source
    // Reading the size through the source again shows that its groups outlived the snapshot.
    EXPECT_FLOAT_EQ(vec_of(source.attributes_group(), Attr::SIZE).x, 64.0f);
}

TEST(KrtPlayerEffect, FrameWithoutASceneTouchesNothing)
{
    KrtPlayerEffectC effect;
    TickClockC clock(120, 8, 4);
    // A null device registry will do because a frame without a scene returns before it needs one.
    // The last frame time stays 0 too, although the frame was asked for at 100.
    effect.do_frame(100, nullptr, &clock);
    EXPECT_EQ(effect.get_last_frame_time(), 0);
    EXPECT_EQ(host_context_top(), nullptr);
}

}  // namespace

namespace {

TEST(KrtPlayerEffect, CutDataFailsTheLoadWithoutReadingPastIt)
{
    SceneFile scene;
    KrtPlayerEffectC effect;
    effect.link_main_file(0, &scene.file);
    const std::vector<uint8_t> bytes = save_document(&effect);
    // Cuts begin behind the signature and the 12 bytes that follow it, so they fall into the body.
    // Steps of 5 bytes move the cut through chunk headers and contents alike, and the full length
    // is left out because it would load.
    const size_t body = DOCUMENT_SIGNATURE_LENGTH + 12;
    for (size_t keep = body; keep < bytes.size(); keep += 5) {
        // Each cut gets a buffer exactly as long as itself, so the removed bytes do not lie behind
        // it.
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(keep));
        KrtPlayerEffectC loaded;
        FixtureReaderC reader(cut);
        if (reader.open_result() != CHUNK_OK)
            continue;
        // A cut that the reader refuses on opening is skipped above. One that opens has to make
        // load() report an error instead of passing as a shorter document.
        EXPECT_NE(loaded.load(&reader), 0) << "kept " << keep << " of " << bytes.size();
    }
}

}  // namespace
