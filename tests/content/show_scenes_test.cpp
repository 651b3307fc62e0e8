#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "content/show.h"
#include "content/show_builder.h"
#include "player/document/layer.h"
#include "player/sdk/device_registry.h"
#include "player/runtime/nested_scene.h"
#include "player/runtime/scene_effect.h"
#include "player/runtime/scene_importer.h"
#include "player/sdk/file_handle.h"
#include "tests/content/show_frame_player.h"
#include "tests/device/opengl/device_test_support.h"
#include "plugins/extimage/ext_image_effect.h"

namespace {

struct ProbeS {
    int x, y;
    ColorC colour;
    const char* what;
};

void expect_probes(const std::vector<unsigned char>& pixels, std::initializer_list<ProbeS> probes)
{
    for (const ProbeS& p : probes) {
        const unsigned char* pixel = device_test::pixel_at(pixels, SHOW_WIDTH, p.x, p.y);
        const int wanted[3] = {static_cast<int>(p.colour.r * 255.0f + 0.5f), static_cast<int>(p.colour.g * 255.0f + 0.5f),
                               static_cast<int>(p.colour.b * 255.0f + 0.5f)};
        EXPECT_TRUE(std::abs(pixel[0] - wanted[0]) <= 2 && std::abs(pixel[1] - wanted[1]) <= 2 &&
                    std::abs(pixel[2] - wanted[2]) <= 2)
            << p.what << " at " << p.x << "," << p.y << ": " << int(pixel[0]) << "," << int(pixel[1]) << ","
            << int(pixel[2]);
    }
}

class ShowScenesTest : public ShowDocumentTest {};

// The lens over the frame taken off: the vignette's picture unlinked, its
// layer multiplies the frame by white, so colours show as their scenes
// paint them.
void take_off_vignette(ShowFramePlayerC& player)
{
    if (auto* vignette = player.effect_in<ExtImageEffectC>("Vignette"))
        vignette->link_main_file(0, nullptr);
}

TEST_F(ShowScenesTest, TheShowsNestedScenesLoadThroughThePlayersOwnClasses)
{
    FileListC* files = m_oPlayer.get_file_list();
    ASSERT_GT(files->get_file_count(), 0);
    int scenes = 0;
    for (int i = 0; i < files->get_file_count(); ++i) {
        auto* importer = dynamic_cast<SceneImporterC*>(files->get_file(i)->get_importable());
        if (!importer)
            continue;
        ++scenes;
        // Every Scene effect of a nested scene links a nested scene of the
        // document; the sky's gradients are pictures.
        SceneC* scene = importer->get_scene();
        for (int l = 0; l < scene->get_layer_count(); ++l) {
            LayerC* layer = scene->get_layer(l);
            for (int e = 0; e < layer->get_effect_count(); ++e) {
                if (dynamic_cast<ExtImageEffectC*>(layer->get_effect(e)))
                    continue;
                auto* effect = dynamic_cast<SceneEffectC*>(layer->get_effect(e));
                ASSERT_NE(effect, nullptr) << scene->get_name();
                EXPECT_NE(linked_scene(effect->scene()->get_file(0)), nullptr) << scene->get_name();
            }
        }
    }
    EXPECT_EQ(scenes, 5);
    SceneC* main = m_oPlayer.get_scene();
    for (int l = 0; l < main->get_layer_count(); ++l) {
        LayerC* layer = main->get_layer(l);
        for (int e = 0; e < layer->get_effect_count(); ++e) {
            // The pictures' layers are checked by the pictures' own test.
            if (dynamic_cast<ExtImageEffectC*>(layer->get_effect(e)))
                continue;
            auto* effect = dynamic_cast<SceneEffectC*>(layer->get_effect(e));
            // The 3D layers link scenes of another importer.
            if (!effect && layer->get_effect(e)->get_class_id() == ClassIdC(0x6660000A, 0x10))
                continue;
            ASSERT_NE(effect, nullptr) << layer->get_name();
            EXPECT_NE(linked_scene(effect->scene()->get_file(0)), nullptr) << layer->get_name();
        }
    }
}

TEST_F(ShowScenesTest, FramesShowTheNestedScenesInTheirPlaces)
{
    ASSERT_TRUE(m_oPlayer.open());
    take_off_vignette(m_oPlayer);

    // The start: the sea along the bottom, the sky above it with the
    // afterglow over the horizon, and the sun high on the right.
    const std::vector<unsigned char> start = m_oPlayer.frame(0);
    expect_probes(start, {
                             {300, 90, {0.05f, 0.20f, 0.30f, 1}, "sea"},
                             {100, 450, {0.42f, 0.22f, 0.45f, 1}, "sky"},
                         });
    // The afterglow warms the sky from the horizon up: orange at its foot,
    // less so higher up, and gone well above it.
    const int warmth[] = {182, 220, 260, 330};
    std::vector<int> warm;
    for (int y : warmth) {
        const unsigned char* p = device_test::pixel_at(start, SHOW_WIDTH, 700, y);
        warm.push_back(p[0] - p[2]);
    }
    EXPECT_GT(warm[0], 150) << "orange on the horizon";
    EXPECT_GT(warm[0], warm[1]);
    EXPECT_GT(warm[1], warm[2]);
    EXPECT_EQ(warm[3], 107 - 115) << "the plain sky";
    // The sun high on the right, brightened by its glow.
    const unsigned char* sun = device_test::pixel_at(start, SHOW_WIDTH, 560, 540);
    EXPECT_EQ(sun[0], 255);
    EXPECT_GT(sun[1], 0.78f * 255 + 20) << "the glow adds to the sun's own colour";
    // Near the end the night covers everything.
    const std::vector<unsigned char> end = m_oPlayer.frame(SHOW_LENGTH - beats(1));
    expect_probes(end, {
                           {5, 5, {0.02f, 0.02f, 0.06f, 1}, "night"},
                           {400, 300, {0.02f, 0.02f, 0.06f, 1}, "night"},
                           {795, 595, {0.02f, 0.02f, 0.06f, 1}, "night"},
                       });
}

}  // namespace

