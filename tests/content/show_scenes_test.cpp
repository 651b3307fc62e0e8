#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "content/content_files.h"
#include "content/show.h"
#include "content/show_builder.h"
#include "device/opengl/opengl_driver.h"
#include "device/opengl/opengl_driver_desc.h"
#include "player/document/layer.h"
#include "player/runtime/demo_player.h"
#include "player/runtime/device_registry.h"
#include "player/runtime/nested_scene.h"
#include "player/runtime/scene_effect.h"
#include "player/runtime/scene_importer.h"
#include "player/sdk/file_handle.h"
#include "player/sdk/file_parameter.h"
#include "player/sdk/tick_clock.h"
#include "plugins/krt/krt_player_effect.h"
#include "plugins/krt/krt_scene_desc.h"
#include "tests/content/content_output.h"
#include "tests/device/opengl/device_test_support.h"
#include "plugins/extimage/ext_image_effect.h"
#include "plugins/images/jpg_importer.h"
#include "plugins/images/png_importer.h"

namespace {

// The player as the launcher sets it up, with its own Scene classes and the
// OpenGL driver, drawing single frames of the show into a window.
class ShowFramePlayerC : public DemoPlayerC {
public:
    ShowFramePlayerC()
    {
        init(nullptr, 0);
        register_class(&m_oDevice);
        register_class(&m_oPictureEffect);
        register_class(jpg_importer_class_desc());
        register_class(png_importer_class_desc());
        register_class(krt_importer_class_desc());
        register_class(krt_player_class_desc());
    }

    bool open()
    {
        m_pTimeContext = new TickClockC(m_pScene->get_tempo(), m_pScene->get_beats(), m_pScene->get_accuracy());
        if (!open_devices())
            return false;
        init_effects(EffectI::INIT_PLAYBACK);
        m_pDriver = static_cast<OpenGLDriverC*>(m_pDeviceRegistry->get_by_super_class(SUPER_CLASS_GRAPHICS_DRIVER));
        return m_pDriver != nullptr;
    }

    // One frame as the player's loop draws it, read back before the swap.
    std::vector<unsigned char> frame(int time)
    {
        m_pDriver->activate();
        m_pDriver->begin_frame();
        m_pDriver->clear(15, m_pScene->get_clear_color(), 1.0f, 0);
        m_pDriver->begin_draw();
        draw_scene_layers(m_pScene, time, m_pDeviceRegistry, m_pTimeContext);
        m_pDriver->end_draw();
        m_pDriver->end_frame();
        std::vector<unsigned char> pixels = device_test::read_back(SHOW_WIDTH, SHOW_HEIGHT);
        m_pDriver->flush();
        return pixels;
    }

    OpenGLDriverC* m_pDriver = nullptr;

private:
    OpenGLDriverDescC m_oDevice;
    ExtImageDescC m_oPictureEffect;
};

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

class ShowScenesTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_aBytes = read_content_file(CONTENT_DEMO_FILE);
        ASSERT_FALSE(m_aBytes.empty()) << content_path(CONTENT_DEMO_FILE);
        ASSERT_EQ(m_oPlayer.load_document_memory(m_aBytes.data(), static_cast<int>(m_aBytes.size())), 0);
    }

    std::vector<uint8_t> m_aBytes;
    ShowFramePlayerC m_oPlayer;
};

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
        // Every Scene effect of a nested scene links a nested scene of the document.
        SceneC* scene = importer->get_scene();
        for (int l = 0; l < scene->get_layer_count(); ++l) {
            LayerC* layer = scene->get_layer(l);
            for (int e = 0; e < layer->get_effect_count(); ++e) {
                auto* effect = dynamic_cast<SceneEffectC*>(layer->get_effect(e));
                ASSERT_NE(effect, nullptr) << scene->get_name();
                EXPECT_NE(linked_scene(effect->scene()->get_file(0)), nullptr) << scene->get_name();
            }
        }
    }
    EXPECT_EQ(scenes, 10);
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
    device_test::pump_for(m_oPlayer.m_pDriver->get_hwnd(), 100);

    // The start: the sea along the bottom, the sky above it with the
    // afterglow over the horizon, and the sun high on the right.
    const std::vector<unsigned char> start = m_oPlayer.frame(0);
    expect_probes(start, {
                             {300, 90, {0.05f, 0.20f, 0.30f, 1}, "sea"},
                             {100, 250, {0.95f, 0.50f, 0.25f, 1}, "haze"},
                             {100, 450, {0.42f, 0.22f, 0.45f, 1}, "sky"},
                         });
    // The sun high on the right, brightened by its glow.
    const unsigned char* sun = device_test::pixel_at(start, SHOW_WIDTH, 560, 540);
    EXPECT_EQ(sun[0], 255);
    EXPECT_GT(sun[1], 0.78f * 255 + 20) << "the glow adds to the sun's own colour";
    // Near the end the night covers everything.
    const std::vector<unsigned char> end = m_oPlayer.frame(seconds(59.5));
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
    device_test::pump_for(m_oPlayer.m_pDriver->get_hwnd(), 100);

    // At 2 s the title card's keys hold scale 2.4 and a frame of 5: the
    // 256 x 64 card spans (92.8, 283.2)-(707.2, 436.8), its frame 12 more.
    const std::vector<unsigned char> title = m_oPlayer.frame(seconds(2));
    expect_probes(title, {{86, 360, {0.85f, 0.45f, 0.25f, 1}, "the title's frame"}});
    const unsigned char* plate = device_test::pixel_at(title, SHOW_WIDTH, 400, 300);
    EXPECT_LT(plate[0] + plate[1] + plate[2], 150) << "the dark plate over the sky";
    bool text = false;
    for (int x = 100; x < 700 && !text; ++x)
        text = brighter_than(device_test::pixel_at(title, SHOW_WIDTH, x, 360), 180);
    EXPECT_TRUE(text) << "the title's letters across the card's middle";

    // The glow rides on the sun, adding light.
    const std::vector<unsigned char> setting = m_oPlayer.frame(seconds(20));
    const unsigned char* glow = device_test::pixel_at(setting, SHOW_WIDTH, 520, 420);
    EXPECT_EQ(glow[0], 255);
    EXPECT_GT(glow[1], 0.78f * 255 + 20);

    // At the end the moon stands over the night, near the end of its path.
    const std::vector<unsigned char> night = m_oPlayer.frame(seconds(59.5));
    EXPECT_TRUE(brighter_than(device_test::pixel_at(night, SHOW_WIDTH, 214, 518), 120)) << "the moon";
    expect_probes(night, {{214, 420, {0.02f, 0.02f, 0.06f, 1}, "night below the moon"}});
}

}  // namespace
