/*
 * Draws one frame of the linked scene into the layer's box with fixed-function OpenGL matrices.
 * do_frame resolves the scene, driver and view area, saves the GL state and calls draw_scene,
 * which reads the parameters, updates the scene graph, sets up projection and view, and then
 * draws. The order matters: the world update comes before the camera, the camera before the
 * matrices, and the matrices before the terrain pass and the draw. The matrices are also copied
 * into the host context on top of the stack for code that runs during the draw. Later steps are
 * skipped when there is no root, no camera or no usable projection.
 */
#include <GL/glew.h>

#include <cmath>

#include "engine/cameras_lights/tsg_camera.h"
#include "engine/core/tsg_host_context.h"
#include "engine/geometry/tsg_terrain_page.h"
#include "engine/math/tsg_math.h"
#include "engine/render/opengl/tsg_opengl_renderer.h"
#include "engine/scene/tsg_camera_node.h"
#include "engine/scene/tsg_node.h"
#include "player/sdk/device_registry.h"
#include "player/sdk/float_parameter.h"
#include "player/sdk/graphics_driver.h"
#include "player/sdk/int_parameter.h"
#include "player/sdk/tick_clock.h"
#include "player/sdk/vector2_parameter.h"
#include "player/sdk/view_area.h"
#include "plugins/krt/krt_player_effect.h"
#include "plugins/krt/krt_player_groups.h"
#include "plugins/krt/krt_scene_importer.h"
#include "plugins/krt/krt_scene_params.h"

namespace {

constexpr GLbitfield ALL_ATTRIBUTES = 0x000FFFFF;
constexpr float NORMALIZE_TOLERANCE = 1e-6f;

// The two matrices the frame loads, put back when it ends, so that the
// layers drawn after it in the same frame see what they saw before.
class SavedMatrices {
public:
    SavedMatrices()
    {
        // The values are copied instead of pushed, so the frame does not depend on free matrix
        // stack depth; GL guarantees only two entries for the projection.
        glGetIntegerv(GL_MATRIX_MODE, &m_iMode);
        glGetFloatv(GL_PROJECTION_MATRIX, m_afProjection);
        glGetFloatv(GL_MODELVIEW_MATRIX, m_afModelView);
    }
    ~SavedMatrices()
    {
        // glLoadMatrixf acts on the current mode, so each matrix needs its mode selected first,
        // and the caller's own mode goes back last.
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(m_afProjection);
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(m_afModelView);
        glMatrixMode(static_cast<GLenum>(m_iMode));
    }
    SavedMatrices(const SavedMatrices&) = delete;
    SavedMatrices& operator=(const SavedMatrices&) = delete;

private:
    GLint m_iMode = GL_MODELVIEW;
    GLfloat m_afProjection[16];
    GLfloat m_afModelView[16];
};

// GL order in, the three other forms out.
void store_matrix(const float afGL[16], TsgMatrix4f& mRows, TsgMatrix4f& mInverse, float afInverseGL[16])
{
    // The inverse is taken from the converted matrix and then turned back to GL order, so all four
    // forms describe the same transform.
    mRows.FromGLOrder(afGL);
    invertMatrix4(mRows, mInverse);
    mInverse.ToGLOrder(afInverseGL);
}

// Left-multiplies the projection by a mirror about the box centre (in
// normalised device coordinates) on the axes asked for.
void mirror_projection(bool bX, bool bY, float fCenterX, float fCenterY)
{
    // GL multiplies on the right, so the old projection is read, the mirror is built from
    // identity, and the old matrix is multiplied in last. The mirror then acts after projection
    // and maps x to 2c - x: with a centre of 0.25, a point at 0.5 lands at 0.
    GLfloat afProjection[16];
    glMatrixMode(GL_PROJECTION);
    glGetFloatv(GL_PROJECTION_MATRIX, afProjection);
    glLoadIdentity();
    glTranslatef(bX ? fCenterX : 0.0f, bY ? fCenterY : 0.0f, 0.0f);
    glScalef(bX ? -1.0f : 1.0f, bY ? -1.0f : 1.0f, 1.0f);
    glTranslatef(bX ? -fCenterX : 0.0f, bY ? -fCenterY : 0.0f, 0.0f);
    glMultMatrixf(afProjection);
}

}  // namespace

