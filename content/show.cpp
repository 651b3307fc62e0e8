// The show, described from the top layer down. Layout coordinates have their
// origin at the bottom left; times are ticks (4096 a second, a beat is
// 2048), and times of keys count from the start of their effect.
#include "content/show.h"

#include "content/haze_ring.h"
#include "content/show_pictures.h"

#include "content/krt_effects_show.h"
#include "content/krt_mirror_show.h"
#include "content/krt_show.h"
#include "content/lod_show.h"
#include "content/night_lights.h"
#include "content/skyline_show.h"
#include "content/terrain_show.h"
#include "content/vignette.h"
#include "player/runtime/scene_effect.h"
#include "player/sdk/int_parameter.h"
#include "device/opengl/opengl_driver.h"

using namespace show;

namespace {

// Shows the nested scene's layers over the layout, without its colour.
void keep_layout(SceneEffectC* effect)
{
    const int off = 0;
    effect->clear_layout()->set_value(0, &off);
}

// The sky over the horizon: an afterglow that sinks while the night comes
// down from above, both soft gradients whose edges never show.
void build_sky(FileHandleC* sky, FileHandleC* night_sky, FileHandleC* haze, const ShowPicturesS& pictures)
{
    add_sky_gradients(scene_of(night_sky), scene_of(haze), pictures);
    SceneC* scene = scene_of(sky);
    LayerC* twilight = add_layer(scene, "Twilight", 0, SHOW_LENGTH);
    // The veil, twice the sky's height, starts with its faded foot at the
    // sky's top and ends with its foot below the horizon.
    SceneEffectC* dark = add_scene_effect(twilight, "Night Sky", night_sky, 400, 840, 0, SHOW_LENGTH);
    keep_layout(dark);
    animate_position(dark, {{0, 400, 840}, {seconds(26), 400, 684}, {seconds(66), 400, 334}});

    LayerC* afterglow = add_layer(scene, "Afterglow", 0, SHOW_LENGTH);
    // Its foot stays on the horizon as it rises and sinks.
    SceneEffectC* glow = add_scene_effect(afterglow, "Haze", haze, 400, 60, 0, SHOW_LENGTH);
    keep_layout(glow);
    animate_position(glow, {{0, 400, 60}, {seconds(38), 400, 84}, {seconds(62), 400, 24}});
    animate_scale(glow, {{0, 1.0f, 1.0f}, {seconds(38), 1.0f, 1.4f}, {seconds(62), 1.0f, 0.4f}});
}

}  // namespace

void build_show(ShowDocumentC& document)
{
    document.devices.add_device(new OpenGLDriverC());
    document.music_file_name = "music.mp3";

    // The nested scenes, each a file of the document.
    FileHandleC* sky = add_scene_file(document, "Sky", 800, 420, SHOW_LENGTH, {0.42f, 0.22f, 0.45f, 1.0f});
    FileHandleC* night_sky = add_scene_file(document, "Night Sky", 800, 840, SHOW_LENGTH, {0.10f, 0.07f, 0.22f, 1.0f});
    FileHandleC* haze = add_scene_file(document, "Haze", 800, 120, SHOW_LENGTH, {0.95f, 0.50f, 0.25f, 1.0f});
    FileHandleC* sun = add_scene_file(document, "Sun", 120, 120, SHOW_LENGTH, {0.0f, 0.0f, 0.0f, 1.0f});
    FileHandleC* sea = add_scene_file(document, "Sea", 800, 180, SHOW_LENGTH, {0.05f, 0.20f, 0.30f, 1.0f});
    const ShowPicturesS pictures = add_show_picture_files(document);
    build_sky(sky, night_sky, haze, pictures);
    add_sea_pictures(scene_of(sea), pictures);

    SceneC& main = document.scene;
    set_scene(main, "Main Scene", SHOW_WIDTH, SHOW_HEIGHT, SHOW_LENGTH, {0.04f, 0.03f, 0.10f, 1.0f});
    // The lens darkens the corners of everything below it; the harbour's
    // skyline darkens the sunset while the title shows.
    build_skyline_show(document, add_vignette(document, main));
    // Nearer than everything: the night closing in, the title.
    add_front_pictures(main, pictures);

    // The night's stars and moon are the 3D scenes' own, in their skies;
    // the haze on the headland's and the night's horizons is theirs too.
    add_night_star_picture(document);
    show::add_haze_fade_picture(document);
    // The 3D scenes, each filling the frame in its turn and clearing
    // nothing: the painted sky and sea under them show wherever no object
    // of theirs stands. The harbour and the buoys, the night sky, the
    // headland, the coast flown over, the lighthouse mirrored in the sea.
    build_krt_show(document, main);
    build_krt_effects_show(document, main);
    build_lod_show(document, main);
    build_terrain_show(document, main);
    build_krt_mirror_show(document, main);

    // The sky's depth order under the scenes: the haze on the horizon, the
    // sun's path on the sea, the sea along the bottom hiding what sets
    // below the horizon, then the sun with its glow, the sky. The haze is
    // drawn last under the scenes: the title's frame, drawn before any
    // state of its own, takes its blending, which leaves the frame opaque.
    add_horizon_haze(main, pictures);
    add_sun_path(document, main, sun, pictures);
    LayerC* sea_layer = add_layer(&main, "Sea", 0, SHOW_LENGTH);
    add_scene_effect(sea_layer, "Sea", sea, 400, 90, 0, SHOW_LENGTH);
    // The harbour's sun stands in its own sky, where each of its cameras
    // looks; the coast's camera looks away from the sun that lights its
    // cliffs.
    add_sky_pictures(main, pictures, {KRT_HARBOUR.start, KRT_HARBOUR.end}, {KRT_HARBOUR.start, KRT_COAST.end});

    // The sky above the horizon.
    LayerC* sky_layer = add_layer(&main, "Sky", 0, SHOW_LENGTH);
    add_scene_effect(sky_layer, "Sky", sky, 400, 390, 0, SHOW_LENGTH);
}
