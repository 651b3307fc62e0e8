#include "content/night_cloud.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "content/night_lights.h"
#include "content/picture_writer.h"
#include "content/scene_helpers.h"
#include "content/show_builder.h"
#include "engine/animation/tsg_int_kiro_controller.h"
#include "engine/cameras_lights/tsg_directional_light.h"
#include "engine/effects/tsg_effect_billboard.h"
#include "engine/effects/tsg_effect_metaballs.h"
#include "engine/geometry/tsg_tri_mesh.h"
#include "engine/render/tsg_blending_state.h"
#include "engine/render/tsg_light_state.h"
#include "engine/render/tsg_material_state.h"
#include "engine/render/tsg_zbuffer_state.h"
#include "engine/scene/tsg_node.h"
#include "plugins/images/png_importer.h"

namespace {

constexpr const char* MIST_PICTURE = "cloud_mist.png";

// The puffs (centre x, y, z and radius) heaped in the middle, smaller ones
// trailing to either side.
constexpr float BALLS[7][4] = {{-4.0f, -0.5f, 0.2f, 0.85f}, {-2.2f, 0.1f, -0.2f, 1.2f}, {-0.2f, 0.7f, 0.1f, 1.45f},
                               {1.9f, 0.3f, -0.2f, 1.2f},   {3.7f, -0.4f, 0.1f, 0.9f},  {0.8f, -0.5f, 0.3f, 1.0f},
                               {-1.2f, -0.6f, -0.3f, 1.0f}};

// A value of hashed noise at (u, v) on a lattice `cells` a side, smooth
// between its points and wrapping at the picture's sides.
double lattice_noise(double u, double v, int cells, std::uint32_t salt)
{
    const double x = u * cells, y = v * cells;
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const double fx = x - x0, fy = y - y0;
    auto at = [&](int i, int j) {
        const auto wrap = [cells](int k) { return static_cast<std::uint32_t>((k % cells + cells) % cells); };
        return show::scatter(wrap(i) * 131u + wrap(j), salt);
    };
    const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const double top = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
    const double bottom = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
    return top + (bottom - top) * sy;
}

// A puff of mist: white, its opacity thinning from the middle to nothing
// at its rim through ragged wisps.
PaintedPictureS mist()
{
    constexpr int SIDE = 64;
    PaintedPictureS picture{SIDE, SIDE, 4, std::vector<std::uint8_t>(SIDE * SIDE * 4, 255)};
    for (int y = 0; y < SIDE; ++y) {
        for (int x = 0; x < SIDE; ++x) {
            const double u = (x + 0.5) / SIDE, v = (y + 0.5) / SIDE;
            const double r = std::hypot(u * 2.0 - 1.0, v * 2.0 - 1.0);
            const double wisps = 0.5 * lattice_noise(u, v, 4, 21) + 0.3 * lattice_noise(u, v, 8, 22) +
                                 0.2 * lattice_noise(u, v, 16, 23);
            const double a = std::clamp(1.0 - r * (0.9 + 0.5 * wisps), 0.0, 1.0);
            picture.pixels[(y * SIDE + x) * 4 + 3] = static_cast<std::uint8_t>(std::lround(235.0 * a));
        }
    }
    return picture;
}

// The side of a puff towards the moon, up and to the west, by the angle
// about its middle across the view.
bool towards_the_moon(float angle) { return std::cos(angle) < 0.2f || std::sin(angle) > 0.5f; }

// Soft puffs of mist round the billow's puffs, on their side towards the
// moon or away from it, glowing in `colour` over what lies behind them.
TsgTriMesh* mist_fringe(const char* name, bool moon_side, const TsgColorRGB& colour, float size)
{
    std::vector<TsgVector3f> at;
    for (const auto& ball : BALLS) {
        for (int k = 0; k < 10; ++k) {
            const float angle = 0.628319f * static_cast<float>(k) + 0.3f * ball[0];
            if (towards_the_moon(angle) != moon_side)
                continue;
            // On the puff's outline and a little in front of it, so that the
            // mist frays the outline and the billow's face hides the rest.
            const float out = ball[3] * (1.05f + 0.2f * show::scatter(static_cast<std::uint32_t>(at.size()), 24));
            at.push_back({ball[0] + out * std::cos(angle), ball[1] + out * std::sin(angle), ball[2] + ball[3]});
        }
    }
    TsgTriMesh* fringe = show::points(name, at, {0, 0, 0}, colour);
    show::wear_picture(fringe, MIST_PICTURE);
    auto* puff = show::named(new TsgEffectBillboard, "Mist");
    puff->m_fSizeX = puff->m_fSizeY = size;
    fringe->AttachEffect(puff);
    auto* over = new TsgBlendingState;
    over->SetEnabled(true);
    over->SetSrcFactor(TsgBlendingState::SRC_ALPHA);
    over->SetDstFactor(TsgBlendingState::ONE_MINUS_SRC_ALPHA);
    fringe->SetRenderState(over);
    // Over the billow's edge as well as beyond it: nothing stands in front
    // of the bank, and the mist writes no depth, so what is drawn after
    // it is hidden only by the billow.
    auto* depth = new TsgZBufferState;
    depth->SetEnabled(false);
    depth->SetWrite(false);
    fringe->SetRenderState(depth);
    return fringe;
}

}  // namespace