namespace {

bool brighter_than(const unsigned char* pixel, int floor)
{
    return pixel[0] > floor && pixel[1] > floor && pixel[2] > floor;
}

TEST_F(ShowScenesTest, FramesShowThePicturesInTheirPlaces)
{
    ASSERT_TRUE(m_oPlayer.open());
    take_off_vignette(m_oPlayer);

    // At 2 s the title card's keys hold scale 2.4 and its frame is 3 wide: the
    // 256 x 64 card spans (92.8, 283.2)-(707.2, 436.8), its frame 7.2 more.
    const std::vector<unsigned char> title = m_oPlayer.frame(seconds(2));
    expect_probes(title, {{86, 360, {0.85f, 0.45f, 0.25f, 1}, "the title's frame"}});
    const unsigned char* plate = device_test::pixel_at(title, SHOW_WIDTH, 400, 300);
    EXPECT_LT(plate[0] + plate[1] + plate[2], 150) << "the dark plate over the sky";
    bool text = false;
    for (int x = 100; x < 700 && !text; ++x)
        text = brighter_than(device_test::pixel_at(title, SHOW_WIDTH, x, 360), 180);
    EXPECT_TRUE(text) << "the title's letters across the card's middle";

    // The glow rides on the sun, adding light, over the card while the
    // title shows (the harbour after it has a sun of its own).
    const std::vector<unsigned char> setting = m_oPlayer.frame(seconds(4));
    const unsigned char* glow = device_test::pixel_at(setting, SHOW_WIDTH, 560, 470);
    EXPECT_EQ(glow[0], 255);
    EXPECT_GT(glow[1], 0.78f * 255 + 20);

    // Over the buoys the moon stands in their sky, high over the port hand.
    const std::vector<unsigned char> night = m_oPlayer.frame(seconds(68));
    EXPECT_TRUE(brighter_than(device_test::pixel_at(night, SHOW_WIDTH, 180, 500), 120)) << "the moon";
}

}  // namespace
