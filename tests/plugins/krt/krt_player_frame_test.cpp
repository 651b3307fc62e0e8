/*
 * Draws the effect through a real OpenGL driver and checks what a frame computes, how far it gets
 * and what state it leaves. The fixture puts a probe root with one camera into an importer, links
 * it to the effect and brackets each do_frame with the driver's calls. While the scene is updated
 * and drawn, the probe copies times, host context matrices and GL state into a Seen record that
 * the tests compare afterwards. Tests alter the camera, the layer's parameters or the tree between
 * frames. Some read pixels back, and the terrain tests look into the pages themselves.
 */
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/animation/geometry/tsg_skin_controller.h"
#include "engine/core/tsg_host_context.h"
#include "engine/geometry/tsg_terrain_page.h"
#include "engine/geometry/tsg_tri_mesh.h"
#include "engine/multipass/tsg_planar_reflection.h"
#include "engine/render/opengl/tsg_effect_model.h"
#include "engine/render/opengl/tsg_opengl_camera.h"
#include "engine/render/opengl/tsg_opengl_renderer.h"
#include "engine/render/tsg_shader.h"
#include "engine/scene/tsg_camera_node.h"
#include "engine/scene/tsg_node.h"
#include "player/sdk/device_registry.h"
#include "player/sdk/file_handle.h"
#include "player/sdk/float_parameter.h"
#include "player/sdk/int_parameter.h"
#include "player/sdk/tick_clock.h"
#include "player/sdk/vector2_parameter.h"
#include "plugins/krt/krt_player_effect.h"
#include "plugins/krt/krt_player_groups.h"
#include "plugins/krt/krt_scene_importer.h"
#include "tests/device/opengl/device_test_support.h"
#include "tests/engine/render/opengl/mesh_scene_fixture.h"
#include "tests/engine/scene/scene_test_objects.h"

using namespace device_test;

namespace {

// The box that SetUp gives the layer covers exactly this window. The height is 0.75 of the width,
// a factor that returns in the expected projections.
constexpr int WIDTH = 200;
constexpr int HEIGHT = 150;
using Attr = KrtAttributesParamGroupC;
using Xform = KrtTransformParamGroupC;

// What the scene's root saw of the frame while it was drawn.
struct Seen {
    int draws = 0;
    // Stays -1 if nothing was drawn or if the root was drawn without a host context.
    int kind = -1;
    float projection[16] = {};
    float view[16] = {};
    float camera[4] = {};
    float depth_range[2] = {};
    int viewport[4] = {};
    bool normalize = false;
    bool reverse_cull = false;
    // Filled by updates, not by draws, so a frame that stops between the two still leaves a trace
    // here.
    std::vector<float> times;
};

// A root that records the frame instead of drawing.
class ProbeNode : public TsgNode {
public:
    explicit ProbeNode(Seen* seen) : m_pSeen(seen) {}
    void UpdateWorldTransform(float fTime) override
    {
        // Noted before the base class runs; the base call then carries the update on to the
        // children, the camera node among them.
        m_pSeen->times.push_back(fTime);
        TsgNode::UpdateWorldTransform(fTime);
    }
    void Draw(TsgRenderer* renderer) override
    {
        ++m_pSeen->draws;
        // The context exists on the stack while the frame runs, so its matrices have to be copied
        // now; after do_frame the stack is as it was before.
        TsgHostContext* top = host_context_top();
        m_pSeen->kind = top ? top->m_iKind : -1;
        if (top) {
            std::copy(top->m_afProjectionGL, top->m_afProjectionGL + 16, m_pSeen->projection);
            std::copy(top->m_afViewGL, top->m_afViewGL + 16, m_pSeen->view);
            std::copy(top->m_afCameraPosition, top->m_afCameraPosition + 4, m_pSeen->camera);
        }
        // Depth range, viewport and normalising are asked of GL itself and so show what is really
        // in force, whatever the context or camera says.
        glGetFloatv(GL_DEPTH_RANGE, m_pSeen->depth_range);
        glGetIntegerv(GL_VIEWPORT, m_pSeen->viewport);
        m_pSeen->normalize = glIsEnabled(GL_NORMALIZE) == GL_TRUE;
        m_pSeen->reverse_cull = renderer->GetReverseCull();
        // The base class still draws the children: the meshes and terrain pages that some tests
        // attach have to reach the window.
        TsgNode::Draw(renderer);
    }

private:
    Seen* m_pSeen;
};

// A camera whose clip and frustum distances the test sets.
class TestCamera : public TsgOpenGLCamera {
public:
    TestCamera()
    {
        SetFieldOfView(90.0f);
        set_clip(1.0f, 100.0f);
        m_fNear = 1.0f;
        m_fFar = 100.0f;
    }
    // The clip distances are a pair of their own beside the frustum's near and far. The depth
    // range test sets the two pairs apart, because the range is the clip pair measured within the
    // frustum pair.
    void set_clip(float fNear, float fFar)
    {
        m_fClipNear = fNear;
        m_fClipFar = fFar;
    }
    void set_frustum_depth(float fNear, float fFar)
    {
        m_fNear = fNear;
        m_fFar = fFar;
    }
    // The fractions alone, as a controller leaves them for the next update.
    void set_viewport_fractions(float fLeft, float fRight, float fTop, float fBottom)
    {
        m_fViewportLeft = fLeft;
        m_fViewportRight = fRight;
        m_fViewportTop = fTop;
        m_fViewportBottom = fBottom;
    }
    void Update(float fTime) override
    {
        // Counts the camera's own updates, which tells a frame that stopped at the scene's update
        // from one that went on to the camera.
        ++updates;
        TsgOpenGLCamera::Update(fTime);
    }
    int updates = 0;
};

class KrtPlayerFrameTest : public testing::Test {
protected:
    void SetUp() override
    {
        DriverPtr driver = windowed_driver(WIDTH, HEIGHT);
        ASSERT_TRUE(driver);
        // The driver pointer goes to the device registry. The fixture keeps a bare pointer for its
        // own calls and never deletes it.
        m_pDriver = driver.release();
        m_oDevices.add_device(m_pDriver);
        pump_for(m_pDriver->get_hwnd(), 50);
        // The GL context has to be current before the effect is initialized with the devices.
        m_pDriver->activate();
        m_oEffect.initialize(1, &m_oDevices, &m_oClock);

        m_pImporter = new KrtSceneImporterC();
        TsgSmartPointer<TsgNode> root = new ProbeNode(&m_oSeen);
        m_pCamera = new TestCamera();
        m_spCamera = m_pCamera;
        auto* node = new TsgCameraNode(m_pCamera);
        node->SetName("Main");
        root->AttachChild(node);
        *m_pImporter->get_root() = root;
        // The camera list is built from the finished tree, and the link below comes after it
        // because linking takes the camera labels from that list.
        m_pImporter->collect_cameras();
        m_oFile.set_importable(m_pImporter);
        m_oEffect.link_main_file(0, &m_oFile);
        // The box fills the window.
        set_vec(m_oEffect.transform_group(), Xform::POSITION, Vec2fC(100, 75));
        // Position is the centre of the box: 100, 75 with a size of 200 by 150 spans 0 to 200 and
        // 0 to 150.
        set_vec(m_oEffect.attributes_group(), Attr::SIZE, Vec2fC(WIDTH, HEIGHT));
    }
    void TearDown() override
    {
        // googletest runs TearDown even after a failed assertion in SetUp, so there may be no
        // driver.
        if (m_pDriver)
            m_pDriver->activate();
        // Read before the cleanup below, so that an error is blamed on the test and not on the
        // unlinking.
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "a GL error left by the test";
        // The effect lets go of the scene while the importer still exists; the release comes
        // after.
        m_oEffect.link_main_file(0, nullptr);
        DataObjectI::release(m_pImporter);
    }

