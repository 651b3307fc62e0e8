// A KRT scene of the multi-pass nodes: the lighthouse mirrored in the sea
// through a planar reflection, the boat casting its shadow on the pier
// through a planar shadow of the evening sun, ripples on the water near the
// camera through a bump map and the sun's glint on them through a gloss map.
#include "content/krt_mirror_show.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "content/picture_writer.h"
#include "engine/multipass/tsg_bump_map.h"
#include "engine/multipass/tsg_gloss_map.h"
#include "engine/render/tsg_image.h"
#include "engine/render/tsg_texture.h"
#include "player/sdk/file_parameter.h"
#include "plugins/images/png_importer.h"
#include "plugins/krt/krt_player_effect.h"
#include "plugins/krt/krt_scene_params.h"

#include "engine/core/tsg_directional_light.h"
#include "engine/core/tsg_smart_data_containers.h"
#include "engine/geometry/tsg_tri_mesh.h"
#include "engine/multipass/tsg_planar_reflection.h"
#include "engine/multipass/tsg_planar_shadow.h"
#include "engine/render/opengl/tsg_effect_model.h"
#include "engine/render/tsg_light_state.h"
#include "engine/render/tsg_material_state.h"
#include "engine/scene/tsg_camera_node.h"
#include "engine/scene/tsg_node.h"

namespace {

// A flat rectangle at height y facing up, lit through a material; with
// `tiles` it carries texture coordinates (u along x, v along -z, repeating
// that many times) on unit 0, unit 1 and the bump set.
TsgTriMesh* surface(const char* name, float y, float x0, float x1, float z_near, float z_far, const TsgColorRGB& c,
                    float tiles = 0)
{
    auto* vertices = new TsgSmartVector3fDataContainer(4);
    auto* normals = new TsgSmartVector3fDataContainer(4);
    const TsgVector3f corners[4] = {{x0, y, z_near}, {x1, y, z_near}, {x1, y, z_far}, {x0, y, z_far}};
    const float u[4] = {0, 1, 1, 0};
    const float v[4] = {0, 0, 1, 1};
    TsgSmartVector2fDataContainer* coords = tiles > 0 ? new TsgSmartVector2fDataContainer(4) : nullptr;
    for (int i = 0; i < 4; ++i) {
        vertices->GetArray()[i] = corners[i];
        normals->GetArray()[i] = TsgVector3f(0, 1, 0);
        if (coords)
            coords->GetArray()[i] = TsgVector2f(u[i] * tiles, v[i] * tiles);
    }
    auto* indices = new TsgSmartIntDataContainer(6);
    const std::int32_t order[6] = {0, 1, 2, 0, 2, 3};
    for (int i = 0; i < 6; ++i)
        indices->GetArray()[i] = order[i];
    auto* mesh = new TsgTriMesh(4, vertices, normals, nullptr, coords, 2, indices, coords, nullptr, nullptr, coords,
                                nullptr, nullptr, nullptr);
    mesh->SetName(name);
    mesh->AttachEffect(new TsgEffectModel);
    mesh->SetRenderState(show::material(c));
    return mesh;
}

// A repeating texture of a picture the document will hold, wrapped on both
// axes; its image is bound to the picture once the scene is linked.
TsgTexture* picture_texture(const char* name, std::vector<TsgImage*>& images)
{
    auto* texture = new TsgTexture;
    texture->SetName(name);
    texture->m_iUvMode = TsgTexture::WRAP_S_WRAP_T;
    texture->m_iFilter = TsgTexture::FILTER_LINEAR;
    auto* image = new TsgImage(name);
    texture->SetImage(image);
    images.push_back(image);
    return texture;
}

// Ripples: the normals of a low swell of four waves running different
// ways at different lengths, each repeating across the tile so that the
// tiles join, encoded (n + 1) / 2. Low and mixed, they catch the light in
// small patches rather than in bands.
PaintedPictureS ripple_normals()
{
    PaintedPictureS picture{64, 64, 3, std::vector<std::uint8_t>(64 * 64 * 3)};
    const double k = 2.0 * 3.14159265358979 / 64.0;
    // Waves across the tile: cycles along x and y, and height.
    const double waves[4][3] = {{1, 2, 0.07}, {3, -1, 0.05}, {-2, 3, 0.04}, {5, 4, 0.03}};
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            double dx = 0.0;
            double dy = 0.0;
            for (const auto& w : waves) {
                const double slope = w[2] * std::cos(k * (w[0] * x + w[1] * y) + w[0]);
                dx += slope * w[0];
                dy += slope * w[1];
            }
            const double length = std::sqrt(dx * dx + dy * dy + 1.0);
            const double n[3] = {-dx / length, -dy / length, 1.0 / length};
            for (int c = 0; c < 3; ++c)
                picture.pixels[(y * 64 + x) * 3 + c] = static_cast<std::uint8_t>(std::lround((n[c] + 1.0) * 127.5));
        }
    }
    return picture;
}