void KrtPlayerEffectC::initialize(int, DeviceRegistryC*, TickClockC* time_context)
{
    // The copy keeps a clock available to KrtAttributesParamGroupC::notify_parent, which binds
    // scenes outside a frame and has no time context of its own.
    if (time_context)
        shared_tick_clock() = *time_context;
    // Needs a current GL context, and has to load the entry points before the renderer looks at
    // capabilities.
    glewInit();
    if (m_spRenderer)
        m_spRenderer->InitCapabilities();
}

void KrtPlayerEffectC::do_frame(int time, DeviceRegistryC* devices, TickClockC* time_context)
{
    if (!m_pTransform || !m_pAttributes || !m_pSceneParams || !m_spRenderer)
        return;
    ImportableI* linked = m_pAttributes->get_scene(time);
    // Also clears the just-loaded flag, so a later notification for the same scene finds nothing
    // to do and leaves the loaded table alone.
    set_current_scene(linked);
    KrtSceneImporterC* scene = as_krt_scene(linked);
    // Done before the device checks, so that pages of an unlinked scene are let go even when
    // nothing can be drawn.
    if (!scene && m_oTerrain.root())
        m_oTerrain.collect(nullptr);
    if (!scene || !devices || !time_context)
        return;
    DevicePartC* part = devices->get_by_class_id(CLASS_ID_OPENGL_DRIVER);
    // The super class id is checked before the static_cast, which would not notice a wrong type;
    // the view area below gets the same check.
    if (!part || !(part->get_super_class_id() == SUPER_CLASS_GRAPHICS_DRIVER))
        return;
    auto* device = static_cast<GraphicsDriverC*>(part);
    DevicePartC* view_part = device->query_interface(SUPER_CLASS_VIEW_AREA);
    if (!view_part || !(view_part->get_super_class_id() == SUPER_CLASS_VIEW_AREA))
        return;

    glPushAttrib(ALL_ATTRIBUTES);
    glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    {
        // The inner block makes the matrices go back before the attribute stacks are popped. The
        // pop also restores the matrix mode.
        SavedMatrices matrices;
        draw_scene(time, scene, devices, time_context, device, static_cast<ViewAreaC*>(view_part));
    }
    glPopClientAttrib();
    glPopAttrib();
}

