#pragma once
// The show's 3D scenes: engine scenes saved into the document through the
// scene importer and shown by KRT Player layers.
#include <initializer_list>

#include "content/show_builder.h"

class KrtPlayerEffectC;
class TsgNode;

namespace show {

// A KRT Scene file of the document holding the scene under `root`.
FileHandleC* add_krt_scene(ShowDocumentC& document, const char* name, TsgNode* root);

// A KRT Player effect showing the scene in a box of `width` x `height`
// centred at (x, y), on during [start, end) ticks after its layer's start.
// Linking the scene binds its Kiro tracks into the effect's table.
KrtPlayerEffectC* add_krt_player(LayerC* layer, const char* name, FileHandleC* scene, float x, float y, float width,
                                 float height, int start, int end);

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
