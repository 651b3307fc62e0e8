/*
 * Builds the pieces of a 3D scene as newly allocated engine objects for the caller to attach. Both
 * kinds of box get their geometry and material from make_box, and a picture box then gains its
 * texture through wear_picture. The two camera builders share lens_node and differ only in the
 * lens class they pass in. Position tracks are repacked into general keys and handed to
 * kiro_track.
 */
#include "content/scene_helpers.h"

#include "content/tool_camera.h"

#include <vector>

#include "engine/animation/tsg_vector3_kiro_controller.h"
#include "engine/cameras_lights/tsg_directional_light.h"
#include "engine/core/tsg_smart_data_containers.h"
#include "engine/geometry/tsg_tri_mesh.h"
#include "engine/render/opengl/tsg_effect_model.h"
#include "engine/render/tsg_light_state.h"
#include "engine/render/tsg_zbuffer_state.h"
#include "engine/render/tsg_material_state.h"
#include "engine/render/tsg_image.h"
#include "engine/render/tsg_texture.h"
#include "engine/render/tsg_texture_state.h"
#include "engine/scene/tsg_camera_node.h"

using show::material;
using show::named;

TsgMaterialState* show::material(const TsgColorRGB& diffuse, const TsgColorRGB& emissive)
{
    auto* state = new TsgMaterialState;
    state->SetEmissive(emissive);
    // Three tenths of the diffuse colour, so a diffuse level of 0.5 gives an ambient of 0.15; both
    // follow the one colour passed in.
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
    // The outward normal and the two side directions. In every row u × v equals n, which makes the
    // triangles below counter-clockwise seen from outside; swapping u and v would turn a face
    // inside out.
    struct Face {
        TsgVector3f n, u, v;
    };
    const Face faces[6] = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},  {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
                           {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
                           {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}};
    // There is one more line of vertices than cells, and `cells` must be at least 1 since it
    // divides below. Faces share no vertices, because each needs its own normal: one cell gives 4
    // per face, 24 in all.
    const int side = cells + 1;
    const int per_face = side * side;
    auto* vertices = new TsgSmartVector3fDataContainer(6 * per_face);
    auto* normals = new TsgSmartVector3fDataContainer(6 * per_face);
    // Six faces of two triangles with three corners make 36 indices per cell position.
    auto* indices = new TsgSmartIntDataContainer(36 * cells * cells);
    auto* texels = coords ? new TsgSmartVector2fDataContainer(6 * per_face) : nullptr;
    int index = 0;
    for (int f = 0; f < 6; ++f) {
        for (int j = 0; j < side; ++j) {
            for (int i = 0; i < side; ++i) {
                // Runs from -1 to 1 across the face: with 4 cells, the steps are -1, -0.5, 0, 0.5
                // and 1.
                const float a = -1.0f + 2.0f * static_cast<float>(i) / static_cast<float>(cells);
                const float b = -1.0f + 2.0f * static_cast<float>(j) / static_cast<float>(cells);
                // A point on a cube of half size 1, stretched axis by axis below. The faces lie
                // along the axes, so their normals hold for uneven half sizes too.
                const TsgVector3f p = faces[f].n + faces[f].u * a + faces[f].v * b;
                const int k = f * per_face + j * side + i;
                vertices->GetArray()[k] = TsgVector3f(centre.x + p.x * half.x, centre.y + p.y * half.y,
                                                      centre.z + p.z * half.z);
                normals->GetArray()[k] = faces[f].n;
                // The picture's first coordinate follows v and its second follows u. With a repeat
                // of 2, the point a = 1, b = 0 gets (1, 2).
                if (texels)
                    texels->GetArray()[k] = TsgVector2f((b + 1) * 0.5f * repeat, (a + 1) * 0.5f * repeat);
            }
        }
        for (int j = 0; j < cells; ++j) {
            for (int i = 0; i < cells; ++i) {
                const int c0 = f * per_face + j * side + i;
                // Two triangles sharing the diagonal from c0. On the first face with one cell,
                // they are 0, 1, 3 and 0, 3, 2.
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
    // At a repeat of 1 the coordinates stay within 0 to 1, so wrapping is asked for only
    // otherwise.
    wear_picture(mesh, picture, repeat != 1.0f);
    return mesh;
}

void show::wear_picture(TsgTriMesh* mesh, const char* picture, bool tiled)
{
    // Takes the mesh's name as it is now, so the mesh must be named before this call.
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
    // Near and far repeat the frustum's 0.5 and 200; change them together.
    lens->SetClipRange(0.5f, 200.0f);
    auto* node = named(new TsgCameraNode(lens), name);
    node->SetLocalTranslate(location);
    TsgQuaternionf turn;
    turn.FromAxisAngle(yaw, {0, 1, 0});
    TsgQuaternionf tilt;
    // The unturned lens looks along -z, and a positive turn about x would raise it, so the pitch
    // is negated to tilt it down.
    tilt.FromAxisAngle(-pitch, {1, 0, 0});
    // Tilts about the lens's own sideways axis first, then turns about the vertical. The other
    // order would roll the horizon whenever both angles are non-zero.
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

TsgDirectionalLight* show::sunlight(const char* name, const TsgVector3f& direction, const TsgColorRGB& diffuse,
                                    const TsgColorRGB& ambient, const TsgColorRGB& specular)
{
    // switched_on hands back the same light in its own type, so the direction can still be set on
    // it.
    auto* light = switched_on(named(new TsgDirectionalLight, name), diffuse, ambient, 1.0f, specular);
    light->SetDirection(direction);
    return light;
}

TsgLightState* show::lights(std::initializer_list<TsgLight*> list)
{
    // An empty list gives a state with no lights attached.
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
    // Accepting equal depth lets a surface drawn again at the same depth pass the test.
    depth->SetCompareFunction(TsgZBufferState::LEQUAL);
    return depth;
}

void show::follow_track(TsgSpatial* target, const char* name,
                        std::initializer_list<std::pair<float, TsgVector3f>> keys)
{
    // Keys keep the order given, as nothing here sorts them, so list them by rising time. Each
    // carries three components, matching the Vector3 shape below.
    std::vector<KiroKeyS> track;
    for (const auto& [time, at] : keys)
        track.push_back({time, {at.x, at.y, at.z}});
    // kiro_track attaches the controller to the target itself, so the pointer it returns is not
    // needed here.
    kiro_track<TsgVector3KiroController>(target, name, LOCAL_TRANSLATE_ID, TsgKiroValueShape::Vector3, track);
}