void KrtPlayerEffectC::draw_scene(int time, KrtSceneImporterC* scene, DeviceRegistryC* devices,
                                  TickClockC* time_context, GraphicsDriverC* device, ViewAreaC* view)
{
    m_iLastFrameTime = time;
    Vec2fC scale(1.0f, 1.0f);
    Vec2fC position(0.0f, 0.0f);
    float time_shift = 0.0f;
    float time_scale = 1.0f;
    static_cast<Vector2ParameterC*>(m_pTransform->get_param(KrtTransformParamGroupC::SCALE))->get_value(time, scale);
    static_cast<Vector2ParameterC*>(m_pTransform->get_param(KrtTransformParamGroupC::POSITION))
        ->get_value(time, position);
    static_cast<FloatParameterC*>(m_pTransform->get_param(KrtTransformParamGroupC::TIME_SHIFT))
        ->get_value(time, time_shift);
    static_cast<FloatParameterC*>(m_pTransform->get_param(KrtTransformParamGroupC::TIME_SCALE))
        ->get_value(time, time_scale);

    // Both corners go through this transform unsorted, so a negative scale stays visible in the
    // box. Size 320 by 200 with scale (-1, 1) and no offset gives x from 160 to -160, which is
    // later read as a mirrored axis.
    Transform2C scaling;
    scaling.set_scale(scale);
    Transform2C moving;
    moving.set_translation(position);
    m_oTransform = scaling.multiply(moving);

    Vec2fC size(320.0f, 200.0f);
    static_cast<Vector2ParameterC*>(m_pAttributes->get_param(KrtAttributesParamGroupC::SIZE))->get_value(time, size);
    const Vec2fC half = size * 0.5f;
    m_oBox = Box2fC(m_oTransform.transform(half * -1.0f), m_oTransform.transform(half));

    int camera_index = 0;
    static_cast<IntParameterC*>(m_pAttributes->get_param(KrtAttributesParamGroupC::CAMERA))
        ->get_value(time, camera_index);
    // Taken from the scale alone, without its sign: (2, -1) gives 2. A zero axis gives 1 to avoid
    // the division.
    m_fAspect = scale.x == 0.0f || scale.y == 0.0f ? 1.0f : std::fabs(scale.x / scale.y);

    TsgHostContext context(device, time_context, devices);
    context.m_pParams = m_pSceneParams;
    context.SetTime(time);
    // Puts the context on the stack until this method returns by any path; host_context_top below
    // relies on it.
    TsgHostContextScope scope(context);

    // The smart pointer holds a reference to the root for the whole frame.
    TsgSmartPointer<TsgNode> root = *scene->get_root();
    // The search for pages runs only when the root differs from the last one. A null root goes
    // through here too, which empties the list before the return.
    if (m_oTerrain.root() != root.Get())
        m_oTerrain.collect(root.Get());
    if (!root)
        return;
    // The shift is added after scaling and so is not scaled itself: a layer time of 10 with scale
    // 0.5 and shift 2 gives scene time 7.
    const float scene_time =
        static_cast<float>(time_context->from_ticks(time, 1024.0) / 1024.0) * time_scale + time_shift;
    TsgSpatial::PropagateRenderState(nullptr, root.Get());
    root->UpdatePreprocessControllers(scene_time);
    root->UpdateWorldTransform(scene_time);
    root->RefreshWorldBound();
    // After the skins, which move bounds of this frame.
    root->UpdatePostprocessControllers(scene_time);
    // The root can hang under a parent, whose bound has to follow the change and pass it further
    // up.
    if (TsgNode* parent = root->GetParent()) {
        parent->RefreshWorldBound();
        TsgSpatial::UpdateAncestorBounds(parent);
    }

    TsgCameraNode* node = scene->get_camera_node(camera_index);
    TsgSmartPointer<TsgCamera> camera = node ? node->GetCamera() : nullptr;
    if (!camera)
        return;
    // The camera's update loads the viewport of its own stored screen size;
    // the layer keeps the player's.
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    camera->Update(scene_time);
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);

    // Animated clip distances may leave no usable projection: skip the draw
    // rather than draw through whatever matrix is current.
    const float clip_near = camera->GetClipNear();
    const float clip_far = camera->GetClipFar();
    // The view area gets the sorted box, so the mirroring is noted separately here and applied to
    // the projection afterwards.
    const Box2fC box = m_oBox.normalized();
    const bool mirror_x = m_oBox.min.x > m_oBox.max.x;
    const bool mirror_y = m_oBox.min.y > m_oBox.max.y;
    if (!std::isfinite(clip_near) || !std::isfinite(clip_far) || clip_near == clip_far ||
        box.min.x == box.max.x || box.min.y == box.max.y)
        return;
    if (camera->IsOrthographic()) {
        const float layout_aspect = size.x == 0.0f || size.y == 0.0f ? 1.0f : std::fabs(size.x / size.y);
        // Half the view width at the target distance. A distance of 100 and a 90 degree field give
        // x = 100; a size of 320 by 200 has aspect 1.6, so y = 62.5.
        const float x = camera->GetTargetDistance() *
                        std::tan(camera->GetFieldOfView() * TsgMath::DEG_TO_RAD * 0.5f);
        const float y = x / layout_aspect;
        if (!std::isfinite(x) || !std::isfinite(y) || x == 0.0f || y == 0.0f)
            return;
        view->set_ortho(box, -x, x, y, -y, clip_near, clip_far);
    } else {
        // Perspective needs 0 < near < far, while the orthographic branch also accepts zero,
        // negative or swapped distances.
        if (!(clip_near > 0.0f) || !(clip_far > clip_near))
            return;
        const float fov =
            2.0f * std::atan(std::tan(camera->GetFieldOfView() * TsgMath::DEG_TO_RAD * 0.5f)) * TsgMath::RAD_TO_DEG;
        // A field of view or aspect with no frustum loads nothing: the
        // matrices other code left are not this camera's.
        if (!view->set_perspective(box, fov, m_fAspect, clip_near, clip_far))
            return;
    }
    if (mirror_x || mirror_y) {
        const Vec2fC centre = view->layout_to_client(box.center());
        // Pixel positions run from 0 to width - 1, so that span is mapped to -1..1: centre 600 in
        // a width of 801 gives 0.5. The lower limit of 1 prevents a division by zero in a tiny
        // view.
        const float width = static_cast<float>(view->get_width() > 1 ? view->get_width() - 1 : 1);
        const float height = static_cast<float>(view->get_height() > 1 ? view->get_height() - 1 : 1);
        mirror_projection(mirror_x, mirror_y, 2.0f * centre.x / width - 1.0f, 2.0f * centre.y / height - 1.0f);
    }

    TsgHostContext* top = host_context_top();
    // Read back after the mirroring, so the context holds the projection that is really used for
    // drawing.
    glGetFloatv(GL_PROJECTION_MATRIX, top->m_afProjectionGL);
    store_matrix(top->m_afProjectionGL, top->m_mProjection, top->m_mProjectionInverse,
                 top->m_afProjectionInverseGL);
    // load_camera_view multiplies onto the current matrix, so the mode must be switched before it
    // is called.
    glMatrixMode(GL_MODELVIEW);

    TsgSmartPointer<TsgCamera> previous;
    m_spRenderer->AttachCamera(camera.Get(), previous);
    previous.Reset();
    load_camera_view(*camera);
    const TsgVector3f& location = camera->GetLocation();
    top->m_afCameraPosition[0] = location.x;
    top->m_afCameraPosition[1] = location.y;
    top->m_afCameraPosition[2] = location.z;
    top->m_afCameraPosition[3] = 1.0f;
    // Reading the matrix back also catches whatever the modelview held before the camera's view
    // was multiplied on.
    glGetFloatv(GL_MODELVIEW_MATRIX, top->m_afViewGL);
    store_matrix(top->m_afViewGL, top->m_mView, top->m_mViewInverse, top->m_afViewInverseGL);

    const float frustum_near = camera->GetNear();
    float depth = camera->GetFar() - frustum_near;
    if (depth == 0.0f)
        depth = 1.0f;
    // Places the clip range within the camera's own near and far. For a camera range of 1 to 101
    // and clip distances 11 and 51 the depth range is 0.1 to 0.5. A zero depth was replaced by 1
    // above to keep the division defined.
    glDepthRange((clip_near - frustum_near) / depth, (clip_far - frustum_near) / depth);

    int override_state = 0;
    static_cast<IntParameterC*>(m_pAttributes->get_param(KrtAttributesParamGroupC::OVERRIDE_STATE))
        ->get_value(time, override_state);
    // Exactly one mirrored axis turns every triangle's winding round.
    const bool reverse_cull = m_spRenderer->GetReverseCull();
    // Two mirrored axes amount to a half turn and keep the winding, hence the inequality of the
    // two flags, which then toggles the renderer's own setting.
    m_spRenderer->SetReverseCull(reverse_cull != (mirror_x != mirror_y));
    m_spRenderer->EnableVertexArray();
    if (override_state != 0) {
        m_spRenderer->SetStateOverride(true);
    } else {
        m_spRenderer->SetStateOverride(false);
        m_spRenderer->ApplyDefaultStates();
    }
    // The pages show only the triangles their camera pass made, so the pass
    // runs under this frame's camera, after the world update and before
    // the draw; their detail threshold counts pixels of the layer's box,
    // not of the renderer's own size.
    if (!m_oTerrain.pages().empty()) {
        const float box_width = std::fabs(view->delta_layout_to_client(Vec2fC(box.max.x - box.min.x, 0.0f)).x);
        TsgTerrainPage::UpdateLodFromCamera(m_oTerrain.pages(), m_spRenderer.Get(), box_width, false);
    }
    // If drawing cannot begin, only the draw is skipped; the restoring steps below still run.
    if (m_spRenderer->BeginDrawing()) {
        m_spRenderer->DrawSpatial(root.Get());
        m_spRenderer->EndDrawing();
    }
    if (override_state == 0)
        m_spRenderer->UnbindShaders();
    // The renderer lives on between frames. Without this a singly mirrored layer would toggle the
    // flag again on each frame.
    m_spRenderer->SetReverseCull(reverse_cull);
    m_spRenderer->AttachCamera(nullptr, previous);
    previous.Reset();
    glDepthRange(0.0, 1.0);
}

