/*
 * Makes the two halves of a horizon haze: a picture whose alpha fades upwards, and an open
 * cylinder wall that wears such a picture. They meet only in the file name and the row count,
 * which the caller passes to the ring, so the document needs a picture under the name the ring is
 * given. The ring comes back unattached, for the caller to hang in its scene.
 */
#include "content/haze_ring.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "content/picture_effects.h"
#include "content/scene_helpers.h"
#include "engine/core/tsg_smart_data_containers.h"
#include "engine/geometry/tsg_tri_mesh.h"
#include "engine/math/tsg_math.h"
#include "engine/render/opengl/tsg_effect_model.h"
#include "engine/render/tsg_blending_state.h"
#include "engine/render/tsg_cull_state.h"
#include "engine/render/tsg_material_state.h"
#include "engine/render/tsg_zbuffer_state.h"
#include "plugins/images/png_importer.h"

namespace {

constexpr int SEGMENTS = 64;

}  // namespace

void show::add_haze_fade_picture(ShowDocumentC& document)
{
    constexpr int ROWS = HAZE_FADE_ROWS;
    // Painted rows run from the top down. Row 0 gives up = 1 and alpha 0; from row 56 on, up is
    // clamped to 0 and alpha is 255, which makes the last 8 of the 64 rows the whole foot.
    const PaintedPictureS picture = pictures::paint(4, ROWS, 4, [](int, int y, std::uint8_t* p) {
        // 0 at the top of the whole foot, 1 on top.
        const double up = std::max(0.0, 1.0 - y / (ROWS - 1.0) - 0.125) / 0.875;
        // The curve is flat at both ends, so neither the foot's edge nor the top shows as a line.
        const double thin = up * up * (3.0 - 2.0 * up);
        p[0] = p[1] = p[2] = 255;
        p[3] = pictures::byte_of(255.0 * (1.0 - thin));
    });
    pictures::add_picture_file(document, new PngImporterC(), HAZE_FADE_PICTURE, write_png(picture));
}

TsgTriMesh* show::haze_ring(const char* name, const char* picture, int rows, float radius, float foot, float top,
                            TsgMaterialState* tint)
{
    // One column more than segments: the last repeats the first one's place at the full turn, so
    // the index loop needs no wrap-around.
    const int columns = SEGMENTS + 1;
    auto* vertices = new TsgSmartVector3fDataContainer(2 * columns);
    auto* normals = new TsgSmartVector3fDataContainer(2 * columns);
    auto* texels = new TsgSmartVector2fDataContainer(2 * columns);
    auto* indices = new TsgSmartIntDataContainer(6 * SEGMENTS);
    // Half a texel in from the picture's ends: the clamp would blend its
    // border's black into the foot.
    const float half_texel = 0.5f / static_cast<float>(rows);
    for (int k = 0; k < columns; ++k) {
        const float a = 2.0f * TsgMath::PI * static_cast<float>(k) / SEGMENTS;
        const float x = radius * std::cos(a), z = radius * std::sin(a);
        for (int row = 0; row < 2; ++row) {
            const int i = 2 * k + row;
            vertices->GetArray()[i] = TsgVector3f(x, row == 0 ? foot : top, z);
            normals->GetArray()[i] = TsgVector3f(-std::cos(a), 0, -std::sin(a));
            texels->GetArray()[i] = TsgVector2f(0.5f, row == 0 ? half_texel : 1.0f - half_texel);
        }
    }
    for (int k = 0; k < SEGMENTS; ++k) {
        // Even vertices are the foot, odd ones the top: for k = 0 the triangles are 0, 2, 3 and 0,
        // 3, 1.
        const int quad[6] = {2 * k, 2 * k + 2, 2 * k + 3, 2 * k, 2 * k + 3, 2 * k + 1};
        for (int c = 0; c < 6; ++c)
            indices->GetArray()[6 * k + c] = quad[c];
    }
    auto* mesh = new TsgTriMesh(2 * columns, vertices, normals, nullptr, texels, 2 * SEGMENTS, indices, nullptr,
                                nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    mesh->AttachEffect(new TsgEffectModel);
    mesh->SetRenderState(tint);
    show::wear_picture(mesh, picture);
    auto* both_sides = new TsgCullState;
    both_sides->SetEnabled(false);
    mesh->SetRenderState(both_sides);
    auto* over = new TsgBlendingState;
    over->SetEnabled(true);
    over->SetSrcFactor(TsgBlendingState::SRC_ALPHA);
    over->SetDstFactor(TsgBlendingState::ONE_MINUS_SRC_ALPHA);
    mesh->SetRenderState(over);
    mesh->SetRenderState(show::depth_tested());
    return show::named(mesh, name);
}
