/*
 * Makes the night sky's lights from bare points and small pictures with an alpha channel. Stars
 * pass through a chain: points builds the mesh, glowing_points adds the star picture and additive
 * blending, and night_stars attaches the billboard whose size a track animates. The moon is
 * instead a textured card that covers what lies behind it. The picture the glowing points wear
 * enters the document through add_night_star_picture, under the same name constant.
 */
#include "content/night_lights.h"

#include "content/picture_writer.h"
#include "content/scene_helpers.h"
#include "content/show_builder.h"
#include "content/show_pictures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/animation/tsg_vector2_kiro_controller.h"
#include "engine/core/tsg_smart_data_containers.h"
#include "engine/effects/tsg_effect_billboard.h"
#include "engine/geometry/tsg_tri_mesh.h"
#include "engine/render/tsg_blending_state.h"
#include "engine/render/tsg_material_state.h"
#include "engine/render/tsg_zbuffer_state.h"
#include "engine/scene/tsg_billboard_node.h"
#include "plugins/images/png_importer.h"

using show::named;

namespace {

// A billboard's size x and size y, one pair of floats from its first.
constexpr std::uint32_t BILLBOARD_SIZE = 10240;

// The stars twinkle on every half beat: each soft point of light flares a
// little wide, then a little tall, one track driving both sides of it.
void twinkle_with_the_music(TsgEffectBillboard* twinkle, float scale)
{
    // 65 keys a quarter of a second apart cover 16 seconds. At scale 1 the size alternates between
    // 0.6 by 0.45 and 0.45 by 0.6, and the track ends on the same shape it starts with.
    std::vector<show::KiroKeyS> keys;
    for (int half = 0; half <= 64; ++half) {
        const bool wide = half % 2 == 0;
        keys.push_back({0.25f * static_cast<float>(half), {scale * (wide ? 0.6f : 0.45f), scale * (wide ? 0.45f : 0.6f)}});
    }
    show::kiro_track<TsgVector2KiroController>(twinkle, "Twinkle Size", BILLBOARD_SIZE, TsgKiroValueShape::Vector2,
                                               keys);
}

// A soft point of light: white, its opacity falling off from a bright
// core, with four faint rays along the picture's axes.
PaintedPictureS star_glow()
{
    constexpr int SIDE = 32;
    PaintedPictureS picture{SIDE, SIDE, 4, std::vector<std::uint8_t>(SIDE * SIDE * 4, 255)};
    for (int y = 0; y < SIDE; ++y) {
        for (int x = 0; x < SIDE; ++x) {
            // Texel centres mapped to -1 to 1. With an even side none falls on 0, so each ray is
            // brightest in the two rows or columns beside the axis, 1/32 away from it.
            const double u = (x + 0.5) / SIDE * 2.0 - 1.0, v = (y + 0.5) / SIDE * 2.0 - 1.0;
            const double r2 = u * u + v * v;
            const double core = std::exp(-r2 * 18.0);
            const double halo = 0.35 * std::exp(-r2 * 5.0);
            const double rays = 0.35 * (std::exp(-v * v * 400.0) + std::exp(-u * u * 400.0)) * std::max(0.0, 1.0 - r2);
            // Full strength up to three quarters of the radius, then down to zero at the rim, so
            // the corners are transparent and the card's square outline does not show.
            const double edge = std::clamp((1.0 - std::sqrt(r2)) * 4.0, 0.0, 1.0);
            // Near the centre the three parts add up to more than 1; the cap keeps the alpha
            // within a byte.
            const double a = std::min(1.0, core + halo + rays) * edge;
            picture.pixels[(y * SIDE + x) * 4 + 3] = static_cast<std::uint8_t>(std::lround(a * 255.0));
        }
    }
    return picture;
}

}  // namespace

// The mesh has only vertices and normals, with no triangles of its own. What appears comes from
// the effect the caller attaches, such as the billboard in night_stars or the metaballs in
// cloud_bank.
TsgTriMesh* show::points(const char* name, const std::vector<TsgVector3f>& at, const TsgColorRGB& colour,
                         const TsgColorRGB& glow)
{
    const auto n = static_cast<int>(at.size());
    auto* vertices = new TsgSmartVector3fDataContainer(n);
    auto* normals = new TsgSmartVector3fDataContainer(n);
    for (int i = 0; i < n; ++i) {
        vertices->GetArray()[static_cast<std::size_t>(i)] = at[static_cast<std::size_t>(i)];
        normals->GetArray()[static_cast<std::size_t>(i)] = {0, 0, 1};
    }
    auto* mesh = new TsgTriMesh(n, vertices, normals, nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr,
                                nullptr, nullptr, nullptr, nullptr);
    mesh->SetRenderState(show::material(colour, glow));
    return named(mesh, name);
}

