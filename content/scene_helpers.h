#pragma once
// The pieces the show's 3D scenes are built of: meshes, materials, cameras,
// lights, depth and Kiro tracks.
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "engine/animation/tsg_kiro_controller.h"
#include "engine/animation/tsg_kiro_raw_keys.h"
#include "engine/math/tsg_color_rgb.h"
#include "engine/math/tsg_vector3f.h"

class TsgCameraNode;
class TsgDirectionalLight;
class TsgLight;
class TsgLightState;
class TsgMaterialState;
class TsgSpatial;
class TsgTriMesh;
class TsgZBufferState;

namespace show {

// The parameter IDs under which every spatial registers its translation
// and its rotation.
inline constexpr std::uint32_t LOCAL_TRANSLATE_ID = 1025;
inline constexpr std::uint32_t LOCAL_ROTATE_ID = 1026;
// The parameter ID of a material's emissive colour.
inline constexpr std::uint32_t MATERIAL_EMISSIVE_ID = 1077;
// The parameter ID of a fog state's colour.
inline constexpr std::uint32_t FOG_COLOR_ID = 1378;

// A box of half sizes `half` centred at `centre`, one normal per face, lit
// through a material of the colour (and glowing by `glow`); each face is
// cut into `cells` × `cells` squares, so a near light lights it evenly.
TsgTriMesh* box(const char* name, const TsgVector3f& centre, const TsgVector3f& half, const TsgColorRGB& colour,
                const TsgColorRGB& glow = {0, 0, 0}, int cells = 1);
// A box as above, untinted by glow, whose faces carry the document's
// picture file `picture` as a texture, modulating the lit material; other
// than 1, `repeat` tiles the picture that many times across each face.
TsgTriMesh* picture_box(const char* name, const TsgVector3f& centre, const TsgVector3f& half,
                        const TsgColorRGB& colour, const char* picture, float repeat = 1.0f);
// The mesh wears the document's picture file `picture` as a texture named
// after it, modulating its lit material; `tiled` repeats the picture where
// the mesh's coordinates run past 1.
void wear_picture(TsgTriMesh* mesh, const char* picture, bool tiled = false);
// A free camera node at `location` turned by `yaw` about the vertical and
// tilted down by `pitch` (radians); unturned it looks along -z. Field of
// view in degrees; clips at 0.5 and 200.
TsgCameraNode* camera(const char* name, const TsgVector3f& location, float yaw, float pitch, float fov);
// As `camera`, through the engine's own camera class rather than the
// OpenGL one.
TsgCameraNode* plain_camera(const char* name, const TsgVector3f& location, float yaw, float pitch, float fov);
// One key of a Kiro track: seconds, and the value's components.
struct KiroKeyS {
    float time;
    std::vector<float> values;
};
// A Kiro track of the object's parameter `param` through keys of `type`;
// binding puts the keys into the player's table.
template <class Controller>
Controller* kiro_track(TsgObject* target, const char* name, std::uint32_t param, TsgKiroValueShape shape,
                       const std::vector<KiroKeyS>& keys, std::int32_t type = TsgKiroController::KEY_LINEAR)
{
    auto* controller = new Controller;
    controller->SetName(name);
    controller->SetParamId(param);
    controller->SetFlag(1);
    controller->SetExposed(true);
    controller->SetType(type);
    auto* raw = new TsgKiroRawKeys(shape, type);
    int i = 0;
    for (const KiroKeyS& key : keys) {
        raw->AddRecord();
        raw->SetTime(i, key.time);
        for (std::size_t c = 0; c < key.values.size(); ++c)
            raw->SetValue(i, static_cast<int>(c), key.values[c]);
        ++i;
    }
    controller->SetRawKeys(raw);
    controller->ComputeTimeRange();
    target->AttachController(controller);
    return controller;
}
// A Kiro track moving the spatial's translation through linear keys
// (seconds, position).
void follow_track(TsgSpatial* target, const char* name, std::initializer_list<std::pair<float, TsgVector3f>> keys);

// The object, named.
template <class T>
T* named(T* object, const char* name)
{
    object->SetName(name);
    return object;
}
// A material of the colour with a little ambient of it, glowing by
// `emissive`, without highlights.
TsgMaterialState* material(const TsgColorRGB& diffuse, const TsgColorRGB& emissive = {0, 0, 0});

// A directional light of no specular colour (unless given), switched on at
// full intensity.
TsgDirectionalLight* sunlight(const char* name, const TsgVector3f& direction, const TsgColorRGB& diffuse,
                              const TsgColorRGB& ambient, const TsgColorRGB& specular = {0, 0, 0});
// A light state holding the lights.
TsgLightState* lights(std::initializer_list<TsgLight*> list);
// Depth tested and written (less or equal), as every 3D scene's root draws:
// the state's own default is off.
TsgZBufferState* depth_tested();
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

}  // namespace show
