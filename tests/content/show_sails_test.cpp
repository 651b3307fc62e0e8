// The boat's canvas, each sail by its own pixels: the mainsail, the jib,
// the pennant at the masthead and the ensign at the stern, in the harbour
// as it sails past and hauled out on the mirror's pier; both sides of the
// cloth show, in the canvas's warm colour. What carries them, by its own
// pixels too: the mast, the ensign's staff and the hull.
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

// While it lives, the mirrors of the layer's scene reflect nothing: the
// boat's image in the sea is not its own pixels.
class ReflectionsOffS {
public:
    explicit ReflectionsOffS(KrtPlayerEffectC* effect)
    {
        std::vector<TsgObject*> mirrors;
        auto* scene = dynamic_cast<KrtSceneImporterC*>(krt_scene_file(effect)->get_importable());
        if (scene && scene->get_root()->Get())
            scene->get_root()->Get()->CollectByName("Sea Mirror", mirrors);
        for (TsgObject* object : mirrors) {
            if (auto* mirror = TsgObject::CastTo<TsgPlanarReflection>(object)) {
                m_aKept.emplace_back(mirror, mirror->GetReflectance());
                mirror->SetReflectance(0.0f);
            }
        }
    }
    ~ReflectionsOffS()
    {
        for (const auto& [mirror, reflectance] : m_aKept)
            mirror->SetReflectance(reflectance);
    }
    ReflectionsOffS(const ReflectionsOffS&) = delete;
    ReflectionsOffS& operator=(const ReflectionsOffS&) = delete;

private:
    std::vector<std::pair<TsgPlanarReflection*, float>> m_aKept;
};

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
        const ReflectionsOffS no_images(effect);
        std::vector<CanvasS> canvases;
        for (const auto& s : sails) {
            SCOPED_TRACE(testing::Message() << m.place.layer << " at " << m.at << " s, the " << s.sail);
            Frame with;
            const Mask mask = patch_mask(m_oPlayer, effect, mesh, s.patch, seconds(m.at), with);
            canvases.push_back(canvas_of(with, mask));
            const CanvasS& canvas = canvases.back();
            EXPECT_GE(canvas.pixels, s.at_least);
            if (canvas.pixels < s.at_least)
                continue;
            EXPECT_LE(canvas.blue, 0.85 * canvas.red) << canvas.red << ", " << canvas.green << ", " << canvas.blue;
            EXPECT_LE(canvas.green, 0.85 * canvas.red) << canvas.red << ", " << canvas.green << ", " << canvas.blue;
        }
        // One canvas in one light: no sail is left in the shade beside a
        // lit one (a sail lit on its far side only shows at a third of the
        // jib's brightness).
        const auto brightness = [](const CanvasS& c) { return c.red + c.green + c.blue; };
        const double jib = brightness(canvases[1]);
        for (std::size_t i = 0; i < canvases.size(); ++i) {
            EXPECT_GE(brightness(canvases[i]), 0.6 * jib)
                << m.place.layer << " at " << m.at << " s, the " << sails[i].sail << " at " << canvases[i].red << ", "
                << canvases[i].green << ", " << canvases[i].blue << " beside the jib's " << canvases[1].red << ", "
                << canvases[1].green << ", " << canvases[1].blue;
        }
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The box of the mask's pixels and, per row, how wide its pixels spread.
struct ShapeS {
    int pixels = 0;
    int low = SHOW_HEIGHT, high = -1;  // rows, bottom first
    std::vector<int> left, right;      // per row from `low`, -1 where empty
};

ShapeS shape_of(const Mask& mask)
{
    ShapeS shape;
    for (int y = 0; y < SHOW_HEIGHT; ++y) {
        for (int x = 0; x < SHOW_WIDTH; ++x) {
            if (mask[static_cast<std::size_t>(y) * SHOW_WIDTH + x]) {
                ++shape.pixels;
                shape.low = std::min(shape.low, y);
                shape.high = std::max(shape.high, y);
            }
        }
    }
    for (int y = shape.low; y <= shape.high; ++y) {
        int left = -1, right = -1;
        for (int x = 0; x < SHOW_WIDTH; ++x) {
            if (mask[static_cast<std::size_t>(y) * SHOW_WIDTH + x]) {
                left = left < 0 ? x : left;
                right = x;
            }
        }
        shape.left.push_back(left);
        shape.right.push_back(right);
    }
    return shape;
}

// Whether some pixel of `a` lies within `reach` pixels of one of `b`.
bool touching(const Mask& a, const Mask& b, int reach)
{
    for (int y = 0; y < SHOW_HEIGHT; ++y) {
        for (int x = 0; x < SHOW_WIDTH; ++x) {
            if (!a[static_cast<std::size_t>(y) * SHOW_WIDTH + x])
                continue;
            for (int dy = -reach; dy <= reach; ++dy) {
                for (int dx = -reach; dx <= reach; ++dx) {
                    const int u = x + dx, v = y + dy;
                    if (u >= 0 && v >= 0 && u < SHOW_WIDTH && v < SHOW_HEIGHT &&
                        b[static_cast<std::size_t>(v) * SHOW_WIDTH + u])
                        return true;
                }
            }
        }
    }
    return false;
}

