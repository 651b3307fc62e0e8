// The headland of the show: its rock's level follows the camera's distance,
// and the layer draws it in its box.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "content/content_files.h"
#include "content/lod_show.h"
#include "content/show.h"
#include "device/opengl/opengl_driver.h"
#include "device/opengl/opengl_driver_desc.h"
#include "engine/core/tsg_camera.h"
#include "engine/geometry/tsg_clod_mesh.h"
#include "engine/scene/tsg_dlod_node.h"
#include "engine/scene/tsg_node.h"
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
#include "plugins/krt/krt_scene_params.h"
#include "tests/content/content_output.h"
#include "tests/device/opengl/device_test_support.h"
#include "tests/engine/render/fake_renderer.h"

namespace {

TEST(HeadlandScene, RockLevelFollowsTheCameraDistance)
{
    TsgSmartPointer<TsgNode> spRoot = show::headland();
    TsgDlodNode* pLevels = nullptr;
    for (std::int32_t i = 0; i < spRoot->GetQuantity() && pLevels == nullptr; ++i) {
        pLevels = TsgObject::CastTo<TsgDlodNode>(spRoot->GetChild(i).Get());
    }
    ASSERT_NE(pLevels, nullptr);
    spRoot->UpdateWorldTransform(0.0f);

    TsgSmartPointer<TsgCamera> spCamera = new TsgCamera;
    FakeRenderer renderer;
    renderer.m_pCamera = spCamera.Get();
    const struct {
        float m_fDistance;
        std::int32_t m_iLevel;
    } cases[] = {{10.8f, 0}, {HEADLAND_NEAR + 1.0f, 1}, {39.0f, 2}};
    std::int32_t iPrevious = 1 << 30;
    for (const auto& c : cases) {
        spCamera->SetLocation({0, 0, c.m_fDistance});
        TsgSpatial::DrawIfVisible(&renderer, pLevels);
        EXPECT_EQ(pLevels->GetActiveChild(), c.m_iLevel) << c.m_fDistance;
        auto* pRock = TsgObject::CastTo<TsgClodMesh>(pLevels->GetChild(c.m_iLevel).Get());
        ASSERT_NE(pRock, nullptr);
        EXPECT_EQ(pRock->GetCurrentRecord(), pRock->GetTargetRecord()) << "walked to its stored level";
        EXPECT_LT(pRock->GetTriangleQuantity(), iPrevious) << "coarser further off";
        iPrevious = pRock->GetTriangleQuantity();
    }
}

// The player with the launcher's device, the picture and KRT classes, drawing
// single frames of the show's document into its window.
class HeadlandPlayerC : public DemoPlayerC {
public:
    HeadlandPlayerC()
    {
        init(nullptr, 0);
        register_class(&m_oDevice);
        register_class(ext_image_class_desc());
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
        if (m_pDriver)
            device_test::pump_for(m_pDriver->get_hwnd(), 100);
        return m_pDriver != nullptr;
    }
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
    KrtPlayerEffectC* effect_of(const char* layer_name)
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

private:
    OpenGLDriverDescC m_oDevice;
    OpenGLDriverC* m_pDriver = nullptr;
};

TEST(HeadlandShow, RockShowsInItsBoxNearAndFar)
{
    const std::vector<uint8_t> bytes = read_content_file(CONTENT_DEMO_FILE);
    ASSERT_FALSE(bytes.empty()) << content_path(CONTENT_DEMO_FILE);
    HeadlandPlayerC player;
    ASSERT_EQ(player.load_document_memory(bytes.data(), static_cast<int>(bytes.size())), 0);
    ASSERT_TRUE(player.open());
    KrtPlayerEffectC* effect = player.effect_of(KRT_HEADLAND.layer);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->scene_params()->get_entry_count(), 1) << "the camera's track";
    auto* link = static_cast<FileParameterC*>(effect->attributes_group()->get_param(KrtAttributesParamGroupC::SCENE));
    FileHandleC* file = nullptr;
    int local = 0;
    link->get_value(0, file, local);
    ASSERT_NE(file, nullptr);

    const KrtShowPlaceS& p = KRT_HEADLAND;
    int previous = -1;
    for (double at : {1.0, 20.0}) {
        const int time = p.start + seconds(at);
        const std::vector<unsigned char> with = player.frame(time);
        effect->link_main_file(0, nullptr);
        const std::vector<unsigned char> without = player.frame(time);
        effect->link_main_file(0, file);
        int changed = 0;
        const int x0 = static_cast<int>(p.x - p.width / 2);
        const int y0 = static_cast<int>(p.y - p.height / 2);
        for (int y = y0; y < y0 + p.height; y += 2) {
            for (int x = x0; x < x0 + p.width; x += 2) {
                const unsigned char* a = device_test::pixel_at(with, SHOW_WIDTH, x, y);
                const unsigned char* b = device_test::pixel_at(without, SHOW_WIDTH, x, y);
                changed += std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 30 ? 1 : 0;
            }
        }
        EXPECT_GT(changed, 40) << "the rock at " << at << " s";
        if (previous >= 0) {
            EXPECT_LT(changed, previous) << "smaller as the camera pulls away";
        }
        previous = changed;
    }
}

}  // namespace
