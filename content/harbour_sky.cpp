#include "content/harbour_sky.h"

#include <cmath>

#include "content/haze_ring.h"
#include "content/scene_helpers.h"
#include "content/show_pictures.h"
#include "engine/geometry/tsg_tri_mesh.h"
#include "engine/render/opengl/tsg_effect_model.h"
#include "engine/render/tsg_blending_state.h"
#include "engine/render/tsg_material_state.h"
#include "engine/render/tsg_zbuffer_state.h"
#include "engine/scene/tsg_billboard_node.h"
#include "engine/scene/tsg_node.h"

namespace {

// The sun stands low in the north-west, over the tower seen from the
// south-east and to the left of the wide shot; the pier's and the west
// quay's cameras look away from it.
constexpr float SUN_BEARING = 0.31f;  // turned from -z towards -x, as the cameras' yaw
constexpr float SUN_HEIGHT = 0.13f;   // above the horizon
// Inside every camera's far clip from wherever the harbour's cameras stand,
// beyond the haze.
constexpr float SUN_DISTANCE = 175.0f;
constexpr float SUN_RADIUS = 13.0f;
constexpr float GLOW_RADIUS = 43.0f;
// The haze round the harbour, past where the sea's fog is whole.
constexpr float HAZE_RADIUS = 165.0f;
constexpr float HAZE_HEIGHT = 16.0f;
// Under the water, whose far edge it hides: the picture's foot, whole,
// reaches over the water line.
constexpr float HAZE_FOOT = -1.5f;

enum class Blend { OVER, ADD };

void blended(TsgSpatial* spatial, Blend blend, bool writes_depth)
{
    auto* state = new TsgBlendingState;
    state->SetEnabled(true);
    state->SetSrcFactor(TsgBlendingState::SRC_ALPHA);
    state->SetDstFactor(blend == Blend::ADD ? TsgBlendingState::ONE : TsgBlendingState::ONE_MINUS_SRC_ALPHA);
    spatial->SetRenderState(state);
    TsgZBufferState* depth = show::depth_tested();
    depth->SetWrite(writes_depth);
    spatial->SetRenderState(depth);
}

// A card of the picture at the sun's place, turned to face whichever
// camera draws it, `half` units to either side of its middle; it shines
// with `glow` at `alpha` and takes no light, writing no depth.
TsgNode* card(const char* name, const char* face_name, const char* picture, float half, const TsgColorRGB& glow,
              float alpha, Blend blend)
{
    auto* node = show::named(new TsgBillboardNode, name);
    node->SetLocalTranslate(show::towards_the_harbour_sun() * SUN_DISTANCE);
    TsgTriMesh* face = show::picture_box(face_name, {0, 0, 0}, {half, half, 0.01f}, {0, 0, 0}, picture);
    TsgMaterialState* shine = show::material({0, 0, 0}, glow);
    shine->SetAlpha(alpha);
    face->SetRenderState(shine);
    blended(face, blend, false);
    node->AttachChild(face);
    return node;
}

}  // namespace

TsgVector3f show::towards_the_harbour_sun()
{
    return {-std::sin(SUN_BEARING) * std::cos(SUN_HEIGHT), std::sin(SUN_HEIGHT),
            -std::cos(SUN_BEARING) * std::cos(SUN_HEIGHT)};
}

TsgNode* show::harbour_sky()
{
    auto* sky = named(new TsgNode, "Evening Sky");
    // The disc's picture fills 30.5 of its 32 texels to the side; the
    // glow's fades out to nothing at its edge and adds its light over the
    // disc, white where they meet.
    sky->AttachChild(
        card("Sun", "Sun Disc", SUN_PICTURE, SUN_RADIUS * 32.0f / 30.5f, {1, 1, 1}, 1.0f, Blend::OVER));
    sky->AttachChild(card("Sun Glow", "Glow Card", GLOW_PICTURE, GLOW_RADIUS, {1.0f, 0.9f, 0.7f}, 1.0f, Blend::ADD));
    // Its depth hides the sea beyond it, which is the haze's colour too.
    sky->AttachChild(haze_ring("Horizon Haze", HARBOUR_HAZE_PICTURE, HARBOUR_HAZE_ROWS, HAZE_RADIUS, HAZE_FOOT,
                               HAZE_HEIGHT, material({0, 0, 0}, {1, 1, 1})));
    return sky;
}
