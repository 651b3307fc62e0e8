#pragma once
// The show's 3D scenes: engine scenes saved into the document through the
// scene importer and shown by KRT Player layers.
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "content/show_builder.h"
#include "engine/animation/tsg_kiro_controller.h"
#include "engine/animation/tsg_kiro_raw_keys.h"
#include "engine/core/tsg_color_rgb.h"
#include "engine/core/tsg_vector3f.h"

class KrtPlayerEffectC;
class TsgCameraNode;
class TsgDirectionalLight;
class TsgLight;
class TsgLightState;
class TsgMaterialState;
class TsgNode;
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

// A KRT Scene file of the document holding the scene under `root`.
FileHandleC* add_krt_scene(ShowDocumentC& document, const char* name, TsgNode* root);

// A KRT Player effect showing the scene in a box of `width` x `height`
// centred at (x, y), on during [start, end) ticks after its layer's start.
// Linking the scene binds its Kiro tracks into the effect's table.
KrtPlayerEffectC* add_krt_player(LayerC* layer, const char* name, FileHandleC* scene, float x, float y, float width,
                                 float height, int start, int end);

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

// Settings of a KRT Player layer: its scene's clock runs `scale` times as
// fast, `shift` seconds ahead; `scale_x`, `scale_y` size the picture, a
// negative one mirroring it.
void set_scene_time(KrtPlayerEffectC* effect, float scale, float shift);
void set_picture_scale(KrtPlayerEffectC* effect, float scale_x, float scale_y);

// Cuts between the scene's cameras: camera cameras[i] from beat i × every,
// over and over.
void cut_cameras(KrtPlayerEffectC* effect, std::initializer_list<int> cameras, double every_beats);

}  // namespace show

// Where the 3D layers sit and when they play; the content tests look there.
struct KrtShowPlaceS {
    const char* layer;
    float x, y, width, height;
    int start, end;
};
// A 3D layer over the whole frame from `start` to `end` ticks of the show:
// the film cuts from one scene to the next, each filling the picture.
constexpr KrtShowPlaceS full_frame(const char* layer, int start, int end)
{
    return {layer, 400, 300, 800, 600, start, end};
}
// The picture the harbour's sea (mesh "Sea") wears; a file of the harbour's pictures.
inline constexpr const char* SEA_PICTURE = "harbour_water.png";
// The film's cuts, all on the beat (a beat is half a second): the title
// over the painted dusk, the harbour, the coast flown over, the headland,
// the sea mirroring the last of the sun, the night sky with the moon, the
// buoys at night, and the night closing in to the music's end.
inline constexpr KrtShowPlaceS KRT_HARBOUR = full_frame("Harbour", seconds(6), seconds(22));
inline constexpr KrtShowPlaceS KRT_BUOYS = full_frame("Buoys", seconds(66), seconds(80));

namespace show {
// A layer at the place, on while it plays, with a KRT Player effect showing
// the scene over the place's box for the layer's whole time.
KrtPlayerEffectC* add_krt_place(SceneC& main, const KrtShowPlaceS& place, const char* name, FileHandleC* scene);
}  // namespace show

// Adds the harbour and the buoys to the document and their layers to the
// main scene, over the layers added before.
void build_krt_show(ShowDocumentC& document, SceneC& main);