    // These setters cast without a check, so the id must name a parameter of exactly this type in
    // the given group.
    static void set_vec(ParamGroupI* group, int id, Vec2fC value)
    {
        static_cast<Vector2ParameterC*>(group->get_param(id))->set_value(0, &value);
    }
    static void set_float(ParamGroupI* group, int id, float value)
    {
        static_cast<FloatParameterC*>(group->get_param(id))->set_value(0, &value);
    }
    static void set_int(ParamGroupI* group, int id, int value)
    {
        static_cast<IntParameterC*>(group->get_param(id))->set_value(0, &value);
    }

    // One frame as the player brackets it; `before` runs just before the
    // effect, and `pixels` gets the window's picture.
    void draw_frame(int time = 0, const std::function<void()>& before = {},
                    std::vector<unsigned char>* pixels = nullptr)
    {
        // Assigned in place: the probe nodes hold a pointer to this object, so it is emptied and
        // not replaced. Each frame starts from zero draws and no times.
        m_oSeen = Seen();
        m_pDriver->activate();
        m_pDriver->begin_frame();
        // Black, so a bright pixel can come only from what is drawn after the clear.
        const ColorC black(0, 0, 0, 1);
        m_pDriver->clear(15, &black, 1.0f, 0);
        m_pDriver->begin_draw();
        if (before)
            before();
        m_oEffect.do_frame(time, &m_oDevices, &m_oClock);
        m_pDriver->end_draw();
        m_pDriver->end_frame();
        if (pixels)
            *pixels = read_back(WIDTH, HEIGHT);
        m_pDriver->flush();
    }

