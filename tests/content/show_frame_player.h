#pragma once
// The player with the launcher's device, the picture and KRT classes,
// drawing single frames of a document into its window, and the checks the
// show's tests make on those frames.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "content/content_files.h"
#include "content/krt_show.h"
#include "content/show.h"
#include "device/opengl/opengl_driver.h"
#include "device/opengl/opengl_driver_desc.h"
#include "player/document/layer.h"
#include "player/runtime/demo_player.h"
#include "player/runtime/nested_scene.h"
#include "player/sdk/file_handle.h"
#include "player/sdk/file_parameter.h"
#include "player/sdk/tick_clock.h"
#include "plugins/extimage/ext_image_effect.h"
#include "plugins/images/jpg_importer.h"
#include "plugins/images/png_importer.h"
#include "plugins/krt/krt_player_effect.h"
#include "plugins/krt/krt_player_groups.h"
#include "plugins/krt/krt_scene_desc.h"
#include "tests/content/content_output.h"
#include "tests/device/opengl/device_test_support.h"

class ShowFramePlayerC : public DemoPlayerC {
public:
    ShowFramePlayerC()
    {
        init(nullptr, 0);
        register_class(&m_oDevice);
        register_class(ext_image_class_desc());
        register_class(jpg_importer_class_desc());
        register_class(png_importer_class_desc());
        register_class(krt_importer_class_desc());
        register_class(krt_player_class_desc());
    }

    // Opens the devices and effects, then lets the new window settle.
    bool open()
    {
        m_pTimeContext = new TickClockC(m_pScene->get_tempo(), m_pScene->get_beats(), m_pScene->get_accuracy());
        if (!open_devices())
            return false;
        init_effects(EffectI::INIT_PLAYBACK);
        m_pDriver = static_cast<OpenGLDriverC*>(m_pDeviceRegistry->get_by_super_class(SUPER_CLASS_GRAPHICS_DRIVER));
        if (m_pDriver)
            device_test::pump_for(m_pDriver->get_hwnd(), 100);
        return m_pDriver != nullptr;
    }

    // One frame as the player's loop draws it, read back before the swap.
    std::vector<unsigned char> frame(int time)
    {
        return drawn([&] { draw_scene_layers(m_pScene, time, m_pDeviceRegistry, m_pTimeContext); });
    }

    // The effect alone, `local` ticks after its start, over the clear colour.
    std::vector<unsigned char> effect_frame(EffectI* effect, int local)
    {
        return drawn([&] { effect->do_frame(local, m_pDeviceRegistry, m_pTimeContext); });
    }

    // The KRT Player effect of the named layer, or null.
    KrtPlayerEffectC* krt_effect(const char* layer_name)
    {
        for (int l = 0; l < m_pScene->get_layer_count(); ++l) {
            LayerC* layer = m_pScene->get_layer(l);
            if (std::string(layer->get_name()) != layer_name)
                continue;
            for (int e = 0; e < layer->get_effect_count(); ++e) {
                if (auto* effect = dynamic_cast<KrtPlayerEffectC*>(layer->get_effect(e)))
                    return effect;
            }
        }
        return nullptr;
    }

    OpenGLDriverC* m_pDriver = nullptr;

private:
    template <class DrawT>
    std::vector<unsigned char> drawn(DrawT draw)
    {
        m_pDriver->activate();
        m_pDriver->begin_frame();
        m_pDriver->clear(15, m_pScene->get_clear_color(), 1.0f, 0);
        m_pDriver->begin_draw();
        draw();
        m_pDriver->end_draw();
        m_pDriver->end_frame();
        std::vector<unsigned char> pixels = device_test::read_back(SHOW_WIDTH, SHOW_HEIGHT);
        m_pDriver->flush();
        return pixels;
    }

    OpenGLDriverDescC m_oDevice;
};

// The player with the show's built document loaded.
class ShowDocumentTest : public testing::Test {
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

// The scene file the effect's attributes link, or null.
inline FileHandleC* krt_scene_file(KrtPlayerEffectC* effect)
{
    auto* link = static_cast<FileParameterC*>(effect->attributes_group()->get_param(KrtAttributesParamGroupC::SCENE));
    FileHandleC* file = nullptr;
    int local = 0;
    link->get_value(0, file, local);
    return file;
}

// The frame with the effect's scene unlinked, so its layer draws nothing;
// `file` is linked again afterwards.
inline std::vector<unsigned char> frame_without(ShowFramePlayerC& player, KrtPlayerEffectC* effect, FileHandleC* file,
                                                int time)
{
    effect->link_main_file(0, nullptr);
    std::vector<unsigned char> without = player.frame(time);
    effect->link_main_file(0, file);
    return without;
}

// How many pixels, every `step` across the place's box, differ clearly.
inline int changed_in_box(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b,
                          const KrtShowPlaceS& place, int step)
{
    int changed = 0;
    const int x0 = static_cast<int>(place.x - place.width / 2);
    const int y0 = static_cast<int>(place.y - place.height / 2);
    for (int y = y0; y < y0 + place.height; y += step) {
        for (int x = x0; x < x0 + place.width; x += step) {
            const unsigned char* u = device_test::pixel_at(a, SHOW_WIDTH, x, y);
            const unsigned char* v = device_test::pixel_at(b, SHOW_WIDTH, x, y);
            changed += std::abs(u[0] - v[0]) + std::abs(u[1] - v[1]) + std::abs(u[2] - v[2]) > 30 ? 1 : 0;
        }
    }
    return changed;
}