TsgMaterialState* show::material_glow(const TsgColorRGB& glow) { return show::material({0, 0, 0}, glow); }

// Light is added to what is already drawn, weighted by the picture's alpha, so overlapping glows
// brighten each other whatever their order. Depth is tested but not written: nearer solid things
// hide a glow, yet one glow never cuts a hole in another.
void show::glowing(TsgSpatial* spatial)
{
    auto* add = new TsgBlendingState;
    add->SetEnabled(true);
    add->SetSrcFactor(TsgBlendingState::SRC_ALPHA);
    add->SetDstFactor(TsgBlendingState::ONE);
    add->SetSrcAlphaFactor(TsgBlendingState::SRC_ALPHA);
    add->SetDstAlphaFactor(TsgBlendingState::ONE);
    spatial->SetRenderState(add);
    TsgZBufferState* depth = show::depth_tested();
    depth->SetWrite(false);
    spatial->SetRenderState(depth);
}

TsgTriMesh* show::glowing_points(const char* name, const std::vector<TsgVector3f>& at, const TsgColorRGB& glow)
{
    TsgTriMesh* mesh = points(name, at, {0, 0, 0}, glow);
    show::wear_picture(mesh, NIGHT_STAR_PICTURE);
    glowing(mesh);
    return mesh;
}

float show::scatter(std::uint32_t i, std::uint32_t salt)
{
    // The added 1 matters when both inputs are 0: a zero would pass through every shift and
    // multiplication below unchanged.
    std::uint32_t h = i * 747796405u + salt * 2891336453u + 1u;
    h ^= h >> 16;
    h *= 2246822519u;
    h ^= h >> 13;
    h *= 3266489917u;
    h ^= h >> 16;
    // Only 24 bits are kept because a float holds them exactly; the result therefore stays below 1
    // and is never rounded up to it.
    return static_cast<float>(h >> 8) / static_cast<float>(1u << 24);
}

void show::add_night_star_picture(ShowDocumentC& document)
{
    auto* star = new PngImporterC();
    star->set_file(NIGHT_STAR_PICTURE, write_png(star_glow()));
    document.files.add_importable(star, 0);
}

TsgTriMesh* show::night_stars(const char* name, const std::vector<TsgVector3f>& at, float size)
{
    TsgTriMesh* stars = glowing_points(name, at, {1, 1, 0.85f});
    auto* twinkle = named(new TsgEffectBillboard, "Twinkle");
    twinkle->m_fSizeX = twinkle->m_fSizeY = size;
    // The track's sizes are written for a star of 0.5, so they are scaled to match: a size of 1
    // gives scale 2 and keys of 1.2 by 0.9.
    twinkle_with_the_music(twinkle, size / 0.5f);
    stars->AttachEffect(twinkle);
    return stars;
}

TsgNode* show::moon_card(const char* name, float radius, std::initializer_list<std::pair<float, TsgVector3f>> rising)
{
    auto* card = named(new TsgBillboardNode, name);
    // Starts the card at its first key, so `rising` must hold at least one.
    card->SetLocalTranslate(rising.begin()->second);
    show::follow_track(card, "Rising", rising);
    // The picture's disc fills its middle 57 of 64 texels.
    const float half = radius * 64.0f / 57.0f;
    // The card is larger than the moon to allow for the picture's clear margin: a radius of 5.7
    // needs a half side of 6.4, of which the disc fills 57/64, or 5.7 again.
    TsgTriMesh* face = show::picture_box("Moon Disc", {0, 0, 0}, {half, half, 0.01f}, {0, 0, 0}, MOON_PICTURE);
    face->SetRenderState(material_glow({1.0f, 0.97f, 0.88f}));
    // Over the stars behind it, writing no depth: the glows drawn after it
    // still add where it lets them through.
    auto* over = new TsgBlendingState;
    over->SetEnabled(true);
    // Ordinary alpha blending, unlike the additive kind in glowing: the opaque disc replaces the
    // stars behind it instead of letting them shine through, provided they are drawn first.
    over->SetSrcFactor(TsgBlendingState::SRC_ALPHA);
    over->SetDstFactor(TsgBlendingState::ONE_MINUS_SRC_ALPHA);
    face->SetRenderState(over);
    TsgZBufferState* depth = show::depth_tested();
    depth->SetWrite(false);
    face->SetRenderState(depth);
    card->AttachChild(face);
    return card;
}
