/*
 * Builds a flat silhouette out of convex shapes at z = 0 with a camera in front, adds it to the
 * document as a scene file, and shows it through a player effect on the caller's layer. The shapes
 * multiply into the frame, so the picture depends on what was drawn before them and on no two
 * shapes overlapping. The coordinates below are therefore tied to each other.
 */
#include "content/skyline_show.h"

#include "content/scene_helpers.h"

#include <vector>

#include "engine/core/tsg_smart_data_containers.h"
#include "engine/geometry/tsg_tri_mesh.h"
#include "engine/render/opengl/tsg_effect_model.h"
#include "engine/scene/tsg_camera_node.h"
#include "engine/scene/tsg_node.h"
#include "player/sdk/int_parameter.h"
#include "plugins/krt/krt_player_effect.h"
#include "plugins/krt/krt_player_groups.h"

namespace {

using Outline = std::vector<TsgVector3f>;

// A convex outline in the picture's plane as a fan, every corner in the
// silhouette's colour.
TsgTriMesh* shape(const char* name, const Outline& corners)
{
    // Needs at least three corners, listed in order round a convex outline: n corners make n - 2
    // triangles. The outlines here all run counter-clockwise as the camera sees them.
    const auto n = static_cast<int>(corners.size());
    auto* vertices = new TsgSmartVector3fDataContainer(n);
    auto* colours = new TsgSmartColorRGBDataContainer(n);
    auto* indices = new TsgSmartIntDataContainer(3 * (n - 2));
    for (int i = 0; i < n; ++i) {
        vertices->GetArray()[static_cast<std::size_t>(i)] = corners[static_cast<std::size_t>(i)];
        // Multiplied into the frame, this keeps 0.30 of the red behind a shape: a red of 200
        // becomes 60.
        colours->GetArray()[static_cast<std::size_t>(i)] = SKYLINE_COLOUR;
    }
    // Each triangle joins corner 0 to the next edge along. A rectangle's four corners give 0, 1, 2
    // and then 0, 2, 3.
    for (int k = 0; k + 2 < n; ++k) {
        indices->GetArray()[static_cast<std::size_t>(3 * k)] = 0;
        indices->GetArray()[static_cast<std::size_t>(3 * k + 1)] = k + 1;
        indices->GetArray()[static_cast<std::size_t>(3 * k + 2)] = k + 2;
    }
    auto* mesh = new TsgTriMesh(n, vertices, nullptr, colours, nullptr, n - 2, indices, nullptr, nullptr, nullptr,
                                nullptr, nullptr, nullptr, nullptr);
    mesh->AttachEffect(new TsgEffectModel);
    return show::named(mesh, name);
}

Outline rectangle(float left, float bottom, float right, float top)
{
    return {{left, bottom, 0}, {right, bottom, 0}, {right, top, 0}, {left, top, 0}};
}

// Seen from in front, 10 units off: the horizon at y = -1.56, the title's
// foot at -0.22.
TsgNode* skyline()
{
    using show::named;
    auto* root = named(new TsgNode, "Skyline");
    // The shapes only touch: drawn without a depth test, a pixel under two
    // of them would be darkened twice.
    root->AttachChild(shape("Quay", rectangle(-7.6f, -1.95f, -2.4f, -1.5f)));
    // Each part starts exactly where the one below it ends: the quay's top is -1.5, and so is the
    // foot of the store, the cottage and the tower. Move one edge and its neighbour must follow,
    // since an overlap would keep only 0.30 * 0.30 = 0.09 of the red.
    root->AttachChild(shape("Store", rectangle(-7.0f, -1.5f, -5.7f, -1.0f)));
    root->AttachChild(shape("Store Roof", {{-7.15f, -1.0f, 0}, {-5.55f, -1.0f, 0}, {-6.35f, -0.65f, 0}}));
    root->AttachChild(shape("Cottage", rectangle(-5.5f, -1.5f, -4.6f, -1.15f)));
    root->AttachChild(shape("Cottage Roof", {{-5.6f, -1.15f, 0}, {-4.5f, -1.15f, 0}, {-5.05f, -0.9f, 0}}));
    root->AttachChild(shape("Tower", {{-3.75f, -1.5f, 0}, {-3.05f, -1.5f, 0}, {-3.2f, -0.75f, 0}, {-3.6f, -0.75f, 0}}));
    root->AttachChild(shape("Lantern", rectangle(-3.68f, -0.75f, -3.12f, -0.5f)));
    root->AttachChild(shape("Lantern Roof", {{-3.75f, -0.5f, 0}, {-3.05f, -0.5f, 0}, {-3.4f, -0.33f, 0}}));
    // Two boats at the quay's end, their masts standing up into the sky.
    for (float x : {-1.75f, -0.45f}) {
        // Measured from `x`, a hull reaches from -0.6 to 0.65. The first spans -2.35 to -1.10 and
        // the second -1.05 to 0.20, which leaves gaps of 0.05 to the quay's end at -2.4 and
        // between the boats. Shifting a boat further than that makes shapes overlap.
        root->AttachChild(shape("Hull", {{x - 0.55f, -1.9f, 0}, {x + 0.5f, -1.9f, 0}, {x + 0.65f, -1.7f, 0},
                                         {x - 0.6f, -1.7f, 0}}));
        root->AttachChild(shape("Mast", rectangle(x - 0.035f, -1.7f, x + 0.035f, -0.6f)));
    }
    root->AttachChild(show::camera("Front", {0, 0, 10}, 0.0f, 0.0f, 55.0f));
    return root;
}

}  // namespace

void build_skyline_show(ShowDocumentC& document, LayerC* layer)
{
    using namespace show;
    // The file comes first because the player effect is given its handle.
    FileHandleC* file = add_krt_scene(document, "skyline.krt", skyline());
    KrtPlayerEffectC* effect = add_krt_player(layer, "Skyline", file, KRT_SKYLINE.x, KRT_SKYLINE.y,
                                              KRT_SKYLINE.width, KRT_SKYLINE.height, KRT_SKYLINE.start,
                                              KRT_SKYLINE.end);
    const int on = 1;
    // The cast rests on OVERRIDE_STATE naming an integer parameter. Without this switch the shapes
    // would not take over the blending that darkens the sunset.
    static_cast<IntParameterC*>(effect->attributes_group()->get_param(KrtAttributesParamGroupC::OVERRIDE_STATE))
        ->set_value(0, &on);
}