    // Declared before the effect and therefore destroyed after it, so the devices outlast the
    // effect that was initialized with them.
    DeviceRegistryC m_oDevices;
    OpenGLDriverC* m_pDriver = nullptr;
    KrtPlayerEffectC m_oEffect;
    KrtSceneImporterC* m_pImporter = nullptr;
    TestCamera* m_pCamera = nullptr;
    // Kept alive when a case takes it off its node.
    TsgSmartPointer<TestCamera> m_spCamera;
    FileHandleC m_oFile;
    // The scene time test expects 4096 ticks of this clock to give a time of 1.
    TickClockC m_oClock{120, 8, 4};
    Seen m_oSeen;
};

TEST_F(KrtPlayerFrameTest, ScaleGivesThePerspectiveItsAspect)
{
    draw_frame();
    ASSERT_EQ(m_oSeen.draws, 1);
    EXPECT_EQ(m_oSeen.kind, TsgHostContext::KIND_FRAME);
    // x scale over y scale of the frustum: window height over width times the aspect.
    EXPECT_NEAR(m_oSeen.projection[0] / m_oSeen.projection[5], 0.75f, 1e-4f);
    EXPECT_FLOAT_EQ(m_oEffect.get_aspect(), 1.0f);

    // A size of 100 by 150 scaled by 2 in x covers 200 by 150 again, so the box is the same as
    // before. What changes is the aspect, 2 / 1, and the expected ratio becomes 0.75 x 2 = 1.5.
    set_vec(m_oEffect.transform_group(), Xform::SCALE, Vec2fC(2, 1));
    set_vec(m_oEffect.attributes_group(), Attr::SIZE, Vec2fC(WIDTH / 2, HEIGHT));
    draw_frame();
    ASSERT_EQ(m_oSeen.draws, 1);
    EXPECT_FLOAT_EQ(m_oEffect.get_aspect(), 2.0f);
    EXPECT_NEAR(m_oSeen.projection[0] / m_oSeen.projection[5], 1.5f, 1e-4f);

    // A scale of 0 cannot be divided by or into a useful aspect, so the aspect falls back to 1.
    // The empty box also ends the frame before the draw, and the context must be off the stack on
    // that path too.
    set_vec(m_oEffect.transform_group(), Xform::SCALE, Vec2fC(0, 1));
    draw_frame();
    EXPECT_FLOAT_EQ(m_oEffect.get_aspect(), 1.0f);
    EXPECT_EQ(m_oSeen.draws, 0) << "a box of no width shows nothing";
    EXPECT_EQ(host_context_top(), nullptr);
}

TEST_F(KrtPlayerFrameTest, OrthographicCameraSpansTargetDistanceAcrossTheBox)
{
    m_pCamera->SetOrthographic(true);
    m_pCamera->SetTargetDistance(10.0f);
    // The box is larger than the window. The projection covers the whole window, so each axis
    // carries the factor box over window: 320 / 200 = 1.6 in x and 200 / 150 = 1.33 in y.
    set_vec(m_oEffect.attributes_group(), Attr::SIZE, Vec2fC(320, 200));
    draw_frame();
    ASSERT_EQ(m_oSeen.draws, 1);
    // -10 .. 10 across the box's 320 units, -6.25 .. 6.25 across its 200;
    // the box is centred on the window.
    EXPECT_NEAR(m_oSeen.projection[0], 2.0f / 20.0f * 320.0f / WIDTH, 1e-5f);
    // The height follows the width through the box's shape: 20 x 200 / 320 = 12.5 units. That
    // gives 2 / 12.5 x 1.33, about 0.213.
    EXPECT_NEAR(m_oSeen.projection[5], 2.0f / 12.5f * 200.0f / HEIGHT, 1e-5f);
    EXPECT_NEAR(m_oSeen.projection[12], 0.0f, 1e-5f);
    EXPECT_NEAR(m_oSeen.projection[13], 0.0f, 1e-5f);
}

// The view matrix the frame writes into the host context, against matrices
// worked out by hand (GL column order): a FREE camera turned to look along
// -x with a roll, a TARGET camera with its view-axis correction and a roll,
// an orthographic camera, and a mirrored box (the mirror is the
// projection's, the view stays).
TEST_F(KrtPlayerFrameTest, ViewMatrixFollowsTheCameraKindAxisAndRoll)
{
    // Cosine and sine of 45 degrees. In a quaternion written w first, {h, 0, h, 0} is a quarter
    // turn about y, which takes the view direction from -z to -x.
    const float h = std::sqrt(0.5f);
    // Cosine of 30 degrees, for the row with a roll of 30; its sine is the 0.5 beside it.
    const float c = std::sqrt(3.0f) / 2.0f;
    const struct {
        const char* what;
        int type;
        bool ortho;
        Vec2fC scale;
        TsgVector3f location;
        TsgQuaternionf rotate;
        float roll;
        std::uint8_t axis;
        TsgVector3f direction;
        // Elements 12 to 14 are the camera's location turned into view axes and negated. In the
        // first row view x reads world y, view y reads world z and view z reads world x, so a
        // camera at 1, 2, 3 gives -2, -3, -1.
        float view[16];
    } cases[] = {
        // Looks along -x, up +y; roll 90 turns the view's x onto its y.
        {"free, turned and rolled", TsgCamera::FREE, false, Vec2fC(1, 1), {1, 2, 3}, {h, 0, h, 0}, 90.0f, 2,
         {-1, 0, 0}, {0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, -2, -3, -1, 1}},
        // Aims at the origin from +z; the x-axis correction turns 90 degrees
        // about y after the roll of -30.
        {"target, view axis x, rolled", TsgCamera::TARGET, false, Vec2fC(1, 1), {0, 0, 5}, {1, 0, 0, 0}, 30.0f, 0,
         {0, 0, -5}, {0, -0.5f, -c, 0, 0, c, -0.5f, 0, 1, 0, 0, 0, -5, 0, 0, 1}},
        {"orthographic", TsgCamera::FREE, true, Vec2fC(1, 1), {1, 2, 3}, {1, 0, 0, 0}, 0.0f, 2, {0, 0, -1},
         {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -1, -2, -3, 1}},
        {"mirrored box", TsgCamera::FREE, false, Vec2fC(-1, 1), {1, 2, 3}, {1, 0, 0, 0}, 0.0f, 2, {0, 0, -1},
         {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -1, -2, -3, 1}},
    };
    TsgCameraNode* node = m_pImporter->get_camera_node(0);
    ASSERT_NE(node, nullptr);
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        // One camera and one node serve all rows, so each row sets every property it depends on,
        // even those it leaves at their plain value. Otherwise the roll or view axis of one row
        // would leak into the next.
        m_pCamera->SetType(k.type);
        m_pCamera->SetOrthographic(k.ortho);
        m_pCamera->SetTargetDistance(10.0f);
        m_pCamera->SetRoll(k.roll);
        m_pCamera->SetViewAxis(k.axis);
        m_pCamera->SetViewFlip(false);
        // Puts the axes back to x, y and -z, so that the directions reached by the row before do
        // not carry over.
        m_pCamera->SetAxes(TsgVector3f(1, 0, 0), TsgVector3f(0, 1, 0), TsgVector3f(0, 0, -1));
        node->SetLocalTranslate(k.location);
        node->SetLocalRotate(k.rotate);
        set_vec(m_oEffect.transform_group(), Xform::SCALE, k.scale);
        draw_frame();
        ASSERT_EQ(m_oSeen.draws, 1);
        const TsgVector3f& d = m_pCamera->GetDirection();
        // Asserted ahead of the matrix: if the camera looks the wrong way, sixteen failed elements
        // would add nothing.
        ASSERT_NEAR(d.x, k.direction.x, 1e-5f);
        ASSERT_NEAR(d.y, k.direction.y, 1e-5f);
        ASSERT_NEAR(d.z, k.direction.z, 1e-5f);
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(m_oSeen.view[i], k.view[i], 1e-5f) << "element " << i;
        // The context must also hold the camera's world position, which here is the node's
        // translation because the root above it is not moved.
        EXPECT_NEAR(m_oSeen.camera[0], k.location.x, 1e-6f);
        EXPECT_NEAR(m_oSeen.camera[1], k.location.y, 1e-6f);
        EXPECT_NEAR(m_oSeen.camera[2], k.location.z, 1e-6f);
    }
}

TEST_F(KrtPlayerFrameTest, DepthRangeComesFromTheClipDistances)
{
    const struct {
        // The low end is (clip near - frustum near) / (frustum far - frustum near), the high end
        // the same with clip far. First row: (11 - 1) / 100 = 0.1 and (51 - 1) / 100 = 0.5. In the
        // second row the divisor would be 0 and is left out: 0.6 - 0.5 = 0.1 and 0.9 - 0.5 = 0.4.
        float frustum_near, frustum_far, clip_near, clip_far;
        float low, high;
    } cases[] = {
        {1.0f, 101.0f, 11.0f, 51.0f, 0.1f, 0.5f},
        // Far equal to near: the distances are taken as they are.
        {0.5f, 0.5f, 0.6f, 0.9f, 0.1f, 0.4f},
    };
    for (const auto& c : cases) {
        m_pCamera->set_frustum_depth(c.frustum_near, c.frustum_far);
        m_pCamera->set_clip(c.clip_near, c.clip_far);
        draw_frame();
        ASSERT_EQ(m_oSeen.draws, 1);
        EXPECT_NEAR(m_oSeen.depth_range[0], c.low, 1e-5f);
        EXPECT_NEAR(m_oSeen.depth_range[1], c.high, 1e-5f);
        // The camera's own frustum of no depth is never handed to GL.
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << c.frustum_near << " " << c.frustum_far;
    }
}

