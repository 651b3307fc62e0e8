/*
 * Builds three scene objects that carry their own engine controllers. The spray and the star dust
 * share one path: their points become a container, and glowing_spin places, colours and turns them
 * by a fixed step per update. The dinghy instead reads the clock through looping keyframes, so its
 * pace does not depend on the frame rate.
 */
#include "content/show_motion.h"

#include <cmath>
#include <cstddef>

#include "content/boat_hull.h"
#include "content/scene_helpers.h"
#include "engine/animation/geometry/tsg_keyframe_controller.h"
#include "engine/animation/geometry/tsg_particle_controller.h"
#include "engine/animation/geometry/tsg_point_controller.h"
#include "engine/core/tsg_smart_data_containers.h"
#include "engine/geometry/tsg_particles.h"
#include "engine/geometry/tsg_polypoint.h"
#include "engine/geometry/tsg_tri_mesh.h"
#include "engine/math/tsg_math.h"
#include "engine/render/tsg_material_state.h"
#include "engine/scene/tsg_node.h"

namespace {

// The point motions accumulate a step per update; clamped to one sixtieth
// of a second, every frame takes the same step, whatever the clock reads.
constexpr float STEP = 1.0f / 60.0f;

// Speeds are therefore per second only at 60 updates a second: 0.9 advances 0.015 per update, and
// more frames turn the points faster.
void steady_steps(TsgController* controller)
{
    controller->SetRepeatType(TsgController::CLAMP);
    controller->SetMinTime(STEP);
    controller->SetMaxTime(STEP);
}

// The geometry built on this container must be given the same point count as the vector's size.
TsgSmartVector3fDataContainer* positions(const std::vector<TsgVector3f>& at)
{
    auto* container = new TsgSmartVector3fDataContainer(static_cast<int>(at.size()));
    for (std::size_t i = 0; i < at.size(); ++i)
        container->GetArray()[i] = at[i];
    return container;
}

// Points glowing in the colour about `centre`, the whole set spun about
// the axis by a controller of the kind, a steady step a frame.
template <class Controller>
void glowing_spin(TsgGeometry* points, const TsgVector3f& centre, const TsgColorRGB& glow, const char* name,
                  const TsgVector3f& axis, float speed)
{
    // The points are stored relative to the origin and moved here as a whole, so the spin turns
    // them about the centre.
    points->SetLocalTranslate(centre);
    points->SetRenderState(show::material({0, 0, 0}, glow));
    auto* spin = show::named(new Controller, name);
    points->AttachController(spin);
    steady_steps(spin);
    spin->GetMotion().m_vSystemAngularAxis = axis;
    spin->GetMotion().m_fSystemAngularSpeed = speed;
}

}  // namespace

TsgParticles* show::rock_spray(const TsgVector3f& centre)
{
    constexpr int COUNT = 24;
    std::vector<TsgVector3f> drops;
    std::vector<float> sizes;
    for (int i = 0; i < COUNT; ++i) {
        const float angle = 2.0f * TsgMath::PI * static_cast<float>(i) / COUNT;
        // Stepping by an irrational-like fraction scatters heights over 0.2 to 0.7 without random
        // numbers, so the ring is the same on each run: drop 1 gets 0.2 + 0.5 × 0.618 = 0.509,
        // drop 2 gets 0.318.
        const float rise = 0.2f + 0.5f * std::fmod(0.618034f * static_cast<float>(i), 1.0f);
        drops.push_back({1.3f * std::cos(angle), rise, 1.1f * std::sin(angle)});
        // A different multiplier keeps size from following height; sizes stay within 0.12 to 0.22.
        sizes.push_back(0.12f + 0.1f * std::fmod(0.754878f * static_cast<float>(i), 1.0f));
    }
    auto* spray = new TsgParticles(COUNT, positions(drops), nullptr, nullptr, sizes, false, false, false, false,
                                   false);
    glowing_spin<TsgParticleController>(spray, centre, {0.75f, 0.82f, 0.95f}, "Spray Wheel", {0, 1, 0}, 0.9f);
    return named(spray, "Spray Drops");
}

TsgPolypoint* show::star_dust(const TsgVector3f& centre, const std::vector<TsgVector3f>& offsets)
{
    auto* dust = new TsgPolypoint(static_cast<int>(offsets.size()), positions(offsets), nullptr, nullptr, nullptr);
    // At 0.02 against the spray's 0.9, the dust turns 45 times slower, and about z instead of y.
    glowing_spin<TsgPointController>(dust, centre, {0.55f, 0.55f, 0.7f}, "Sky Turning", {0, 0, 1}, 0.02f);
    return named(dust, "Star Dust");
}

TsgNode* show::moored_dinghy(const TsgVector3f& at)
{
    auto* dinghy = named(new TsgNode, "Dinghy");
    dinghy->SetLocalTranslate(at);
    // An open boat, its floorboards low inside, a seat across.
    dinghy->AttachChild(
        boat_hull("Dinghy Hull", {0.55f, 0.45f, 0.26f, -0.1f, 0.18f}, {0.2f, 0.35f, 0.55f}, {0.5f, 0.4f, 0.28f}, 0.55f));
    dinghy->AttachChild(box("Thwart", {0, 0.13f, 0}, {0.05f, 0.02f, 0.21f}, {0.6f, 0.5f, 0.35f}));
    std::vector<float> times;
    std::vector<TsgVector3f> places;
    std::vector<TsgQuaternionf> turns;
    for (int k = 0; k <= 4; ++k) {
        times.push_back(static_cast<float>(k));
        // Keys hold full positions, not offsets, so the mooring place is added into them. Height
        // goes up, down, up, down, up: two bobs a round, while the turn 0, 0.3, 0, -0.3, 0 makes
        // one swing.
        places.push_back({at.x, at.y + (k % 2 == 0 ? 0.08f : -0.08f), at.z});
        TsgQuaternionf swing;
        swing.FromAxisAngle(k % 2 == 0 ? 0.0f : (k == 1 ? 0.3f : -0.3f), {0, 1, 0});
        turns.push_back(swing);
    }
    auto* keys = named(new TsgKeyframeController, "Mooring");
    keys->SetTranslateKeys(times, places);
    keys->SetRotateKeys(times, turns);
    keys->SetScaleKeys(times, std::vector<float>(times.size(), 1.0f));
    // Wrapping takes second 5.5 back to 1.5. Key 4 repeats key 0 in place and turn, so the loop
    // closes without a jerk; keep them equal, and the maximum time at the last key, when changing
    // the motion.
    keys->SetRepeatType(TsgController::WRAP);
    keys->SetMinTime(0.0f);
    keys->SetMaxTime(4.0f);
    dinghy->AttachController(keys);
    return dinghy;
}