// The rippled water's own colours: the sea's blue, lighter where the
// swells turn the dusk sky towards the camera, repeating across the tile.
PaintedPictureS ripple_water()
{
    PaintedPictureS picture{64, 64, 3, std::vector<std::uint8_t>(64 * 64 * 3)};
    const double k = 2.0 * 3.14159265358979 / 64.0;
    const double base[3] = {90, 120, 205};
    const double sky[3] = {30, 34, 45};
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const double swell = 0.5 + 0.25 * std::sin(k * (x + 2 * y)) + 0.25 * std::sin(k * (3 * y - x) + 2.0);
            for (int c = 0; c < 3; ++c)
                picture.pixels[(y * 64 + x) * 3 + c] = static_cast<std::uint8_t>(std::lround(base[c] + sky[c] * swell));
        }
    }
    return picture;
}

// The glint: white, its opacity the sparkle of the sun on wave crests,
// soft-edged flecks where two crossing swells both crest.
PaintedPictureS glint_bands()
{
    PaintedPictureS picture{64, 64, 4, std::vector<std::uint8_t>(64 * 64 * 4, 255)};
    const double k = 2.0 * 3.14159265358979 / 64.0;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const double crest = (0.5 + 0.5 * std::sin(k * (3 * x + y))) * (0.5 + 0.5 * std::sin(k * (-x + 4 * y) + 1.0));
            const double fleck = std::clamp((crest - 0.45) / 0.4, 0.0, 1.0);
            picture.pixels[(y * 64 + x) * 4 + 3] = static_cast<std::uint8_t>(std::lround(fleck * 255.0));
        }
    }
    return picture;
}

// The water's own blue, and the dusk sky it mirrors glowing in it: lit only
// by the low orange sun it stays a dark teal that reads as nothing.
const TsgColorRGB SEA_BLUE{0.20f, 0.32f, 0.52f};
const TsgColorRGB SKY_IN_SEA{0.09f, 0.13f, 0.30f};
constexpr const char* RIPPLE_WATER = "ripple_water.png";