void KrtPlayerEffectC::load_camera_view(const TsgCamera& camera)
{
    // The eye looks down its negative Z axis, so the Z row is the reversed direction. Direction
    // (0, 0, -1) with up (0, 1, 0) gives right (1, 0, 0) and an identity rotation.
    TsgVector3f forward = camera.GetDirection() * -1.0f;
    forward.Normalize(NORMALIZE_TOLERANCE);
    TsgVector3f up = camera.GetUp();
    up.Normalize(NORMALIZE_TOLERANCE);
    const TsgVector3f right = up.UnitCross(forward);
    // Up need not be perpendicular to the direction; this second cross product makes the three
    // axes orthogonal.
    const TsgVector3f upright = forward.UnitCross(right);
    // GL stores columns first, so the three axes end up as the rows of the matrix, turning world
    // directions into eye directions.
    const GLfloat rotation[16] = {right.x,   upright.x, forward.x, 0.0f, right.y,   upright.y, forward.y, 0.0f,
                                  right.z,   upright.z, forward.z, 0.0f, 0.0f,      0.0f,      0.0f,      1.0f};
    float angle = -camera.GetRoll();
    if (camera.GetType() == TsgCamera::TARGET) {
        const bool flip = camera.GetViewFlip();
        switch (camera.GetViewAxis()) {
        case 0:
            // Without the flip this moves +X to -Z, straight ahead of the eye; with it, -X goes
            // there.
            glRotated(90.0, 0.0, flip ? -1.0 : 1.0, 0.0);
            break;
        case 1:
            if (flip)
                glRotated(180.0, 0.0, 0.0, 1.0);
            // Brings +Y straight ahead. GL applies the last call first, so the flip issued above
            // takes effect after this turn.
            glRotated(90.0, -1.0, 0.0, 0.0);
            break;
        case 2:
            if (flip)
                glRotated(180.0, 0.0, 1.0, 0.0);
            break;
        default:
            // Not a view axis the format allows: no correction.
            break;
        }
        if (flip)
            angle = camera.GetRoll();
    }
    glMultMatrixf(rotation);
    // The calls apply to a point in reverse: translation to the camera, roll about the view axis,
    // rotation, then the axis correction. Moving this line would change the axis the roll turns
    // about.
    glRotated(angle, forward.x, forward.y, forward.z);
    const TsgVector3f& location = camera.GetLocation();
    glTranslatef(-location.x, -location.y, -location.z);
}
