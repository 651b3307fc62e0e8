#include "content/krt_effects_show.h"

#include "content/night_cloud.h"
#include "content/night_jetty.h"
#include "content/night_sky_show.h"

#include "engine/scene/tsg_node.h"
#include "player/document/layer.h"
#include "plugins/krt/krt_player_effect.h"

void build_krt_effects_show(ShowDocumentC& document, SceneC& main)
{
    using namespace show;
    add_jetty_picture(document);
    add_cloud_picture(document);
    add_night_water_picture(document);
    FileHandleC* file = add_krt_scene(document, "night_sky.krt", night_sky());
    KrtPlayerEffectC* effect = add_krt_place(main, KRT_NIGHT_SKY, "Night Sky", file);
    cut_cameras(effect, {0, 1, 0}, 8);
    // The sky's clock runs a second ahead: the shooting star is already on
    // its way at the cut.
    set_scene_time(effect, 1.0f, 1.0f);
}