// What carries the canvas stands by its own pixels wherever the boat is in
// the shot: a mast, tall and thin, from the hull up past the mainsail's
// head; a staff joining the ensign to the boat; and a hull whose foot sags to
// its keel, where a box's foot runs straight.
TEST_F(ShowSailsTest, TheRigStandsOnAShapedHull)
{
    ASSERT_TRUE(m_oPlayer.open());
    const struct {
        const KrtShowPlaceS& place;
        double at;  // seconds into the shot
        bool shape_shows;
    } moments[] = {
        {KRT_HARBOUR, 2.0, false},  // wide, side on
        {KRT_HARBOUR, 5.0, false},  // from the pier, bow on
        {KRT_HARBOUR, 14.5, true},  // from the tower, from above
        {KRT_MIRROR, 1.0, true},    // hauled out on the pier
        {KRT_MIRROR, 6.0, true},
    };
    for (const auto& m : moments) {
        SCOPED_TRACE(testing::Message() << m.place.layer << " at " << m.at << " s");
        KrtPlayerEffectC* effect = m_oPlayer.krt_effect(m.place.layer);
        ASSERT_NE(effect, nullptr);
        TsgBezierMesh* sails = sails_of(effect);
        ASSERT_NE(sails, nullptr);
        const int local = seconds(m.at);
        const ReflectionsOffS no_images(effect);
        const Mask mast = subject_mask(m_oPlayer, effect, "Mast", local);
        const Mask staff = subject_mask(m_oPlayer, effect, "Ensign Staff", local);
        const Mask hull = subject_mask(m_oPlayer, effect, "Hull", local);
        Frame with;
        const Mask mainsail = patch_mask(m_oPlayer, effect, sails, 0, local, with);
        const Mask ensign = patch_mask(m_oPlayer, effect, sails, 3, local, with);
        const ShapeS m_shape = shape_of(mast), s_shape = shape_of(staff), h_shape = shape_of(hull),
                     sail_shape = shape_of(mainsail);
        ASSERT_GE(m_shape.pixels, 60) << "the mast";
        ASSERT_GE(s_shape.pixels, 8) << "the ensign's staff";
        ASSERT_GE(h_shape.pixels, 1000) << "the hull";
        ASSERT_GE(sail_shape.pixels, 500) << "the mainsail";
        const int mast_rows = m_shape.high - m_shape.low + 1;
        EXPECT_GE(mast_rows * mast_rows, 8 * m_shape.pixels) << "the mast's " << m_shape.pixels << " pixels over "
                                                             << mast_rows << " rows";
        EXPECT_GE(m_shape.high, sail_shape.high) << "the mast's head over the mainsail's";
        EXPECT_TRUE(touching(mast, hull, 2)) << "the mast's foot on the hull";
        EXPECT_TRUE(touching(mast, mainsail, 2)) << "the mainsail's luff on the mast";
        // Its foot stands on the deck, or behind the spray hood from ahead.
        const Mask canvas = subject_mask(m_oPlayer, effect, "Sail", local);
        Mask boat = hull;
        for (std::size_t i = 0; i < boat.size(); ++i)
            boat[i] = boat[i] || (canvas[i] && !ensign[i]);
        EXPECT_TRUE(touching(staff, boat, 2)) << "the staff's foot on the boat";
        EXPECT_TRUE(touching(staff, ensign, 2)) << "the ensign on its staff";
        // Column by column the hull's lowest and highest rows: a box's foot
        // runs straight from end to end, a hull's keel or waterline sags
        // below the line between its ends by a fifth of its height. Seen
        // side on with the water cutting it, a hull's outline reads as a
        // box's.
        if (!m.shape_shows)
            continue;
        std::vector<int> low(SHOW_WIDTH, SHOW_HEIGHT), high(SHOW_WIDTH, -1);
        for (int y = 0; y < SHOW_HEIGHT; ++y) {
            for (int x = 0; x < SHOW_WIDTH; ++x) {
                if (hull[static_cast<std::size_t>(y) * SHOW_WIDTH + x]) {
                    low[static_cast<std::size_t>(x)] = std::min(low[static_cast<std::size_t>(x)], y);
                    high[static_cast<std::size_t>(x)] = std::max(high[static_cast<std::size_t>(x)], y);
                }
            }
        }
        std::vector<int> foot, height;
        for (int x = 0; x < SHOW_WIDTH; ++x) {
            if (high[static_cast<std::size_t>(x)] >= 0) {
                foot.push_back(low[static_cast<std::size_t>(x)]);
                height.push_back(high[static_cast<std::size_t>(x)] - low[static_cast<std::size_t>(x)] + 1);
            }
        }
        ASSERT_GT(foot.size(), 20u);
        // Between the columns a tenth in from either end.
        const std::size_t a = foot.size() / 10, b = foot.size() - 1 - foot.size() / 10;
        double sag = 0.0;
        for (std::size_t i = a; i <= b; ++i) {
            const double chord = foot[a] + (foot[b] - foot[a]) * static_cast<double>(i - a) / static_cast<double>(b - a);
            sag = std::max(sag, chord - foot[i]);
        }
        const int amidships = height[foot.size() / 2];
        EXPECT_GE(sag, 0.2 * amidships) << "the hull's foot sags " << sag << " rows, amidships " << amidships << " tall";
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
