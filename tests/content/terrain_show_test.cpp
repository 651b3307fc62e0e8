// The coast of the show: a grid of terrain pages that the KRT Player's
// frame refines for the camera flying along it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "content/content_files.h"
#include "content/show.h"
#include "content/terrain_show.h"
#include "device/opengl/opengl_driver.h"
#include "device/opengl/opengl_driver_desc.h"
#include "engine/geometry/tsg_terrain_page.h"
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

namespace {

std::vector<TsgTerrainPage*> pagesOf(TsgNode* root)
{
    std::vector<TsgTerrainPage*> pages;
    for (std::int32_t i = 0; i < root->GetQuantity(); ++i) {
        if (auto* node = TsgObject::CastTo<TsgNode>(root->GetChild(i).Get())) {
            for (std::int32_t k = 0; k < node->GetQuantity(); ++k) {
                if (auto* page = TsgObject::CastTo<TsgTerrainPage>(node->GetChild(k).Get()))
                    pages.push_back(page);
            }
        }
    }
    return pages;
}

// The pages fit edge to edge into one height field with water and cliffs,
// made the same every time.
TEST(CoastScene, PagesMakeOneSeamlessCoast)
{
    TsgSmartPointer<TsgNode> spRoot = show::coast();
    TsgSmartPointer<TsgNode> spAgain = show::coast();
    const std::vector<TsgTerrainPage*> pages = pagesOf(spRoot.Get());
    const std::vector<TsgTerrainPage*> again = pagesOf(spAgain.Get());
    ASSERT_EQ(pages.size(), static_cast<std::size_t>(COAST_PAGES * COAST_PAGES));
    ASSERT_EQ(again.size(), pages.size());
    const int n = COAST_SIZE;
    int under = 0;
    int cliff = 0;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        ASSERT_EQ(pages[i]->GetSize(), n);
        EXPECT_EQ(pages[i]->GetHeights(), again[i]->GetHeights()) << "deterministic";
        for (int r = 0; r < n; ++r) {
            for (int c = 0; c < n; ++c) {
                const float x = pages[i]->GetOriginX() + pages[i]->GetSpacing() * static_cast<float>(c);
                const float y = pages[i]->GetOriginY() + pages[i]->GetSpacing() * static_cast<float>(r);
                const float h = pages[i]->SampleHeight(x, y);
                under += h < -0.5f ? 1 : 0;
                cliff += h > 6.0f ? 1 : 0;
            }
        }
    }
    EXPECT_GT(under, n * n / 2) << "water along the front";
    EXPECT_GT(cliff, n * n / 2) << "cliffs behind it";
    // Page (column, row) = pages[column + COAST_PAGES * row]: shared edges agree.
    const float width = static_cast<float>(n - 1) * pages[0]->GetSpacing();
    const auto& h = [&](int p, int c, int r) { return pages[static_cast<std::size_t>(p)]->GetHeights()[static_cast<std::size_t>(c + n * r)]; };
    for (int k = 0; k < n; ++k) {
        EXPECT_EQ(h(0, n - 1, k), h(1, 0, k)) << k;
        EXPECT_EQ(h(2, n - 1, k), h(3, 0, k)) << k;
        EXPECT_EQ(h(0, k, n - 1), h(2, k, 0)) << k;
        EXPECT_EQ(h(1, k, n - 1), h(3, k, 0)) << k;
    }
    EXPECT_FLOAT_EQ(pages[1]->GetOriginX(), pages[0]->GetOriginX() + width);
    EXPECT_FLOAT_EQ(pages[2]->GetOriginY(), pages[0]->GetOriginY() + width);
}

// The player with the launcher's device, the picture and KRT classes, drawing
// single frames of the show's document into its window.
class CoastPlayerC : public DemoPlayerC {
public:
    CoastPlayerC()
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

// Real frames of the built document: the coast changes its box, and the
// view changes as the camera flies on.
TEST(CoastShow, TerrainShowsInItsBoxAlongTheFlight)
{
    const std::vector<uint8_t> bytes = read_content_file(CONTENT_DEMO_FILE);
    ASSERT_FALSE(bytes.empty()) << content_path(CONTENT_DEMO_FILE);
    CoastPlayerC player;
    ASSERT_EQ(player.load_document_memory(bytes.data(), static_cast<int>(bytes.size())), 0);
    ASSERT_TRUE(player.open());
    KrtPlayerEffectC* effect = player.effect_of(KRT_COAST.layer);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->scene_params()->get_entry_count(), 1) << "the camera's track";
    auto* link = static_cast<FileParameterC*>(effect->attributes_group()->get_param(KrtAttributesParamGroupC::SCENE));
    FileHandleC* file = nullptr;
    int local = 0;
    link->get_value(0, file, local);
    ASSERT_NE(file, nullptr);

    const KrtShowPlaceS& p = KRT_COAST;
    const int x0 = static_cast<int>(p.x - p.width / 2);
    const int y0 = static_cast<int>(p.y - p.height / 2);
    const auto differing = [&](const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
        int count = 0;
        for (int y = y0; y < y0 + p.height; y += 2) {
            for (int x = x0; x < x0 + p.width; x += 2) {
                const unsigned char* u = device_test::pixel_at(a, SHOW_WIDTH, x, y);
                const unsigned char* v = device_test::pixel_at(b, SHOW_WIDTH, x, y);
                count += std::abs(u[0] - v[0]) + std::abs(u[1] - v[1]) + std::abs(u[2] - v[2]) > 30 ? 1 : 0;
            }
        }
        return count;
    };
    const int samples = static_cast<int>(p.width / 2 * p.height / 2);
    std::vector<std::vector<unsigned char>> shown;
    for (double at : {3.0, 16.0, 29.0}) {
        const int time = p.start + seconds(at);
        shown.push_back(player.frame(time));
        ASSERT_EQ(effect->terrain_pages().size(), static_cast<std::size_t>(COAST_PAGES * COAST_PAGES));
        int triangles = 0;
        for (TsgTerrainPage* page : effect->terrain_pages())
            triangles += page->GetTriangleQuantity();
        EXPECT_GT(triangles, 50) << at << " s";
        effect->link_main_file(0, nullptr);
        const std::vector<unsigned char> without = player.frame(time);
        effect->link_main_file(0, file);
        EXPECT_GT(differing(shown.back(), without), samples / 3) << "the coast at " << at << " s";
        // Outside the box the layer leaves the picture alone.
        const unsigned char* a = device_test::pixel_at(shown.back(), SHOW_WIDTH, x0 - 3, y0 - 3);
        const unsigned char* b = device_test::pixel_at(without, SHOW_WIDTH, x0 - 3, y0 - 3);
        EXPECT_EQ(std::vector<int>(a, a + 3), std::vector<int>(b, b + 3)) << at << " s";
    }
    EXPECT_GT(differing(shown[0], shown[1]), samples / 20) << "the flight moves the view";
    EXPECT_GT(differing(shown[1], shown[2]), samples / 20) << "the flight moves the view";
}

}  // namespace