void show::add_cloud_picture(ShowDocumentC& document)
{
    auto* picture = new PngImporterC();
    picture->set_file(MIST_PICTURE, write_png(mist()));
    document.files.add_importable(picture, 0);
}

TsgNode* show::cloud_bank(std::initializer_list<std::pair<float, TsgVector3f>> drift, const TsgVector3f& moon)
{
    auto* bank = named(new TsgNode, "Cloud Bank");
    TsgTriMesh* cloud = points("Cloud", {{0, 0, 0}}, {0.26f, 0.25f, 0.33f}, {0.03f, 0.03f, 0.05f});
    // The moon behind the bank silvers the edges that face it.
    // Its light comes across the view, from the moon's side of the bank
    // and a little from above: the bank's face, turned to the camera,
    // takes little of it.
    const TsgVector3f across = drift.begin()->second - moon;
    cloud->SetRenderState(lights({sunlight("Moon Behind", {across.x, -0.35f * std::abs(across.x), 0.2f * std::abs(across.x)},
                                           {1.1f, 1.15f, 1.4f}, {0, 0, 0})}));
    auto* puffs = named(new TsgEffectMetaballs, "Puffs");
    // The grid holds the whole billow and little more; the mist over its
    // outline hides the steps of cells near half a unit across.
    puffs->m_fSizeX = 11.0f;
    puffs->m_fSizeY = 6.0f;
    puffs->m_fSizeZ = 5.2f;
    puffs->m_iMaximumX = puffs->m_iResolutionX = 24;
    puffs->m_iMaximumY = puffs->m_iResolutionY = 13;
    puffs->m_iMaximumZ = puffs->m_iResolutionZ = 8;
    for (int b = 0; b < 7; ++b) {
        TsgEffectMetaballs::Ball& ball = puffs->GetBall(b);
        ball.m_iEnabled = 1;
        ball.m_fRadius = BALLS[b][3];
        ball.m_afCentre[0] = BALLS[b][0];
        ball.m_afCentre[1] = BALLS[b][1];
        ball.m_afCentre[2] = BALLS[b][2];
    }
    // The last puff joins the bank four seconds in: its switch is an Int track.
    kiro_track<TsgIntKiroController>(puffs, "Last Puff", TsgEffectMetaballs::FIRST_BALL_ID + 7 * 4,
                                     TsgKiroValueShape::Scalar, {{0.0f, {0.0f}}, {4.0f, {1.0f}}});
    cloud->AttachEffect(puffs);
    bank->AttachChild(cloud);
    // The mist after the billow, which hides what of it lies behind.
    bank->AttachChild(mist_fringe("Silver Mist", true, {0.50f, 0.53f, 0.68f}, 2.0f));
    bank->AttachChild(mist_fringe("Shadow Mist", false, {0.17f, 0.16f, 0.24f}, 1.8f));
    follow_track(bank, "Drift", drift);
    return bank;
}
