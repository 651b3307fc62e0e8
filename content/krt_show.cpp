// Two small harbour scenes at dusk, made with the engine's own classes and
// saved into the document through the scene importer: a lighthouse with its
// lamp on a switch, a boat sailing along a Kiro track of the player's table,
// and buoys under the moon, each seen through cameras that cut on the beat.
#include "content/krt_show.h"

#include "content/boat_rig.h"
#include "content/evening_sea.h"
#include "content/gulls.h"
#include "content/harbour_flag.h"
#include "content/harbour_house.h"
#include "content/harbour_pictures.h"
#include "content/harbour_sky.h"
#include "content/kiro_kinds.h"
#include "content/krt_effects_show.h"
#include "content/lathe.h"
#include "content/lighthouse_lamp.h"
#include "content/lighthouse_rooms.h"
#include "content/lighthouse_tower.h"
#include "content/show_pictures.h"
#include "content/show_motion.h"
#include "content/water_programs.h"

#include <cmath>
#include <vector>

#include "engine/animation/tsg_float_kiro_controller.h"
#include "engine/animation/tsg_kiro_raw_keys.h"
#include "engine/animation/tsg_vector3_kiro_controller.h"
#include "engine/animation/tsg_quaternion_kiro_controller.h"
#include "engine/core/tsg_ambient_light.h"
#include "engine/core/tsg_directional_light.h"
#include "engine/core/tsg_spot_light.h"
#include "engine/core/tsg_host_context.h"
#include "engine/core/tsg_math.h"
#include "engine/core/tsg_point_light.h"
#include "engine/core/tsg_smart_data_containers.h"
#include "engine/core/tsg_stream.h"
#include "engine/geometry/tsg_bezier_mesh.h"
#include "engine/geometry/tsg_tri_mesh.h"
#include "engine/render/opengl/tsg_effect_model.h"
#include "engine/render/opengl/tsg_opengl_camera.h"
#include "engine/render/tsg_dither_state.h"
#include "engine/render/tsg_fog_state.h"
#include "engine/render/tsg_light_state.h"
#include "engine/render/tsg_polygon_offset_state.h"
#include "engine/render/tsg_shade_state.h"
#include "engine/render/tsg_zbuffer_state.h"
#include "engine/render/tsg_material_state.h"
#include "engine/render/tsg_image.h"
#include "engine/render/tsg_texture.h"
#include "engine/render/tsg_texture_state.h"
#include "engine/scene/tsg_camera_node.h"
#include "engine/scene/tsg_camera_target_node.h"
#include "engine/scene/tsg_light_node.h"
#include "engine/scene/tsg_light_target_node.h"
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

using TsgMath::HALF_PI;
using TsgMath::PI;

// An OpenGL camera that sets its frustum without a graphics context: the
// tool has none. It streams as the camera it derives from.
class ToolCamera : public TsgOpenGLCamera {
public:
    void UpdateFrustumPlanes() override { TsgCamera::UpdateFrustumPlanes(); }
    void ApplyViewport() override {}
};

}  // namespace

using show::material;
using show::named;

TsgMaterialState* show::material(const TsgColorRGB& diffuse, const TsgColorRGB& emissive)
{
    auto* state = new TsgMaterialState;
    state->SetEmissive(emissive);
    state->SetAmbient({diffuse.r * 0.3f, diffuse.g * 0.3f, diffuse.b * 0.3f});
    state->SetDiffuse(diffuse);
    state->SetSpecular({0, 0, 0});
    state->SetAlpha(1.0f);
    return state;
}

