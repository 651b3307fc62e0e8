#pragma once
// The player with the launcher's device, the picture and KRT classes,
// drawing single frames of a document into its window as the player's loop
// does. The content tests and the show's frame benchmark play through it.
#include <string>
#include <vector>

#include "content/show.h"
#include "device/opengl/opengl_driver.h"
#include "device/opengl/opengl_driver_desc.h"
#include "player/document/layer.h"
#include "player/runtime/demo_player.h"
#include "player/runtime/nested_scene.h"
#include "player/sdk/tick_clock.h"
#include "plugins/extimage/ext_image_effect.h"
#include "plugins/images/jpg_importer.h"
#include "plugins/images/png_importer.h"
#include "plugins/krt/krt_player_effect.h"
#include "plugins/krt/krt_scene_desc.h"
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

    // The player's preparation before its clock starts; false when a quit
    // message was taken meanwhile.
    bool prepare()
    {
        MSG message{};
        return prepare_frames(m_pDriver, &message);
    }

    // One frame as the player's loop draws it, read back before the swap.
    std::vector<unsigned char> frame(int time)
    {
        return drawn([&] { draw_scene_layers(m_pScene, time, m_pDeviceRegistry, m_pTimeContext); }, true);
    }

    // One frame as the player's loop draws and shows it.
    void play(int time)
    {
        drawn([&] { draw_scene_layers(m_pScene, time, m_pDeviceRegistry, m_pTimeContext); }, false);
    }

    // The effect alone, `local` ticks after its start, over the clear colour.
    std::vector<unsigned char> effect_frame(EffectI* effect, int local)
    {
        return drawn([&] { effect->do_frame(local, m_pDeviceRegistry, m_pTimeContext); }, true);
    }

    // The first effect of the class in the named layer, or null.
    template <class Effect>
    Effect* effect_in(const char* layer_name)
    {
        for (int l = 0; l < m_pScene->get_layer_count(); ++l) {
            LayerC* layer = m_pScene->get_layer(l);
            if (std::string(layer->get_name()) != layer_name)
                continue;
            for (int e = 0; e < layer->get_effect_count(); ++e) {
                if (auto* effect = dynamic_cast<Effect*>(layer->get_effect(e)))
                    return effect;
            }
        }
        return nullptr;
    }

    // The KRT Player effect of the named layer, or null.
    KrtPlayerEffectC* krt_effect(const char* layer_name) { return effect_in<KrtPlayerEffectC>(layer_name); }

    OpenGLDriverC* m_pDriver = nullptr;

private:
    template <class DrawT>
    std::vector<unsigned char> drawn(DrawT draw, bool read)
    {
        m_pDriver->activate();
        m_pDriver->begin_frame();
        m_pDriver->clear(15, m_pScene->get_clear_color(), 1.0f, 0);
        m_pDriver->begin_draw();
        draw();
        m_pDriver->end_draw();
        m_pDriver->end_frame();
        std::vector<unsigned char> pixels;
        if (read)
            pixels = device_test::read_back(SHOW_WIDTH, SHOW_HEIGHT);
        m_pDriver->flush();
        return pixels;
    }

    OpenGLDriverDescC m_oDevice;
};
