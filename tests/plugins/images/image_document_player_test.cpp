// A document with one PNG file shown by an Extended Image layer, played by
// the real player on the OpenGL device.
#include <gtest/gtest.h>

#include <cstdlib>

#include "device/opengl/opengl_driver.h"
#include "player/document/file_list.h"
#include "player/document/layer.h"
#include "player/document/mem_chunk_writer.h"
#include "player/document/scene.h"
#include "player/runtime/demo_player.h"
#include "player/sdk/device_registry.h"
#include "player/runtime/document_writer.h"
#include "device/opengl/opengl_driver_desc.h"
#include "player/sdk/active_range.h"
#include "player/sdk/file_handle.h"
#include "player/sdk/param_list_group.h"
#include "player/sdk/vector2_parameter.h"
#include "plugins/extimage/ext_image_effect.h"
#include "plugins/images/png_importer.h"
#include "tests/device/opengl/device_test_support.h"
#include "tests/plugins/images/picture_files.h"

using namespace device_test;

namespace {

constexpr int WIDTH = 200;
constexpr int HEIGHT = 150;
constexpr int TICKS_PER_SECOND = 4096;  // tempo 120, beats 8

// Quadrants of the 64 x 64 picture, as the file holds them (row 0 on top).
constexpr int QUADRANTS[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
int quadrant_sample(int x, int y, int c) { return QUADRANTS[(y < 32 ? 0 : 2) + (x < 32 ? 0 : 1)][c]; }

// The window's pixels after the first frame's Extended Image effect drew.
std::vector<unsigned char>* g_pFirstFrame = nullptr;

// The effect as the document names it, reading the frame back once it drew.
class ProbedExtImageC : public ExtImageEffectC {
public:
    void do_frame(int time, DeviceRegistryC* devices, TickClockC* time_context) override
    {
        ExtImageEffectC::do_frame(time, devices, time_context);
        if (g_pFirstFrame && g_pFirstFrame->empty())
            *g_pFirstFrame = read_back(WIDTH, HEIGHT);
    }
};

class ProbedExtImageDescC : public ExtImageDescC {
public:
    DataObjectI* create() override { return new ProbedExtImageC(); }
};

std::vector<std::uint8_t> save(SceneC* scene, FileListC* files, DeviceRegistryC* devices)
{
    DocumentSourceC source;
    source.m_pScene = scene;
    source.m_pFileList = files;
    source.m_pDevices = devices;
    MemChunkWriterC writer;
    EXPECT_EQ(write_document(&writer, source), 0);
    return writer.bytes();
}

// The document: a 200 x 150 scene, half a second long, with the picture at
// its centre.
std::vector<std::uint8_t> picture_document()
{
    FileListC files;
    DeviceRegistryC devices;
    SceneC scene;
    scene.set_name("Picture");
    scene.set_settings(WIDTH, HEIGHT, TICKS_PER_SECOND / 2, 120, 8, 4);
    scene.set_clear_color(ColorC(0, 0, 0, 1));
    devices.add_device(new OpenGLDriverC());
    auto* importer = new PngImporterC();
    const auto file = picture_files::png_file(64, 64, PNG_COLOR_TYPE_RGB, quadrant_sample);
    EXPECT_TRUE(importer->set_stored_bytes(std::vector<std::uint8_t>(file.begin() + 8, file.end())));
    FileHandleC* handle = files.add_importable(importer, 0);

    LayerC* layer = LayerC::create_layer(&scene);
    layer->set_name("Pictures");
    layer->get_active_range()->add_key(0);
    layer->get_active_range()->add_key(TICKS_PER_SECOND);
    auto* effect = new ExtImageEffectC();
    effect->set_name("Picture");
    effect->get_active_range()->add_key(0);
    effect->get_active_range()->add_key(TICKS_PER_SECOND);
    const Vec2fC centre(WIDTH / 2.0f, HEIGHT / 2.0f);
    dynamic_cast<Vector2ParameterC*>(effect->transform_group()->get_param(ExtImageEffectC::POSITION))
        ->set_value(0, &centre);
    effect->link_main_file(0, handle);
    layer->insert_effect(effect);
    scene.add_layer(layer);
    // Destroyed in reverse: the scene, whose links point into the file list, first.
    return save(&scene, &files, &devices);
}

bool near_colour(const unsigned char* p, const int (&rgb)[3])
{
    return std::abs(p[0] - rgb[0]) <= 3 && std::abs(p[1] - rgb[1]) <= 3 && std::abs(p[2] - rgb[2]) <= 3;
}

TEST(ImageDocumentPlayer, ThePicturesPixelsAreOnScreenAndTheDocumentSavesAgainAsItWasRead)
{
    const std::vector<std::uint8_t> document = picture_document();
    ASSERT_FALSE(document.empty());

    static ProbedExtImageDescC probe;
    std::vector<unsigned char> first_frame;
    g_pFirstFrame = &first_frame;
    {
        DemoPlayerC player;
        player.register_class(opengl_driver_class_desc());
        player.register_class(&probe);
        player.register_class(png_importer_class_desc());
        ASSERT_TRUE(player.init(nullptr, 0));
        player.set_resolution(WIDTH, HEIGHT);
        ASSERT_EQ(player.load_document_memory(document.data(), static_cast<int>(document.size())), 0);
        EXPECT_EQ(save(player.get_scene(), player.get_file_list(), player.get_device_registry()), document);
        ASSERT_EQ(player.run_player(), 0);
    }
    g_pFirstFrame = nullptr;

    ASSERT_EQ(first_frame.size(), size_t(WIDTH) * HEIGHT * 4);
    // The 64 x 64 quad spans (68, 43)-(132, 107); rows count from the bottom,
    // so the file's top rows are the upper half on screen.
    const struct {
        int x, y, quadrant;
    } probes[] = {{84, 91, 0}, {116, 91, 1}, {84, 59, 2}, {116, 59, 3}};
    for (const auto& p : probes) {
        const unsigned char* pixel = pixel_at(first_frame, WIDTH, p.x, p.y);
        EXPECT_TRUE(near_colour(pixel, QUADRANTS[p.quadrant]))
            << p.x << "," << p.y << " is " << int(pixel[0]) << "," << int(pixel[1]) << "," << int(pixel[2]);
    }
    const unsigned char* outside = pixel_at(first_frame, WIDTH, 20, 20);
    EXPECT_TRUE(near_colour(outside, {0, 0, 0})) << "the clear colour around the picture";
}

}  // namespace