namespace {

// With `coords`, each face carries texture coordinates 0 to `repeat` along
// its two sides. Each face is cut into `cells` × `cells` squares: lit at
// its vertices, a face of one square shows its diagonal under a near light.
TsgTriMesh* make_box(const char* name, const TsgVector3f& centre, const TsgVector3f& half, const TsgColorRGB& colour,
                     const TsgColorRGB& glow, bool coords, float repeat = 1.0f, int cells = 1)
{
    struct Face {
        TsgVector3f n, u, v;
    };
    const Face faces[6] = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},  {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
                           {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
                           {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}};
    const int side = cells + 1;
    const int per_face = side * side;
    auto* vertices = new TsgSmartVector3fDataContainer(6 * per_face);
    auto* normals = new TsgSmartVector3fDataContainer(6 * per_face);
    auto* indices = new TsgSmartIntDataContainer(36 * cells * cells);
    auto* texels = coords ? new TsgSmartVector2fDataContainer(6 * per_face) : nullptr;
    int index = 0;
    for (int f = 0; f < 6; ++f) {
        for (int j = 0; j < side; ++j) {
            for (int i = 0; i < side; ++i) {
                const float a = -1.0f + 2.0f * static_cast<float>(i) / static_cast<float>(cells);
                const float b = -1.0f + 2.0f * static_cast<float>(j) / static_cast<float>(cells);
                const TsgVector3f p = faces[f].n + faces[f].u * a + faces[f].v * b;
                const int k = f * per_face + j * side + i;
                vertices->GetArray()[k] = TsgVector3f(centre.x + p.x * half.x, centre.y + p.y * half.y,
                                                      centre.z + p.z * half.z);
                normals->GetArray()[k] = faces[f].n;
                if (texels)
                    texels->GetArray()[k] = TsgVector2f((b + 1) * 0.5f * repeat, (a + 1) * 0.5f * repeat);
            }
        }
        for (int j = 0; j < cells; ++j) {
            for (int i = 0; i < cells; ++i) {
                const int c0 = f * per_face + j * side + i;
                const int corner[6] = {c0, c0 + 1, c0 + side + 1, c0, c0 + side + 1, c0 + side};
                for (int k : corner)
                    indices->GetArray()[index++] = k;
            }
        }
    }
    auto* mesh = new TsgTriMesh(6 * per_face, vertices, normals, nullptr, texels, 12 * cells * cells, indices,
                                nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    mesh->AttachEffect(new TsgEffectModel);
    mesh->SetRenderState(material(colour, glow));
    return named(mesh, name);
}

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

TsgTriMesh* show::box(const char* name, const TsgVector3f& centre, const TsgVector3f& half, const TsgColorRGB& colour,
                      const TsgColorRGB& glow, int cells)
{
    return make_box(name, centre, half, colour, glow, false, 1.0f, cells);
}

TsgTriMesh* show::picture_box(const char* name, const TsgVector3f& centre, const TsgVector3f& half,
                              const TsgColorRGB& colour, const char* picture, float repeat)
{
    TsgTriMesh* mesh = make_box(name, centre, half, colour, {0, 0, 0}, true, repeat);
    wear_picture(mesh, picture, repeat != 1.0f);
    return mesh;
}

void show::wear_picture(TsgTriMesh* mesh, const char* picture, bool tiled)
{
    auto* texture = named(new TsgTexture, mesh->GetName());
    if (tiled)
        texture->m_iUvMode = TsgTexture::WRAP_S_WRAP_T;
    texture->m_iApplyMode = TsgTexture::MODULATE;
    texture->m_iFilter = TsgTexture::FILTER_LINEAR;
    texture->m_iMipmap = TsgTexture::LINEAR_LINEAR;
    texture->SetImage(new TsgImage(picture));
    auto* textures = new TsgTextureState;
    textures->SetTexture(0, texture);
    mesh->SetRenderState(textures);
}

namespace {

// A node carrying the lens at `location`, turned by `yaw` and tilted down by `pitch`.
TsgCameraNode* lens_node(TsgCamera* lens, const char* name, const TsgVector3f& location, float yaw, float pitch,
                         float fov)
{
    lens->SetName(name);
    lens->SetFieldOfView(fov);
    lens->SetFrustum(0.5f, 200.0f, -0.5f, 0.5f, 0.5f, -0.5f);
    lens->SetClipRange(0.5f, 200.0f);
    auto* node = named(new TsgCameraNode(lens), name);
    node->SetLocalTranslate(location);
    TsgQuaternionf turn;
    turn.FromAxisAngle(yaw, {0, 1, 0});
    TsgQuaternionf tilt;
    tilt.FromAxisAngle(-pitch, {1, 0, 0});
    node->SetLocalRotate(turn * tilt);
    return node;
}

}  // namespace

TsgCameraNode* show::camera(const char* name, const TsgVector3f& location, float yaw, float pitch, float fov)
{
    return lens_node(new ToolCamera, name, location, yaw, pitch, fov);
}

TsgCameraNode* show::plain_camera(const char* name, const TsgVector3f& location, float yaw, float pitch, float fov)
{
    // Without a graphics context of its own: the player projects it from
    // the field of view.
    return lens_node(new TsgCamera, name, location, yaw, pitch, fov);
}

namespace {

// The light, switched on with its colours and intensity.
template <class LightT>
LightT* switched_on(LightT* light, const TsgColorRGB& diffuse, const TsgColorRGB& ambient, float intensity,
                    const TsgColorRGB& specular = {0, 0, 0})
{
    light->SetDiffuse(diffuse);
    light->SetAmbient(ambient);
    light->SetSpecular(specular);
    light->SetIntensity(intensity);
    light->SetOn(true);
    return light;
}

}  // namespace

TsgDirectionalLight* show::sunlight(const char* name, const TsgVector3f& direction, const TsgColorRGB& diffuse,
                                    const TsgColorRGB& ambient, const TsgColorRGB& specular)
{
    auto* light = switched_on(named(new TsgDirectionalLight, name), diffuse, ambient, 1.0f, specular);
    light->SetDirection(direction);
    return light;
}

TsgLightState* show::lights(std::initializer_list<TsgLight*> list)
{
    auto* state = new TsgLightState;
    for (TsgLight* light : list)
        state->AttachLight(light);
    return state;
}

TsgZBufferState* show::depth_tested()
{
    auto* depth = new TsgZBufferState;
    depth->SetEnabled(true);
    depth->SetWrite(true);
    depth->SetCompareFunction(TsgZBufferState::LEQUAL);
    return depth;
}

void show::follow_track(TsgSpatial* target, const char* name,
                        std::initializer_list<std::pair<float, TsgVector3f>> keys)
{
    std::vector<KiroKeyS> track;
    for (const auto& [time, at] : keys)
        track.push_back({time, {at.x, at.y, at.z}});
    kiro_track<TsgVector3KiroController>(target, name, LOCAL_TRANSLATE_ID, TsgKiroValueShape::Vector3, track);
}

namespace {

using show::box;
using show::camera;
using show::follow_track;

// The harbour at dusk: sea, pier, lighthouse with its lamp on, a boat
// sailing past. Cameras: wide (0), low by the pier (1), the tower (2, aimed
// at a target node up the tower), the west quay (3).
// The top of the quay the house stands on.
constexpr float QUAY_TOP = 0.25f;

TsgNode* harbour()
{
    auto* root = named(new TsgNode, "Harbour");
    // The sunlight falls from the sun in the harbour's own sky.
    auto* sun = show::sunlight("Sunset", show::towards_the_harbour_sun() * -1.0f, {1.0f, 0.62f, 0.38f},
                               {0.18f, 0.12f, 0.22f});
    auto* lamp_light = switched_on(named(new TsgPointLight, "Lamp Light"), {1.0f, 0.9f, 0.5f}, {0, 0, 0}, 0.8f);
    // The dusk's fill from the whole sky.
    auto* fill = switched_on(named(new TsgAmbientLight, "Sky Fill"), {0, 0, 0}, {0.10f, 0.07f, 0.12f}, 1.0f);
    // The lighthouse's beam: a spot from the lamp aimed at a target node
    // sweeping across the water and back every eight beats. Its pool,
    // bright against the dusk, fades from the middle to almost nothing at
    // the cone's edge.
    auto* beam = switched_on(named(new TsgSpotLight, "Beam"), {1.0f, 0.95f, 0.7f}, {0, 0, 0}, 1.8f);
    beam->SetType(TsgLight::TARGET);
    beam->SetAngle(22.0f);
    beam->SetExponent(0.3f);
    // The sky overhead fills in what the sun leaves in shade: from above,
    // and far weaker than the sun, so that a face turned towards the sun
    // stays lighter than one turned away.
    auto* overhead = show::sunlight("Sky Overhead", {-0.1f, -0.95f, -0.3f}, {0.40f, 0.30f, 0.48f}, {0, 0, 0});
    root->SetRenderState(show::lights({sun, lamp_light, fill, beam, overhead}));
    // The dusk's violet sky over the south-east, across from the sun: what
    // the swell's slopes mirror, and what a wire thinner than its shadow
    // takes from all round. It lights those alone.
    auto* dusk = show::sunlight("Dusk Sky", {-0.3f, -0.55f, -0.8f}, {0.80f, 0.60f, 0.90f}, {0, 0, 0});
    // Depth as every scene draws it, and dithering for the dusk's gradients.
    root->SetRenderState(show::depth_tested());
    auto* dither = new TsgDitherState;
    dither->SetEnabled(true);
    root->SetRenderState(dither);
    // The sky first: the sun and its glow lie behind everything else.
    root->AttachChild(show::harbour_sky());

    // The water mirrors the evening sky on the slopes of its swell, which
    // rolls in towards the shore; its cells are 0.7 units, a fraction of
    // the beam's pool and of the swell, where the beam sweeps. It runs on
    // past the haze round the harbour, so every shot sees it end at its
    // horizon.
    TsgTriMesh* sea = nullptr;
    // The sky's light it holds comes from the sky overhead and the dusk
    // across from the sun, the only light it glows by being a touch of
    // green. The tide carries the swell in at half a unit a second, a
    // swell's length in under six seconds; the square's fine cells stay
    // where the beam sweeps all the while.
    TsgNode* tide = show::evening_sea("Sea", {{0, -0.1f, -4}, 14.0f, 40, 300.0f, 6, {0.8f, 0.8f, 0.9f},
                                              {0.0f, 0.03f, 0.0f}, {0, 0, -4}, {0, 0, 4}, 16.0f}, &sea);
    sea->SetRenderState(show::lights({dusk}));
    // The sea's surface lies back in depth, so what floats on it never fights it.
    auto* settle = new TsgPolygonOffsetState;
    settle->SetFillEnabled(true);
    settle->SetScale(1.0f);
    settle->SetBias(2.0f);
    sea->SetRenderState(settle);
    // Far out the water fades into the haze on the horizon, whole long
    // before the haze's ring stands on the water: no line where they meet.
    // The fog thickens with the square of the distance, so the near water
    // keeps its light and the far water, crowded into the rows under the
    // horizon, turns to the haze over many of them.
    auto* haze = new TsgFogState;
    haze->SetEnabled(true);
    haze->SetDensityFunction(TsgFogState::EXPSQR);
    // Per pixel: the far rings' few vertices lie past the haze's end.
    haze->SetApplyFunction(TsgFogState::PIXEL);
    haze->SetDensity(1.0f / 70.0f);
    haze->SetColor(show::HARBOUR_HAZE);
    sea->SetRenderState(haze);
    root->AttachChild(tide);
    // The pier, lit smoothly across fine cells: the lamp's and the beam's
    // light change over its deck, and one colour a triangle would show
    // the deck's diagonal.
    TsgTriMesh* pier = box("Pier", {-3.5f, 0.22f, 1}, {2.5f, 0.08f, 0.6f}, {0.45f, 0.32f, 0.22f}, {0, 0, 0}, 12);
    auto* smooth = new TsgShadeState;
    smooth->SetMode(TsgShadeState::SMOOTH);
    pier->SetRenderState(smooth);
    root->AttachChild(pier);
    // Its deck stands on two rows of posts, from under the water (its top
    // at -0.1) up to the deck's underside.
    auto* posts = named(new TsgNode, "Pier Posts");
    for (int i = 0; i < 5; ++i) {
        const float x = -5.8f + 1.15f * static_cast<float>(i);
        for (const float z : {0.48f, 1.52f})
            posts->AttachChild(show::lathe("Pier Post", {x, -0.5f, z}, {{0.07f, 0.0f}, {0.07f, 0.64f}}, 8,
                                           {0.33f, 0.23f, 0.16f}));
    }
    root->AttachChild(posts);
    root->AttachChild(show::moored_dinghy({-3.2f, 0.05f, 2.6f}));
    // The keeper's house stands on the stone quay behind the lighthouse,
    // whole in the wide shot right of the tower, clear of the boat sailing
    // on the left.
    root->AttachChild(box("Quay", {5.5f, QUAY_TOP - 0.45f, -6.1f}, {3.5f, 0.45f, 2.4f}, {0.52f, 0.47f, 0.42f}, {0, 0, 0}, 8));
    root->AttachChild(show::harbour_house({6.5f, QUAY_TOP, -6.5f}));
    root->AttachChild(show::harbour_flag({-2.1f, 0.3f, 1.0f}));
    auto* sweep = named(new TsgLightTargetNode(beam), "Beam Target");
    sweep->SetLocalTranslate({-8, -0.1f, -6});
    follow_track(sweep, "Sweep",
                 {{0.0f, {-8, -0.1f, -6}}, {2.0f, {0, -0.1f, 2}}, {4.0f, {8, -0.1f, -6}}, {6.0f, {0, -0.1f, -14}},
                  {8.0f, {-8, -0.1f, -6}}, {10.0f, {0, -0.1f, 2}}, {12.0f, {8, -0.1f, -6}}, {14.0f, {0, -0.1f, -14}},
                  {16.0f, {-8, -0.1f, -6}}});
    root->AttachChild(sweep);
    auto* tower = named(new TsgNode, "Lighthouse");
    tower->SetLocalTranslate({3, 0, -3});
    // Its walls are what its rooms show from outside.
    auto* walls = named(new TsgNode, "Tower Walls");
    walls->AttachChild(show::lighthouse_tower("Stone", {-0.2f, 4.2f, 0.75f, 0.58f, 2.05f, 2.75f}));
    tower->AttachChild(show::lighthouse_rooms(walls));
    // It brightens and dims for the harbour's whole shot.
    const float shot = static_cast<float>(KRT_HARBOUR.end - KRT_HARBOUR.start) / TICKS_PER_SECOND;
    tower->AttachChild(show::lighthouse_lamp(4.6f, lamp_light, shot));
    auto* beam_node = named(new TsgLightNode(beam), "Beam");
    beam_node->SetLocalTranslate({0, 4.6f, 0});
    tower->AttachChild(beam_node);
    root->AttachChild(tower);

    // The boat's canvas glows with the sun behind it; its rigging, thinner
    // than its shadow, takes the dusk's sky from all round.
    TsgNode* boat = show::sailing_boat("Boat", show::towards_the_harbour_sun(), show::lights({dusk}));
    // Across the wide shots' frame and back, inside it all the way, the
    // water (at -0.1) about halfway up its hull.
    constexpr float AFLOAT = -0.14f;
    boat->SetLocalTranslate({-5, AFLOAT, -1});
    follow_track(boat, "Sailing",
                 {{0.0f, {-5, AFLOAT, -1}}, {11.0f, {5.5f, AFLOAT, -2}}, {22.0f, {-5, AFLOAT, -3}}});
    // It rolls on the swell, a beat to each side.
    std::vector<show::KiroKeyS> roll;
    for (int beat = 0; beat <= 44; ++beat) {
        TsgQuaternionf q;
        q.FromAxisAngle(beat % 2 == 0 ? 0.08f : -0.08f, {1, 0, 0});
        roll.push_back({0.5f * static_cast<float>(beat), {q.w, q.x, q.y, q.z}});
    }
    show::kiro_track<TsgQuaternionKiroController>(boat, "Rolling", show::LOCAL_ROTATE_ID,
                                                   TsgKiroValueShape::Quaternion, roll);
    root->AttachChild(boat);
    root->AttachChild(show::gulls());

    root->AttachChild(camera("Wide", {0, 3.2f, 13.5f}, 0.0f, 0.06f, 55.0f));
    // Off the pier's west end, turned to the lighthouse: the dinghy moored
    // close by stays out of the shot.
    root->AttachChild(camera("Pier", {-6.5f, 1.4f, 3}, -0.75f, 0.0f, 60.0f));
    // The tower camera aims at a target node up the tower; the target
    // comes first so that the camera reads this frame's target.
    auto* lens = named(new ToolCamera, "Tower");
    lens->SetType(TsgCamera::TARGET);
    lens->SetInheritTargetUp(true);
    lens->SetFieldOfView(45.0f);
    lens->SetFrustum(0.5f, 200.0f, -0.5f, 0.5f, 0.5f, -0.5f);
    lens->SetClipRange(0.5f, 200.0f);
    auto* target = named(new TsgCameraTargetNode(lens), "Tower Target");
    target->SetLocalTranslate({3.3f, 2.2f, -3});
    TsgQuaternionf upright;
    upright.FromAxisAngle(-HALF_PI, {1, 0, 0});
    target->SetLocalRotate(upright);
    root->AttachChild(target);
    // Up off the water to the south-east, the boat passing below the tower
    // and the sun low beside it.
    auto* tower_camera = named(new TsgCameraNode(lens), "Tower");
    tower_camera->SetLocalTranslate({10, 4.0f, 9});
    root->AttachChild(tower_camera);
    // The second wide shot, from the west across the pier, the tower lit
    // by the low sun behind the camera's left shoulder.
    root->AttachChild(camera("West Quay", {-9, 3, 8}, -0.686f, 0.105f, 50.0f));
    return root;
}

// A channel buoy at its node's origin: a float of the colour, a can for
// the port hand or a cone for the starboard, on a dark skirt at the water
// line, a staff with a topmark of its shape and the lamp on top.
void add_buoy(TsgNode* buoy, const TsgColorRGB& colour, bool can, TsgMaterialState* flash)
{
    const std::vector<show::RingS> skirt = {{0.5f, -0.3f}, {0.56f, 0.0f}, {0.56f, 0.12f}, {0.46f, 0.2f}};
    buoy->AttachChild(show::lathe("Skirt", {0, 0, 0}, skirt, 20, {0.12f, 0.12f, 0.14f}));
    const std::vector<show::RingS> body =
        can ? std::vector<show::RingS>{{0.46f, 0.18f}, {0.42f, 0.3f}, {0.4f, 0.95f}, {0.36f, 1.0f}, {0.0f, 1.02f}}
            : std::vector<show::RingS>{{0.46f, 0.18f}, {0.44f, 0.3f}, {0.3f, 0.8f}, {0.08f, 1.15f}, {0.0f, 1.18f}};
    buoy->AttachChild(show::lathe("Float", {0, 0, 0}, body, 20, colour));
    const std::vector<show::RingS> staff = {{0.035f, 0.9f}, {0.035f, 1.55f}, {0.0f, 1.56f}};
    buoy->AttachChild(show::lathe("Staff", {0, 0, 0}, staff, 8, {0.15f, 0.15f, 0.16f}));
    const std::vector<show::RingS> mark =
        can ? std::vector<show::RingS>{{0.0f, 1.3f}, {0.13f, 1.31f}, {0.13f, 1.5f}, {0.0f, 1.51f}}
            : std::vector<show::RingS>{{0.0f, 1.3f}, {0.15f, 1.31f}, {0.0f, 1.52f}};
    buoy->AttachChild(show::lathe("Topmark", {0, 0, 0}, mark, 12, colour));
    std::vector<show::RingS> ball;
    for (int k = 0; k <= 6; ++k) {
        const float a = PI * static_cast<float>(k) / 6.0f;
        ball.push_back({0.09f * std::sin(a), 1.65f - 0.09f * std::cos(a)});
    }
    TsgTriMesh* lamp = show::lathe("Light", {0, 0, 0}, ball, 10, {1, 1, 0.8f});
    lamp->SetRenderState(flash);
    buoy->AttachChild(lamp);
}

// Night buoys: red and green buoys marking a channel that runs away from
// the front camera, rocking on the swell under the stars and the moon, lit
// by the moon alone, their lamps glowing by themselves. Cameras: front (0),
// along the channel from its side (1), high over the starboard hand (2).
TsgNode* buoys()
{
    auto* root = named(new TsgNode, "Buoys");
    // The moonlight falls from the moon's side, high on the port hand and a
    // little beyond the buoys: their port sides lit, as the moon shows.
    auto* moon = show::sunlight("Moon", {0.7f, -0.65f, 0.2f}, {0.55f, 0.60f, 0.85f}, {0.10f, 0.10f, 0.18f});
    root->SetRenderState(show::lights({moon}));
    root->SetRenderState(show::depth_tested());
    // The water runs out to the horizon every way the cameras look, seen
    // from three units up its edge under a pixel below it.
    constexpr float REACH = 1500.0f;
    TsgTriMesh* water = box("Water", {0, -0.6f, -6}, {REACH, 0.5f, REACH}, {0.06f, 0.14f, 0.26f});
    // Far off it fades into the night sky over its horizon.
    show::water_programs(water, "Water Colour", 0.45f, 0.2f, 14.0f, NIGHT_BLUE, 100.0f);
    // Its swell's bands lie in the water's own frame: the tide carries
    // them in towards the front camera, a band every two and a half
    // seconds.
    auto* tide = named(new TsgNode, "Tide");
    follow_track(tide, "Rolling In", {{0.0f, {0, 0, 0}}, {14.0f, {0, 0, 7}}});
    tide->AttachChild(water);
    root->AttachChild(tide);
    // The sky's own stars on a dome round the channel, above its horizon
    // every way the cameras look, and the moon standing over the port hand.
    std::vector<TsgVector3f> stars;
    for (std::uint32_t i = 0; i < 220; ++i) {
        const float bearing = -1.35f + 2.7f * show::scatter(i, 11);
        const float height = 0.06f + 0.55f * std::sqrt(show::scatter(i, 12));
        const float r = 160.0f;
        stars.push_back({r * std::cos(height) * std::sin(bearing), r * std::sin(height),
                         -6.0f - r * std::cos(height) * std::cos(bearing)});
    }
    root->AttachChild(show::night_stars("Stars", stars, 3.0f));
    root->AttachChild(show::moon_card(MOON_CARD, 6.0f, {{0.0f, {-40, 24, -120}}, {11.0f, {-36, 29, -120}}}));
    // The buoys' lamps flash together on the beat, one colour track for all.
    TsgMaterialState* flash = named(material({1, 1, 0.8f}, {0.9f, 0.9f, 0.6f}), "Lamp Glow");
    std::vector<std::pair<float, TsgColorRGB>> flashes;
    for (int beat = 0; beat <= 28; ++beat) {
        flashes.push_back({0.5f * static_cast<float>(beat), {0.9f, 0.9f, 0.6f}});
        flashes.push_back({0.5f * static_cast<float>(beat) + 0.25f, {0.05f, 0.05f, 0.03f}});
    }
    show::colour_track(flash, "Flashing", show::MATERIAL_EMISSIVE_ID, flashes);
    // Red cans on the port hand, green cones on the starboard, staggered
    // along the channel.
    const struct {
        float x, z;
        bool port;
    } marks[] = {{-3.2f, -2.0f, true}, {2.8f, -5.0f, false}, {-3.8f, -9.0f, true}, {3.4f, -12.0f, false},
                 {-4.4f, -16.0f, true}};
    for (int i = 0; i < 5; ++i) {
        char name[16];
        std::snprintf(name, sizeof(name), "Buoy %d", i + 1);
        auto* buoy = named(new TsgNode, name);
        const float x = marks[i].x;
        const float z = marks[i].z;
        buoy->SetLocalTranslate({x, 0, z});
        const TsgColorRGB colour = marks[i].port ? TsgColorRGB{0.85f, 0.15f, 0.12f} : TsgColorRGB{0.15f, 0.75f, 0.25f};
        add_buoy(buoy, colour, marks[i].port, flash);
        // The middle buoy leans to the swell, about two axes at once.
        if (i == 2)
            show::euler_track(buoy, "Leaning", {{0.0f, 0.15f}, {1.0f, -0.15f}, {2.0f, 0.15f}},
                              {{0.0f, 0.0f}, {2.0f, 0.0f}}, {{0.0f, -0.1f}, {1.0f, 0.1f}, {2.0f, -0.1f}});
        // Each rides the swell a little out of step with the one before.
        const float phase = 0.25f * static_cast<float>(i);
        follow_track(buoy, "Swell",
                     {{0.0f, {x, 0.2f * std::sin(phase * PI) - 0.1f, z}},
                      {1.0f, {x, -0.2f * std::sin(phase * PI) - 0.1f, z}},
                      {2.0f, {x, 0.2f * std::sin(phase * PI) - 0.1f, z}}});
        root->AttachChild(buoy);
    }
    // A lost fender drifting across the channel, bobbing as it goes, far
    // enough down it to stay in the side camera's frame: a round float
    // lying on its side with a rope eye at each end, riding low enough that
    // the water always cuts it, in a ring of foam that drifts with it.
    const show::FloatKeys drift = {{0.0f, -3.0f}, {14.0f, 6.0f}};
    auto* fender = named(new TsgNode, "Fender");
    auto* lying = named(new TsgNode, "Fender Lying");
    TsgQuaternionf on_its_side;
    on_its_side.FromAxisAngle(HALF_PI, {0, 0, 1});
    lying->SetLocalRotate(on_its_side);
    constexpr float FENDER_RADIUS = 0.17f, FENDER_HALF = 0.35f;
    std::vector<show::RingS> body;
    for (int k = 0; k <= 12; ++k) {
        // Half round at each end, straight between.
        const float a = PI * static_cast<float>(k) / 12.0f;
        const float end = FENDER_HALF - FENDER_RADIUS;
        const float y = k <= 6 ? -end - FENDER_RADIUS * std::cos(a) : end - FENDER_RADIUS * std::cos(a);
        body.push_back({FENDER_RADIUS * std::sin(a), y});
        if (k == 6)
            body.push_back({FENDER_RADIUS, end});
    }
    lying->AttachChild(show::lathe("Fender Float", {0, 0, 0}, body, 16, {0.95f, 0.55f, 0.1f}));
    for (const float side : {-1.0f, 1.0f}) {
        const float from = side * (FENDER_HALF - 0.02f), to = side * (FENDER_HALF + 0.06f);
        lying->AttachChild(show::lathe("Fender Eye", {0, 0, 0},
                                       {{0.0f, std::min(from, to)},
                                        {0.035f, std::min(from, to) + 0.005f},
                                        {0.035f, std::max(from, to) - 0.005f},
                                        {0.0f, std::max(from, to)}},
                                       8, {0.2f, 0.18f, 0.15f}));
    }
    fender->AttachChild(lying);
    // Its middle between a little under the water's top (-0.1) and a
    // little over it.
    show::axis_track(fender, "Drifting", drift,
                     {{0.0f, -0.13f}, {0.5f, -0.05f}, {1.0f, -0.13f}, {1.5f, -0.05f}, {2.0f, -0.13f}},
                     {{0.0f, -3.5f}, {14.0f, -3.5f}});
    root->AttachChild(fender);
    std::vector<show::RingS> disc = {{0.26f, 0.0f}, {0.0f, 0.0001f}};
    TsgTriMesh* foam = show::lathe("Fender Foam", {0, 0, 0}, disc, 20, {0.6f, 0.68f, 0.75f});
    // Drawn out along the float.
    for (TsgVector3f& v : foam->GetVertexContainer()->GetArray())
        v.x *= 1.75f;
    auto* foam_ring = named(new TsgNode, "Fender Waterline");
    foam_ring->AttachChild(foam);
    show::axis_track(foam_ring, "Foam Drifting", drift, {{0.0f, -0.095f}, {14.0f, -0.095f}},
                     {{0.0f, -3.5f}, {14.0f, -3.5f}});
    root->AttachChild(foam_ring);
    for (TsgCameraNode* eye : {camera("Front", {0, 2.5f, 8}, 0.0f, 0.12f, 60.0f),
                               camera("Side", {-10, 2.2f, 3}, -0.62f, 0.1f, 60.0f),
                               show::plain_camera("High", {6, 7.5f, 5}, 0.44f, 0.45f, 60.0f)}) {
        eye->GetCamera()->SetFrustum(0.5f, 2.0f * REACH, -0.5f, 0.5f, 0.5f, -0.5f);
        eye->GetCamera()->SetClipRange(0.5f, 2.0f * REACH);
        root->AttachChild(eye);
    }
    return root;
}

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
