// The boat's canvas, each sail by its own pixels: the mainsail, the jib,
// the pennant at the masthead and the ensign at the stern, in the harbour
// as it sails past and hauled out on the mirror's pier; both sides of the
// cloth show, in the canvas's warm colour.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "content/krt_mirror_show.h"
#include "content/krt_show.h"
#include "engine/core/tsg_object.h"
#include "engine/geometry/tsg_bezier_mesh.h"
#include "engine/geometry/tsg_bezier_patch.h"
#include "engine/geometry/tsg_tri_mesh.h"
#include "engine/multipass/tsg_planar_reflection.h"
#include "engine/scene/tsg_node.h"
#include "plugins/krt/krt_scene_importer.h"
#include "tests/content/show_frame_player.h"

namespace {

using Frame = std::vector<unsigned char>;
using Mask = std::vector<bool>;

// The boat's canvas in the layer's scene: the Bezier mesh named "Sail".
TsgBezierMesh* sails_of(KrtPlayerEffectC* effect)
{
    auto* scene = dynamic_cast<KrtSceneImporterC*>(krt_scene_file(effect)->get_importable());
    if (!scene || !scene->get_root()->Get())
        return nullptr;
    std::vector<TsgObject*> found;
    scene->get_root()->Get()->CollectByName("Sail", found);
    for (TsgObject* object : found) {
        if (auto* mesh = TsgObject::CastTo<TsgBezierMesh>(object))
            return mesh;
    }
    return nullptr;
}

// One patch's own pixels: where the layer's frame changes when the patch's
// triangles (its contiguous range of the output mesh) are collapsed to a
// point. `with` receives the frame as drawn.
Mask patch_mask(ShowFramePlayerC& player, KrtPlayerEffectC* effect, TsgBezierMesh* mesh, int patch, int local,
                Frame& with)
{
    const int level = mesh->GetTessellationLevel();
    std::size_t first = 0;
    for (int p = 0; p < patch; ++p)
        first += static_cast<std::size_t>(mesh->GetPatch(p)->GetTriangleQuantity(level)) * 3;
    const std::size_t count = static_cast<std::size_t>(mesh->GetPatch(patch)->GetTriangleQuantity(level)) * 3;
    std::vector<std::int32_t>& indices = mesh->GetOutputMesh()->GetIndexContainer()->GetArray();
    EXPECT_LE(first + count, indices.size());
    if (first + count > indices.size())
        return Mask(static_cast<std::size_t>(SHOW_WIDTH) * SHOW_HEIGHT, false);
    with = player.effect_frame(effect, local);
    const std::vector<std::int32_t> kept(indices.begin() + static_cast<std::ptrdiff_t>(first),
                                         indices.begin() + static_cast<std::ptrdiff_t>(first + count));
    std::fill(indices.begin() + static_cast<std::ptrdiff_t>(first),
              indices.begin() + static_cast<std::ptrdiff_t>(first + count), indices[first]);
    const Frame without = player.effect_frame(effect, local);
    std::copy(kept.begin(), kept.end(), indices.begin() + static_cast<std::ptrdiff_t>(first));
    return frames_differ(with, without);
}

struct CanvasS {
    int pixels = 0;
    double red = 0, green = 0, blue = 0;  // means over the pixels
};

CanvasS canvas_of(const Frame& frame, const Mask& mask)
{
    CanvasS canvas;
    double sums[3] = {0, 0, 0};
    for (int y = 0; y < SHOW_HEIGHT; ++y) {
        for (int x = 0; x < SHOW_WIDTH; ++x) {
            if (!mask[static_cast<std::size_t>(y) * SHOW_WIDTH + x])
                continue;
            ++canvas.pixels;
            const unsigned char* p = device_test::pixel_at(frame, SHOW_WIDTH, x, y);
            for (int c = 0; c < 3; ++c)
                sums[c] += p[c];
        }
    }
    if (canvas.pixels > 0) {
        canvas.red = sums[0] / canvas.pixels;
        canvas.green = sums[1] / canvas.pixels;
        canvas.blue = sums[2] / canvas.pixels;
    }
    return canvas;
}

class ShowSailsTest : public ShowDocumentTest {};

// Each sail shows by its own pixels wherever the boat is in the shot, from
// either side of the cloth, and reads as the canvas's warm colour: red
// leads, the blue and green well under it (a lavender or grey cloth has
// its blue level with its red).
TEST_F(ShowSailsTest, EverySailShowsInItsWarmCanvas)
{
    ASSERT_TRUE(m_oPlayer.open());
    const struct {
        int patch;
        const char* sail;
        int at_least;
    } sails[] = {{0, "mainsail", 1000}, {1, "jib", 700}, {2, "pennant", 60}, {3, "ensign", 150}};
    const struct {
        const KrtShowPlaceS& place;
        double at;  // seconds into the shot
    } moments[] = {
        {KRT_HARBOUR, 2.0},   // wide, as the boat sails past
        {KRT_HARBOUR, 5.0},   // from the pier
        {KRT_HARBOUR, 14.5},  // the boat on its way back
        {KRT_MIRROR, 1.0},    // hauled out on the pier
        {KRT_MIRROR, 6.0},
    };
    for (const auto& m : moments) {
        KrtPlayerEffectC* effect = m_oPlayer.krt_effect(m.place.layer);
        ASSERT_NE(effect, nullptr) << m.place.layer;
        TsgBezierMesh* mesh = sails_of(effect);
        ASSERT_NE(mesh, nullptr) << m.place.layer;
        ASSERT_GE(mesh->GetPatchQuantity(), 4) << m.place.layer;
        // The sails' image in the mirror's sea is not their own pixels.
        std::vector<TsgObject*> mirrors;
        auto* scene = dynamic_cast<KrtSceneImporterC*>(krt_scene_file(effect)->get_importable());
        scene->get_root()->Get()->CollectByName("Sea Mirror", mirrors);
        std::vector<std::pair<TsgPlanarReflection*, float>> reflectances;
        for (TsgObject* object : mirrors) {
            if (auto* mirror = TsgObject::CastTo<TsgPlanarReflection>(object)) {
                reflectances.emplace_back(mirror, mirror->GetReflectance());
                mirror->SetReflectance(0.0f);
            }
        }
        for (const auto& s : sails) {
            SCOPED_TRACE(testing::Message() << m.place.layer << " at " << m.at << " s, the " << s.sail);
            Frame with;
            const Mask mask = patch_mask(m_oPlayer, effect, mesh, s.patch, seconds(m.at), with);
            const CanvasS canvas = canvas_of(with, mask);
            EXPECT_GE(canvas.pixels, s.at_least);
            if (canvas.pixels < s.at_least)
                continue;
            EXPECT_LE(canvas.blue, 0.85 * canvas.red) << canvas.red << ", " << canvas.green << ", " << canvas.blue;
            EXPECT_LE(canvas.green, 0.85 * canvas.red) << canvas.red << ", " << canvas.green << ", " << canvas.blue;
        }
        for (const auto& [mirror, reflectance] : reflectances)
            mirror->SetReflectance(reflectance);
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