TEST_F(KrtPlayerFrameTest, OverrideStateSkipsTheDefaultStates)
{
    // A mesh with a fragment program: with the override its shaders stay
    // bound after the draw, without it the frame unbinds them.
    TsgSmartPointer<TsgTriMesh> mesh = new TsgTriMesh;
    auto* program = new TsgPixelShader(nullptr);
    program->SetProgram(0, "!!ARBfp1.0\nMOV result.color, {1.0, 0.0, 0.0, 1.0};\nEND\n", 10);
    mesh->SetPixelShader(program);
    (*m_pImporter->get_root())->AttachChild(mesh.Get());
    // The shader half of this test means something only where the renderer can run fragment
    // programs, so it stops here otherwise.
    ASSERT_GT(m_oEffect.get_renderer()->GetFragmentProgramLevel(), 0);

    // Normalising is switched off right before the effect runs. If the root then finds it on, the
    // frame itself must have set it.
    draw_frame(0, [] { glDisable(GL_NORMALIZE); });
    EXPECT_TRUE(m_oSeen.normalize) << "the default states switch normalising on";
    EXPECT_EQ(m_oEffect.get_renderer()->GetCurrentPixelShader(), nullptr) << "unbound after the draw";
    // With the override the same disabled state has to come through untouched, which shows that
    // the frame skipped its defaults.
    set_int(m_oEffect.attributes_group(), Attr::OVERRIDE_STATE, 1);
    draw_frame(0, [] { glDisable(GL_NORMALIZE); });
    ASSERT_EQ(m_oSeen.draws, 1);
    EXPECT_FALSE(m_oSeen.normalize);
    EXPECT_EQ(m_oEffect.get_renderer()->GetCurrentPixelShader(), program) << "still bound after the draw";
}

TEST_F(KrtPlayerFrameTest, SceneTimeIsScaledThenShifted)
{
    const struct {
        // Scene time is ticks as time, times scale, plus shift. The second row fixes the order: 1
        // x 2 + 1.5 = 3.5, whereas shifting first would give (1 + 1.5) x 2 = 5. A scale of 0
        // freezes the scene at its shift.
        float scale, shift;
        int ticks;
        float expected;
    } cases[] = {
        {1.0f, 0.0f, 4096, 1.0f},
        {2.0f, 1.5f, 4096, 3.5f},
        {0.0f, 2.0f, 8192, 2.0f},
        {1.0f, 0.25f, 0, 0.25f},
    };
    for (const auto& c : cases) {
        set_float(m_oEffect.transform_group(), Xform::TIME_SCALE, c.scale);
        set_float(m_oEffect.transform_group(), Xform::TIME_SHIFT, c.shift);
        draw_frame(c.ticks);
        ASSERT_FALSE(m_oSeen.times.empty());
        // The first update of the root in this frame; draw_frame has emptied the list beforehand.
        EXPECT_FLOAT_EQ(m_oSeen.times.front(), c.expected) << c.scale << " " << c.shift;
        // The effect remembers the time it was called with, in ticks, before scale and shift.
        EXPECT_EQ(m_oEffect.get_last_frame_time(), c.ticks);
    }
}

TEST_F(KrtPlayerFrameTest, CameraScreenSizeNeverSetsTheLayersViewport)
{
    // The camera carries a screen size of its own: 320 by 200 in the first round and 0 by 0 in the
    // second. Neither may reach GL, because the layer draws into the whole window and a
    // camera-sized viewport would cut or empty the picture.
    for (float size : {320.0f, 0.0f}) {
        m_pCamera->SetScreenSize(size, size * 200.0f / 320.0f);
        draw_frame();
        ASSERT_EQ(m_oSeen.draws, 1) << size;
        EXPECT_EQ(std::vector<int>(m_oSeen.viewport, m_oSeen.viewport + 4), (std::vector<int>{0, 0, WIDTH, HEIGHT}))
            << size;
    }
}

TEST_F(KrtPlayerFrameTest, InvertedCameraViewportIsEmptyNotAnError)
{
    m_pCamera->SetScreenSize(static_cast<float>(WIDTH), static_cast<float>(HEIGHT));
    // Makes sure that an error found after a frame was caused by that frame and not by
    // SetScreenSize.
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // The first row swaps left and right, the second top and bottom. Taken literally, the first
    // gives a width of (0.25 - 0.75) x 200 = -100, and glViewport answers a negative size with
    // GL_INVALID_VALUE. The layer's own viewport has to hold in both rows.
    const struct {
        float left, right, top, bottom;
    } cases[] = {{0.75f, 0.25f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.25f, 0.75f}};
    for (const auto& c : cases) {
        m_pCamera->set_viewport_fractions(c.left, c.right, c.top, c.bottom);
        draw_frame();
        ASSERT_EQ(m_oSeen.draws, 1);
        EXPECT_EQ(std::vector<int>(m_oSeen.viewport, m_oSeen.viewport + 4), (std::vector<int>{0, 0, WIDTH, HEIGHT}));
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << c.left << " to " << c.right;
    }
}

// How far a frame got: nothing updated, the scene updated, the camera
// updated too, or the scene drawn.
enum class Reach { NOTHING, SCENE, CAMERA, DRAWN };

// One way for a frame to end. The text doubles as the name of the generated test, so it must be
// unique and made of letters, digits and underscores.
struct PathRow {
    const char* what;
    // Holds an Arrange value as a plain int, since that enum is declared further down.
    int arrange;
    Reach reach;
};

// The changes that arrange() can make to a fixture that would otherwise draw.
enum Arrange {
    AS_IT_IS, CAMERA_PAST_THE_LIST, NO_CAMERA, CLIP_NEAR_0, CLIP_NEAR_IS_FAR, CLIP_FAR_0, CLIP_FAR_NEGATIVE,
    CLIP_FAR_BEFORE_NEAR, FIELD_OF_VIEW_0, NO_ROOT, NO_SCENE
};

// Each row on a fixture of its own, so that no row decides where the next
// one returns.
class KrtPlayerFramePaths : public KrtPlayerFrameTest, public testing::WithParamInterface<PathRow> {
protected:
    void arrange(int what)
    {
        switch (what) {
        case CAMERA_PAST_THE_LIST:
            // A Camera value past the list is normally cut to the last index when it is set. The
            // flags are therefore changed first, so that 5 stays in place although the scene has
            // one camera.
            m_oEffect.attributes_group()->get_param(Attr::CAMERA)->set_flags(0x280);
            set_int(m_oEffect.attributes_group(), Attr::CAMERA, 5);
            break;
        // The node stays in the camera list without a camera. The fixture's smart pointer keeps
        // the camera alive, so its update count can still be read afterwards.
        case NO_CAMERA: m_pImporter->get_camera_node(0)->SetCamera(nullptr); break;
        case CLIP_NEAR_0: m_pCamera->set_clip(0.0f, 10.0f); break;
        case CLIP_NEAR_IS_FAR: m_pCamera->set_clip(4.0f, 4.0f); break;
        case CLIP_FAR_0: m_pCamera->set_clip(1.0f, 0.0f); break;
        case CLIP_FAR_NEGATIVE: m_pCamera->set_clip(1.0f, -5.0f); break;
        case CLIP_FAR_BEFORE_NEAR: m_pCamera->set_clip(8.0f, 2.0f); break;
        case FIELD_OF_VIEW_0: m_pCamera->SetFieldOfView(0.0f); break;
        // The importer stays linked but has no tree, unlike the next case, where the link itself
        // is gone.
        case NO_ROOT: m_pImporter->get_root()->Reset(); break;
        case NO_SCENE: m_oEffect.link_main_file(0, nullptr); break;
        default: break;
        }
    }
};