TsgNode* mirror_sea(std::vector<TsgImage*>& ripple_images, std::vector<TsgImage*>& glint_images)
{
    auto* root = new TsgNode;
    root->SetName("Mirror Sea");
    // Only the glint's material reflects the sun's specular colour.
    auto* sun = show::sunlight("Low Sun", {-0.5f, -0.6f, -0.6f}, {1.0f, 0.72f, 0.45f}, {0.25f, 0.18f, 0.22f},
                               {1.0f, 0.8f, 0.55f});
    root->SetRenderState(show::lights({sun}));

    // The tower stands on the water line; the sea mirrors it at 45 %.
    auto* tower = new TsgNode;
    tower->SetName("Mirrored Lighthouse");
    tower->SetLocalTranslate({2.5f, 0, -6});
    tower->AttachChild(show::box("Tower", {0, 2, 0}, {0.6f, 2.0f, 0.6f}, {0.92f, 0.90f, 0.86f}));
    tower->AttachChild(show::box("Band", {0, 2.6f, 0}, {0.65f, 0.3f, 0.65f}, {0.80f, 0.15f, 0.12f}));
    tower->AttachChild(
        show::box("Lamp", {0, 4.3f, 0}, {0.45f, 0.3f, 0.45f}, {1.0f, 0.9f, 0.5f}, {0.9f, 0.8f, 0.3f}));
    TsgTriMesh* sea = surface("Calm Sea", 0.0f, -20, 20, 8, -30, SEA_BLUE);
    sea->SetRenderState(show::material(SEA_BLUE, SKY_IN_SEA));
    auto* reflection = new TsgPlanarReflection(tower, sea, 0.45f);
    reflection->SetName("Sea Mirror");
    reflection->AttachChild(tower);
    reflection->AttachChild(sea);
    root->AttachChild(reflection);

    // The boat hangs over the pier's end; the sun lays its shadow there.
    auto* boat = new TsgNode;
    boat->SetName("Moored Boat");
    boat->SetLocalTranslate({-2.5f, 0.9f, -2});
    boat->AttachChild(show::box("Hull", {0, 0, 0}, {1.0f, 0.25f, 0.4f}, {0.55f, 0.25f, 0.15f}));
    boat->AttachChild(show::box("Sail", {0, 0.9f, 0}, {0.05f, 0.7f, 0.35f}, {0.95f, 0.92f, 0.85f}));
    TsgTriMesh* pier = surface("Pier Deck", 0.3f, -6, 1, 0, -4, {0.45f, 0.32f, 0.22f});
    auto* shadow = new TsgPlanarShadow(boat, pier, sun);
    shadow->SetName("Boat Shadow");
    shadow->AttachChild(boat);
    shadow->AttachChild(pier);
    root->AttachChild(shadow);

    // Rippled water near the camera, lit per pixel by the sun; the second
    // pass lays the sea's own colours over the light.
    TsgTriMesh* ripples = surface("Ripples", 0.02f, -5, 1, 3, 0.2f, SEA_BLUE, 4);
    show::wear_picture(ripples, RIPPLE_WATER, true);
    auto* bump = new TsgBumpMap(ripples, picture_texture("ripples.png", ripple_images), sun, false);
    bump->SetName("Ripple Light");
    bump->AttachChild(ripples);
    root->AttachChild(bump);

    // The sun's glint on the water right of the tower's reflection, where
    // the bands are.
    // Of the calm sea's colours, so that only the glint tells it apart.
    TsgTriMesh* strip = surface("Glint Water", 0.02f, 4, 10, -2, -10, SEA_BLUE, 3);
    TsgMaterialState* glossy = show::material(SEA_BLUE, SKY_IN_SEA);
    glossy->SetSpecular({1.0f, 0.85f, 0.6f});
    glossy->SetShininess(0.1f);
    glossy->SetAlpha(1.0f);
    strip->SetRenderState(glossy);
    TsgTexture* glint = picture_texture("glint_bands.png", glint_images);
    glint->m_iApplyMode = TsgTexture::MODULATE;
    auto* gloss = new TsgGlossMap(strip, glint, 1);
    gloss->SetName("Glint");
    gloss->AttachChild(strip);
    root->AttachChild(gloss);

    // Drifting slowly in along the pier and sinking towards the water over
    // the shot, the tower and its reflection kept whole in the frame.
    const TsgVector3f from(-1.2f, 3.2f, 9.5f);
    const TsgVector3f to(0.4f, 2.8f, 8.0f);
    TsgCameraNode* eye = show::camera("Mirror View", from, 0.0f, 0.2f, 55.0f);
    show::follow_track(eye, "Mirror Drift", {{0.0f, from}, {8.0f, to}});
    root->AttachChild(eye);
    return root;
}

}  // namespace

void build_krt_mirror_show(ShowDocumentC& document, SceneC& main)
{
    using namespace show;
    // The pictures join the document first: the scene's images look them up
    // when it is added.
    auto* ripples_importer = new PngImporterC();
    ripples_importer->set_file("ripples.png", write_png(ripple_normals()));
    FileHandleC* ripples = document.files.add_importable(ripples_importer, 0);
    auto* glint_importer = new PngImporterC();
    glint_importer->set_file("glint_bands.png", write_png(glint_bands()));
    FileHandleC* glint = document.files.add_importable(glint_importer, 0);
    auto* water_importer = new PngImporterC();
    water_importer->set_file(RIPPLE_WATER, write_png(ripple_water()));
    document.files.add_importable(water_importer, 0);
    std::vector<TsgImage*> ripple_images;
    std::vector<TsgImage*> glint_images;
    FileHandleC* file = add_krt_scene(document, "mirror.krt", mirror_sea(ripple_images, glint_images));
    KrtPlayerEffectC* effect = add_krt_place(main, KRT_MIRROR, "Mirror", file);

    // The link exposed every image's "Image" parameter; each names its picture.
    const std::pair<std::vector<TsgImage*>*, FileHandleC*> bindings[] = {{&ripple_images, ripples},
                                                                           {&glint_images, glint}};
    for (const auto& [images, picture] : bindings) {
        for (TsgImage* image : *images) {
            if (auto* param = static_cast<FileParameterC*>(effect->scene_params()->find_exposed_track(image->GetId(), 0)))
                param->set_value(0, picture);
        }
    }
}
