#include "content/night_jetty.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "content/night_lights.h"
#include "content/picture_writer.h"
#include "content/scene_helpers.h"
#include "content/show_builder.h"
#include "engine/core/tsg_smart_data_containers.h"
#include "engine/effects/tsg_effect_tex_displacement.h"
#include "engine/geometry/tsg_tri_mesh.h"
#include "engine/math/tsg_math.h"
#include "engine/render/tsg_material_state.h"
#include "engine/scene/tsg_node.h"
#include "plugins/images/png_importer.h"

namespace {

constexpr const char* JETTY_PICTURE = "jetty_planks.png";
// Cells along the deck, every fourth the gap between two planks; each
// plank one box across the deck.
constexpr int CELLS_ALONG = 72;
constexpr int CELLS_ACROSS = 1;
constexpr int PLANK = 4;
constexpr float WIDTH = 1.4f;

// One texel a cell: its colour the wood's, its alpha the plank's
// thickness, the gaps in the relief's key colour so that they are left
// out and the water shows through.
PaintedPictureS planks()
{
    PaintedPictureS picture{CELLS_ALONG, CELLS_ACROSS, 4, std::vector<std::uint8_t>(CELLS_ALONG * CELLS_ACROSS * 4)};
    for (int y = 0; y < CELLS_ACROSS; ++y) {
        for (int x = 0; x < CELLS_ALONG; ++x) {
            std::uint8_t* p = &picture.pixels[static_cast<std::size_t>(y * CELLS_ALONG + x) * 4];
            if (x % PLANK == PLANK - 1) {
                p[0] = 255, p[1] = 0, p[2] = 255, p[3] = 0;
                continue;
            }
            // Each plank weathered its own way, a little darker where it
            // is worn.
            const auto plank = static_cast<std::uint32_t>(x / PLANK);
            const float tone = 0.75f + 0.25f * show::scatter(plank, 11) - 0.08f * show::scatter(plank * 7 + y, 12);
            const float wood[3] = {0.62f, 0.52f, 0.42f};
            for (int c = 0; c < 3; ++c)
                p[c] = static_cast<std::uint8_t>(std::lround(255.0f * wood[c] * tone));
            p[3] = static_cast<std::uint8_t>(200 + std::lround(55.0f * show::scatter(plank, 13)));
        }
    }
    return picture;
}

}  // namespace

void show::add_jetty_picture(ShowDocumentC& document)
{
    auto* picture = new PngImporterC();
    picture->set_file(JETTY_PICTURE, write_png(planks()));
    document.files.add_importable(picture, 0);
}

TsgNode* show::night_jetty(const TsgVector3f& shore, float length, float deck)
{
    auto* jetty = named(new TsgNode, "Jetty");
    jetty->SetLocalTranslate(shore);
    // The deck: the relief of the planks' picture laid over a grid, which
    // the effect turns up from its mesh's xy plane; the grid runs along the
    // jetty.
    auto* vertices = new TsgSmartVector3fDataContainer(1);
    auto* normals = new TsgSmartVector3fDataContainer(1);
    vertices->GetArray()[0] = {0, 0, 0};
    normals->GetArray()[0] = {0, 0, 1};
    auto* boards = new TsgTriMesh(1, vertices, normals, nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr,
                                  nullptr, nullptr, nullptr, nullptr);
    named(boards, "Jetty Deck");
    boards->SetRenderState(material({1, 1, 1}));
    wear_picture(boards, JETTY_PICTURE);
    boards->SetLocalTranslate({0, deck, -length / 2.0f});
    TsgQuaternionf upright, along;
    upright.FromAxisAngle(-TsgMath::HALF_PI, {1, 0, 0});
    along.FromAxisAngle(TsgMath::HALF_PI, {0, 1, 0});
    boards->SetLocalRotate(along * upright);
    auto* relief = named(new TsgEffectTexDisplacement, "Planks");
    relief->m_fWidth = length;
    relief->m_fHeight = WIDTH;
    relief->m_iCellsX = CELLS_ALONG;
    relief->m_iCellsY = CELLS_ACROSS;
    relief->m_fHeightScale = 0.12f;
    relief->m_kColorScale = {1.0f, 1.0f, 1.0f};
    relief->m_bKeyEnabled = true;
    relief->m_kKeyColor = {1.0f, 0.0f, 1.0f};
    boards->AttachEffect(relief);
    jetty->AttachChild(boards);
    // A beam under either edge of the deck, and posts in pairs along it
    // from under the water to a hand over the planks.
    const TsgColorRGB wet{0.20f, 0.17f, 0.15f};
    for (float side : {-1.0f, 1.0f}) {
        const float x = side * (WIDTH / 2.0f - 0.05f);
        jetty->AttachChild(box("Jetty Beam", {x, deck - 0.08f, -length / 2.0f}, {0.06f, 0.08f, length / 2.0f}, wet));
        for (int post = 0; post < 4; ++post) {
            const float z = -0.6f - static_cast<float>(post) * (length - 1.0f) / 3.0f;
            const float top = deck + 0.25f, foot = -0.8f;
            jetty->AttachChild(box("Jetty Post", {x + side * 0.1f, (top + foot) / 2.0f, z},
                                   {0.09f, (top - foot) / 2.0f, 0.09f}, wet));
        }
    }
    return jetty;
}
