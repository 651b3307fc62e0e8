#include "content/boat_hull.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "content/lathe.h"
#include "content/scene_helpers.h"
#include "engine/geometry/tsg_tri_mesh.h"
#include "engine/scene/tsg_node.h"

namespace {

// The plan's reach from the origin at the angle: a superellipse sharp at
// the bow and nearly square astern, cut off at the transom.
float plan_radius(const show::HullShapeS& shape, float angle)
{
    const float c = std::cos(angle);
    const float s = std::fabs(std::sin(angle));
    const bool ahead = c >= 0.0f;
    const float length = ahead ? shape.bow : 1.1f * shape.transom;
    const float power = ahead ? 2.2f : 6.0f;
    const float sum = std::pow(std::fabs(c) / length, power) + std::pow(s / shape.beam, power);
    float r = std::pow(sum, -1.0f / power);
    if (!ahead)
        r = std::min(r, shape.transom / std::max(-c, 1e-4f));
    return r;
}

}  // namespace

TsgNode* show::boat_hull(const char* name, const HullShapeS& shape, const TsgColorRGB& sides,
                         const TsgColorRGB& floor_colour, float floor)
{
    auto* hull = named(new TsgNode, name);
    const float depth = shape.gunwale - shape.keel;
    // Narrow at the keel, flaring out to the gunwale: each ring's share of
    // the plan at its share of the depth.
    const float flare[][2] = {{0.25f, 0.0f}, {0.62f, 0.25f}, {0.88f, 0.6f}, {1.0f, 1.0f}};
    std::vector<RingS> profile;
    for (const auto& ring : flare)
        profile.push_back({ring[0], shape.keel + ring[1] * depth});
    const auto plan = [&shape](int, float angle) { return plan_radius(shape, angle); };
    const std::string sides_name = std::string(name) + " Sides";
    hull->AttachChild(lathe(sides_name.c_str(), {0, 0, 0}, profile, 24, sides, {0, 0, 0}, plan));
    // The floor meets the sides at its height.
    float reach = 1.0f;
    for (std::size_t i = 1; i < std::size(flare); ++i) {
        if (floor <= flare[i][1]) {
            const float t = (floor - flare[i - 1][1]) / (flare[i][1] - flare[i - 1][1]);
            reach = flare[i - 1][0] + t * (flare[i][0] - flare[i - 1][0]);
            break;
        }
    }
    const float height = shape.keel + floor * depth;
    const std::string floor_name = std::string(name) + " Floor";
    hull->AttachChild(lathe(floor_name.c_str(), {0, 0, 0}, {{reach, height}, {0.0f, height}}, 24, floor_colour,
                            {0, 0, 0}, plan));
    if (floor < 1.0f) {
        // An open boat's inside: the sides again a plank's width in, turned
        // from the gunwale down to the floor so that they face inwards.
        constexpr float PLANK = 0.94f;
        std::vector<RingS> lining = {{reach * PLANK, height}};
        for (const auto& ring : flare) {
            if (ring[1] > floor)
                lining.push_back({ring[0] * PLANK, shape.keel + ring[1] * depth});
        }
        std::reverse(lining.begin(), lining.end());
        const std::string lining_name = std::string(name) + " Lining";
        hull->AttachChild(lathe(lining_name.c_str(), {0, 0, 0}, lining, 24, sides, {0, 0, 0}, plan));
    }
    return hull;
}