TEST_P(KrtPlayerFramePaths, ContextIsBalancedAndEachPathEndsWhereItShould)
{
    const PathRow& row = GetParam();
    // An outer context lies on the stack first. One pop too many would take it away and one too
    // few would leave the frame's context above it; with an empty stack the first mistake could go
    // unseen.
    TsgHostContext outer(TsgHostContext::KIND_NONE);
    TsgHostContextScope scope(outer);
    arrange(row.arrange);
    draw_frame();
    Reach reach = Reach::NOTHING;
    // Asked from the furthest stage back, because a drawn frame has also updated the camera and
    // the scene. Testing the scene first would report each of them as SCENE.
    if (m_oSeen.draws > 0)
        reach = Reach::DRAWN;
    else if (m_pCamera->updates > 0)
        reach = Reach::CAMERA;
    else if (!m_oSeen.times.empty())
        reach = Reach::SCENE;
    EXPECT_EQ(static_cast<int>(reach), static_cast<int>(row.reach));
    EXPECT_LE(m_oSeen.draws, 1);
    EXPECT_EQ(host_context_top(), &outer);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A missing camera ends the frame after the scene's update. Clip distances or a field of view that
// enclose no space end it after the camera's update, since they are judged on the updated camera.
// Without a root or scene nothing is updated at all.
INSTANTIATE_TEST_SUITE_P(
    EveryPath, KrtPlayerFramePaths,
    testing::Values(PathRow{"drawn", AS_IT_IS, Reach::DRAWN},
                    PathRow{"camera_past_the_list", CAMERA_PAST_THE_LIST, Reach::SCENE},
                    PathRow{"camera_node_without_camera", NO_CAMERA, Reach::SCENE},
                    PathRow{"clip_near_at_0", CLIP_NEAR_0, Reach::CAMERA},
                    PathRow{"clip_near_equals_far", CLIP_NEAR_IS_FAR, Reach::CAMERA},
                    PathRow{"clip_far_at_0", CLIP_FAR_0, Reach::CAMERA},
                    PathRow{"clip_far_negative", CLIP_FAR_NEGATIVE, Reach::CAMERA},
                    PathRow{"clip_far_before_near", CLIP_FAR_BEFORE_NEAR, Reach::CAMERA},
                    PathRow{"field_of_view_0", FIELD_OF_VIEW_0, Reach::CAMERA},
                    PathRow{"no_root", NO_ROOT, Reach::NOTHING},
                    PathRow{"no_scene", NO_SCENE, Reach::NOTHING}),
    [](const testing::TestParamInfo<PathRow>& info) { return std::string(info.param.what); });

// The root hung below two nodes of another scene: the bounds of both take
// the mesh where the skin put it in this frame, far from where it rests.
TEST_F(KrtPlayerFrameTest, NodesAboveTheRootTakeTheBoundsTheSkinsGave)
{
    // Held here because the root is about to hang below nodes that the importer knows nothing of.
    TsgSmartPointer<TsgNode> root = *m_pImporter->get_root();
    TsgSmartPointer<TsgNode> outer = new TsgNode;
    auto* holder = new TsgNode;
    outer->AttachChild(holder);
    holder->AttachChild(root.Get());
    auto* bone = new TsgNode;
    // Fifty units to the side, so a bound taken from the resting mesh at the origin cannot contain
    // the skinned one by chance.
    bone->SetLocalTranslate({50, 0, 0});
    root->AttachChild(bone);
    auto* vertices = new TsgSmartVector3fDataContainer(3);
    vertices->GetArray() = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    auto* indices = new TsgSmartIntDataContainer(3);
    indices->GetArray() = {0, 1, 2};
    TsgSmartPointer<TsgTriMesh> mesh = new TsgTriMesh(3, vertices, nullptr, nullptr, nullptr, 1, indices, nullptr,
                                                      nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    root->AttachChild(mesh.Get());
    auto* skin = new TsgSkinController;
    // Each vertex follows the one bone with full weight, and its offset equals its resting
    // position. The skinned points are bone plus offset: 50, 0, 0, then 51, 0, 0 and 50, 1, 0.
    skin->SetBones({bone}, {{{0, 1.0f, {0, 0, 0}}, {1, 1.0f, {1, 0, 0}}, {2, 1.0f, {0, 1, 0}}}});
    ASSERT_TRUE(mesh->AttachController(skin));
    draw_frame();
    ASSERT_EQ(m_oSeen.draws, 1);
    const TsgVector3f skinned[] = {{50, 0, 0}, {51, 0, 0}, {50, 1, 0}};
    // The effect is given the root alone, so the bounds of holder and outer are right only if the
    // frame carries the new bound upwards after the skin has run.
    for (const TsgSpatial* spatial : {static_cast<const TsgSpatial*>(root.Get()),
                                      static_cast<const TsgSpatial*>(holder),
                                      static_cast<const TsgSpatial*>(outer.Get())}) {
        const TsgSphere& bound = spatial->GetWorldBound();
        for (const TsgVector3f& v : skinned) {
            const TsgVector3f d = v - bound.m_vCenter;
            // A point is inside if its distance from the centre is at most the radius; the small
            // allowance takes up rounding.
            EXPECT_LE(std::sqrt(d.Dot(d)), bound.m_fRadius + 1e-3f)
                << (spatial == root.Get() ? "root" : spatial == holder ? "holder" : "outer");
        }
    }
    // The importer keeps the root after this test, while holder and outer go with it. Detaching
    // first keeps the root from pointing at a parent that no longer exists.
    holder->DetachChild(root.Get());
}

TEST_F(KrtPlayerFrameTest, LeavesTheStateItFoundForLaterLayers)
{
    // Both matrices get values that are not the identity, so a frame that merely reset them would
    // be noticed.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, WIDTH, 0, HEIGHT, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(3, 4, 0);
    GLfloat projection[16], modelview[16], after[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    m_pDriver->begin_frame();
    // Set after begin_frame and directly before the effect, so nothing but do_frame runs between
    // this state and the checks. That is why draw_frame is not used here.
    glScissor(1, 2, 30, 40);
    const bool scissor = glIsEnabled(GL_SCISSOR_TEST);
    m_oEffect.do_frame(0, &m_oDevices, &m_oClock);
    EXPECT_EQ(glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE, scissor);
    GLint box[4];
    glGetIntegerv(GL_SCISSOR_BOX, box);
    EXPECT_EQ(std::vector<int>(box, box + 4), (std::vector<int>{1, 2, 30, 40}));
    glGetFloatv(GL_PROJECTION_MATRIX, after);
    // Compared bit for bit: the matrices have to be put back as they were, not worked out again
    // with rounding.
    EXPECT_EQ(std::vector<float>(after, after + 16), std::vector<float>(projection, projection + 16));
    glGetFloatv(GL_MODELVIEW_MATRIX, after);
    EXPECT_EQ(std::vector<float>(after, after + 16), std::vector<float>(modelview, modelview + 16));
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    // GL was left in modelview mode above. A later layer that loads a matrix without choosing a
    // mode would otherwise change the wrong one.
    EXPECT_EQ(mode, GL_MODELVIEW);
    GLfloat range[2];
    glGetFloatv(GL_DEPTH_RANGE, range);
    // The frame narrows the depth range to the clip distances; 0 to 1 is what GL starts with and
    // what later layers expect.
    EXPECT_FLOAT_EQ(range[0], 0.0f);
    EXPECT_FLOAT_EQ(range[1], 1.0f);
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
    EXPECT_EQ(gl_viewport(), (std::vector<int>{0, 0, WIDTH, HEIGHT}));
    m_pDriver->end_frame();
}

TEST_F(KrtPlayerFrameTest, MirroredAxisFlipsTheProjectionAndTheWinding)
{
    draw_frame();
    // The unmirrored frame gives the reference; the rows below may change its signs but not its
    // size.
    const float plain_x = m_oSeen.projection[0];
    const float plain_y = m_oSeen.projection[5];
    EXPECT_FALSE(m_oSeen.reverse_cull);
    const struct {
        Vec2fC scale;
        float sign_x, sign_y;
        // Mirroring one axis turns the winding of each triangle round, so culling has to be
        // reversed to keep the front faces. Mirroring both is a half turn: the two reversals
        // cancel and culling stays as it was.
        bool reverse;
    } cases[] = {
        {Vec2fC(-1, 1), -1, 1, true},
        {Vec2fC(1, -1), 1, -1, true},
        {Vec2fC(-1, -1), -1, -1, false},
    };
    for (const auto& c : cases) {
        set_vec(m_oEffect.transform_group(), Xform::SCALE, c.scale);
        draw_frame();
        ASSERT_EQ(m_oSeen.draws, 1);
        EXPECT_NEAR(m_oSeen.projection[0], c.sign_x * plain_x, 1e-4f);
        EXPECT_NEAR(m_oSeen.projection[5], c.sign_y * plain_y, 1e-4f);
        EXPECT_EQ(m_oSeen.reverse_cull, c.reverse);
        // The box spans 0 to 200 and 0 to 150 whatever the signs. A negative scale swaps its
        // edges, and the hit test must still find the point between them.
        const Vec2fC inside(150, 100);
        EXPECT_TRUE(m_oEffect.hit_test(&inside));
    }
    EXPECT_FALSE(m_oEffect.get_renderer()->GetReverseCull());
}

// A page drawn only by the frame: nothing else runs its camera pass.
// A reflection in a layer turns the layer's reverse cull round for its
// reflected pass only: the subtree's plain draw and every mesh after the
// node cull as the layer does.
TEST_F(KrtPlayerFrameTest, ReflectionGivesTheLayersReverseCullBack)
{
    TsgSmartPointer<TsgNode> root = *m_pImporter->get_root();
    // Lower left: a small square in front of a mirror facing the camera.
    const TsgVector3f corner(-3.0f, -2.0f, 0.0f);
    TsgSmartPointer<TsgNode> subtree = new TsgNode;
    TsgSmartPointer<TsgTriMesh> subject = Square(-5.0f, 0.3f);
    std::vector<bool> in_subtree;
    TsgSmartPointer<TsgSceneTestLeaf> subtree_probe = new TsgSceneTestLeaf;
    subtree_probe->SetLocalTranslate(TsgVector3f(0.0f, 0.0f, -5.0f));
    // Notes how culling stands each time the subtree is drawn, which happens twice in a frame:
    // reflected and plain.
    subtree_probe->m_onDraw = [&](TsgRenderer* renderer) { in_subtree.push_back(renderer->GetReverseCull()); };
    subtree->AttachChild(subject.Get());
    subtree->AttachChild(subtree_probe.Get());
    // Subtree and mirror share this offset and so stay away from the window's middle, where the
    // brightness is measured.
    subtree->SetLocalTranslate(corner);
    TsgSmartPointer<TsgTriMesh> mirror = Square(-6.0f, 0.5f);
    mirror->SetLocalTranslate(corner);
    TsgSmartPointer<TsgPlanarReflection> reflection = new TsgPlanarReflection(subtree.Get(), mirror.Get(), 0.5f);
    reflection->AttachChild(subtree.Get());
    reflection->AttachChild(mirror.Get());
    std::vector<bool> after;
    // Attached to the root behind the reflection, so it records the state that the node hands on
    // to its later siblings.
    TsgSmartPointer<TsgSceneTestLeaf> after_probe = new TsgSceneTestLeaf;
    after_probe->SetLocalTranslate(TsgVector3f(0.0f, 0.0f, -4.0f));
    after_probe->m_onDraw = [&](TsgRenderer* renderer) { after.push_back(renderer->GetReverseCull()); };
    // The mesh after the node, in the middle of the box.
    TsgSmartPointer<TsgTriMesh> later = Square(-4.0f, 0.5f);
    root->AttachChild(reflection.Get());
    root->AttachChild(after_probe.Get());
    root->AttachChild(later.Get());

    const struct {
        Vec2fC scale;
        bool layer_reverse;
    } cases[] = {{Vec2fC(1, 1), false}, {Vec2fC(-1, 1), true}, {Vec2fC(1, -1), true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "scale " << c.scale.x << ", " << c.scale.y);
        set_vec(m_oEffect.transform_group(), Xform::SCALE, c.scale);
        // The probes append, so the records of the previous scale have to go before the next
        // frame.
        in_subtree.clear();
        after.clear();
        std::vector<unsigned char> pixels;
        draw_frame(0, {}, &pixels);
        // The reflection mirrors once more and so flips whatever the layer has: an unmirrored
        // layer gives true then false, a layer mirrored on one axis gives false then true.
        EXPECT_EQ(in_subtree, (std::vector<bool>{!c.layer_reverse, c.layer_reverse}))
            << "the reflected pass, then the plain draw";
        EXPECT_EQ(after, std::vector<bool>{c.layer_reverse});
        // The later square covers the middle. A sum above 700 of at most 765 is nearly white; had
        // the flag stayed flipped, the square would be culled and the pixel black.
        const unsigned char* centre = pixel_at(pixels, WIDTH, WIDTH / 2, HEIGHT / 2);
        EXPECT_GT(centre[0] + centre[1] + centre[2], 700) << "the mesh after the node faces the camera";
        EXPECT_FALSE(m_oEffect.get_renderer()->GetReverseCull());
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

TEST_F(KrtPlayerFrameTest, TerrainPagesOfTheSceneGetTheirCameraPass)
{
    TsgHostContext outer(TsgHostContext::KIND_NONE);
    TsgHostContextScope scope(outer);
    // 17 x 17 over x, y in [-2, 2] a little below z = -4; the camera at the
    // origin looks down -z with a 90 degree field.
    std::vector<std::uint16_t> heights(17 * 17);
    // Takes bits 16 to 31 of the index times a large odd number. The heights jump about but are
    // the same on each run, and the rough ground keeps the page from being simplified to two
    // triangles.
    for (std::size_t i = 0; i < heights.size(); ++i)
        heights[i] = static_cast<std::uint16_t>((i * 2654435761u) >> 16);
    TsgSmartPointer<TsgTerrainPage> page = new TsgTerrainPage(17, heights, -2.0f, -2.0f, -4.5f, -4.0f, 0.25f);
    page->AttachEffect(new TsgEffectModel);
    // Under an inner node, so the search goes below the root's children.
    TsgSmartPointer<TsgNode> ground = new TsgNode;
    ground->AttachChild(page.Get());
    TsgSmartPointer<TsgNode> root = *m_pImporter->get_root();
    root->AttachChild(ground.Get());

    const auto frame = [this] {
        std::vector<unsigned char> pixels;
        draw_frame(0, {}, &pixels);
        return pixels;
    };
    // Counts bright samples on a grid of 10 pixels that starts at 5, so no sample lies on the
    // window's edge.
    const auto lit = [](const std::vector<unsigned char>& pixels) {
        int count = 0;
        for (int y = 5; y < HEIGHT; y += 10) {
            for (int x = 5; x < WIDTH; x += 10) {
                const unsigned char* p = pixel_at(pixels, WIDTH, x, y);
                count += p[0] + p[1] + p[2] > 300 ? 1 : 0;
            }
        }
        return count;
    };
    // 20 columns by 15 rows make 300 samples. Half the width and half the height would be about 75
    // of them; the test asks for more than 60, which leaves room for slopes and edges.
    const int samples = (WIDTH / 10) * (HEIGHT / 10);

    // The second frame meets a page list that already exists. It must still hold the page once,
    // and the picture must not depend on the first frame.
    for (int pass = 0; pass < 2; ++pass) {
        const std::vector<unsigned char> pixels = frame();
        EXPECT_EQ(m_oSeen.draws, 1);
        ASSERT_EQ(m_oEffect.terrain_pages().size(), 1u);
        EXPECT_EQ(m_oEffect.terrain_pages()[0], page.Get());
        // Two triangles would be the bare square, so a higher count shows that the camera pass
        // refined the page.
        EXPECT_GT(page->GetTriangleQuantity(), 2);
        // The page spans about the middle half of the box.
        EXPECT_GT(lit(pixels), samples / 5) << "frame " << pass;
        const unsigned char* centre = pixel_at(pixels, WIDTH, WIDTH / 2, HEIGHT / 2);
        EXPECT_GT(centre[0] + centre[1] + centre[2], 300) << "frame " << pass;
        // Far outside the page, so it shows that the brightness comes from the terrain and not
        // from a filled background.
        const unsigned char* corner = pixel_at(pixels, WIDTH, 3, 3);
        EXPECT_EQ(corner[0] + corner[1] + corner[2], 0) << "frame " << pass;
        EXPECT_EQ(host_context_top(), &outer);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }

    // Another scene root: the list follows it and lets the old pages go.
    TsgSmartPointer<TsgNode> other = new ProbeNode(&m_oSeen);
    // The same camera goes under a new node, because the old node leaves with the old tree.
    other->AttachChild(new TsgCameraNode(m_spCamera.Get()));
    *m_pImporter->get_root() = other;
    // The list still names the old tree's camera nodes until it is collected again.
    m_pImporter->collect_cameras();
    // The test drops its own hold on the old tree. After the next frame the count of 1 then proves
    // that the effect has let go of the page as well.
    root.Reset();
    ground.Reset();
    const std::vector<unsigned char> empty = frame();
    EXPECT_EQ(m_oSeen.draws, 1);
    EXPECT_TRUE(m_oEffect.terrain_pages().empty());
    EXPECT_EQ(lit(empty), 0);
    EXPECT_EQ(page->GetReferenceCount(), 1) << "only the test holds the page";
    EXPECT_EQ(host_context_top(), &outer);
}

// Links are not stored with the pages; the frame links a grid's neighbours
// and undoes it when it lets the pages go.
TEST_F(KrtPlayerFrameTest, NeighbouringPagesAreLinkedWhileTheSceneIsShown)
{
    const std::vector<std::uint16_t> heights(9 * 9, 100);
    // Nine points at a spacing of 0.5 cover 4 units, so pages that start at -2 and at 2 meet along
    // an edge. At 0.25 the page covers 2 units and its points do not fall on those of its
    // neighbours.
    const auto make = [&](float x, float y, float spacing) {
        TsgSmartPointer<TsgTerrainPage> page = new TsgTerrainPage(9, heights, x, y, -6.0f, -5.0f, spacing);
        page->AttachEffect(new TsgEffectModel);
        (*m_pImporter->get_root())->AttachChild(page.Get());
        return page;
    };
    TsgSmartPointer<TsgTerrainPage> a = make(-2.0f, -2.0f, 0.5f);
    TsgSmartPointer<TsgTerrainPage> right = make(2.0f, -2.0f, 0.5f);
    TsgSmartPointer<TsgTerrainPage> below = make(-2.0f, 2.0f, 0.5f);
    TsgSmartPointer<TsgTerrainPage> apart = make(2.0f, 2.0f, 0.25f);  // another grid's spacing
    draw_frame();
    ASSERT_EQ(m_oEffect.terrain_pages().size(), 4u);
    // Walks the inner points of each shared edge and leaves out the corners 0 and 8. Index 8 of
    // one page lies on index 0 of the next, and the link has to stand on both sides.
    for (int i = 1; i < 8; ++i) {
        EXPECT_EQ(a->GetVertexRecord(8, i).m_pDependent[1], &right->GetVertexRecord(0, i)) << i;
        EXPECT_EQ(right->GetVertexRecord(0, i).m_pDependent[0], &a->GetVertexRecord(8, i)) << i;
        EXPECT_EQ(a->GetVertexRecord(i, 8).m_pDependent[0], &below->GetVertexRecord(i, 0)) << i;
        EXPECT_EQ(below->GetVertexRecord(i, 0).m_pDependent[1], &a->GetVertexRecord(i, 8)) << i;
        EXPECT_EQ(right->GetVertexRecord(i, 8).m_pDependent[0], nullptr) << "not a neighbour of another grid";
        EXPECT_EQ(apart->GetVertexRecord(0, i).m_pDependent[0], nullptr);
    }

    m_oEffect.link_main_file(0, nullptr);
    // The links are checked after one more frame, which finds no scene and has to leave the page
    // list empty.
    draw_frame();
    EXPECT_TRUE(m_oEffect.terrain_pages().empty());
    for (int i = 1; i < 8; ++i) {
        EXPECT_EQ(a->GetVertexRecord(8, i).m_pDependent[1], nullptr) << i;
        EXPECT_EQ(right->GetVertexRecord(0, i).m_pDependent[0], nullptr) << i;
        EXPECT_EQ(a->GetVertexRecord(i, 8).m_pDependent[0], nullptr) << i;
        EXPECT_EQ(below->GetVertexRecord(i, 0).m_pDependent[1], nullptr) << i;
    }
}

}  // namespace

namespace {

// Two layers showing one scene link the same shared pages: the links stand
// while either shows it, and go with the last.
TEST_F(KrtPlayerFrameTest, PageLinksStandWhileAnyLayerShowsTheScene)
{
    const std::vector<std::uint16_t> heights(9 * 9, 100);
    TsgSmartPointer<TsgTerrainPage> left = new TsgTerrainPage(9, heights, -2.0f, -2.0f, -6.0f, -5.0f, 0.5f);
    TsgSmartPointer<TsgTerrainPage> right = new TsgTerrainPage(9, heights, 2.0f, -2.0f, -6.0f, -5.0f, 0.5f);
    (*m_pImporter->get_root())->AttachChild(left.Get());
    (*m_pImporter->get_root())->AttachChild(right.Get());
    // Looks at one inner point of the shared edge, in both directions; a link undone on one side
    // counts as gone.
    const auto linked = [&] {
        return left->GetVertexRecord(8, 3).m_pDependent[1] == &right->GetVertexRecord(0, 3) &&
               right->GetVertexRecord(0, 3).m_pDependent[0] == &left->GetVertexRecord(8, 3);
    };

    // Made on the heap so that the test decides when it goes: its release is one of the steps
    // checked.
    auto* second = new KrtPlayerEffectC();
    second->initialize(1, &m_oDevices, &m_oClock);
    second->link_main_file(0, &m_oFile);
    set_vec(second->transform_group(), Xform::POSITION, Vec2fC(100, 75));
    set_vec(second->attributes_group(), Attr::SIZE, Vec2fC(WIDTH, HEIGHT));
    // The hook runs the second layer inside the same driver frame, just before the fixture's own
    // effect.
    draw_frame(0, [&] { second->do_frame(0, &m_oDevices, &m_oClock); });
    ASSERT_EQ(second->terrain_pages().size(), 2u);
    ASSERT_EQ(m_oEffect.terrain_pages().size(), 2u);
    EXPECT_TRUE(linked());

    // The first layer lets the scene go; the second still shows it.
    m_oEffect.link_main_file(0, nullptr);
    // The fixture's layer now runs without a scene and drops its pages, while the second layer has
    // drawn them a moment earlier in the same frame.
    draw_frame(0, [&] { second->do_frame(0, &m_oDevices, &m_oClock); });
    EXPECT_TRUE(m_oEffect.terrain_pages().empty());
    EXPECT_TRUE(linked()) << "the other layer's links were taken";

    // No frame follows: releasing the last layer that shows the scene must undo the links by
    // itself. The test still holds both pages, so they can be looked at afterwards.
    DataObjectI::release(second);
    EXPECT_EQ(left->GetVertexRecord(8, 3).m_pDependent[1], nullptr);
    EXPECT_EQ(right->GetVertexRecord(0, 3).m_pDependent[0], nullptr);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The pages' detail threshold counts pixels of the box the layer draws
// into: tolerance = (2 x frustum right x 1 pixel / (box width x near))^2.
TEST_F(KrtPlayerFrameTest, TerrainThresholdFollowsTheLayersBoxWidth)
{
    const std::vector<std::uint16_t> heights(9 * 9, 100);
    TsgSmartPointer<TsgTerrainPage> page = new TsgTerrainPage(9, heights, -2.0f, -2.0f, -6.0f, -5.0f, 0.5f);
    (*m_pImporter->get_root())->AttachChild(page.Get());
    // The same page at two box widths. With the frustum unchanged, a box of 50 instead of 200
    // makes one pixel four times as wide in the scene and the squared tolerance 16 times as large,
    // so fewer details are worth drawing.
    for (float width : {static_cast<float>(WIDTH), 50.0f}) {
        set_vec(m_oEffect.attributes_group(), Attr::SIZE, Vec2fC(width, HEIGHT));
        draw_frame();
        ASSERT_EQ(m_oEffect.terrain_pages().size(), 1u);
        float near, far, left, right, top, bottom;
        // Read after the frame, because drawing may set the frustum that the tolerance was worked
        // out from.
        m_pCamera->GetFrustum(near, far, left, right, top, bottom);
        const float f = 2.0f * right / (width * near);
        EXPECT_FLOAT_EQ(page->GetWorldTolerance(), f * f) << width;
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
