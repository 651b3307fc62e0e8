// The KRT Player layers as the real player plays them: a document written
// through the system's saves with a scene of one cube, and the show's own
// 3D scenes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "content/harbour_show.h"
#include "content/krt_effects_show.h"
#include "content/krt_mirror_show.h"
#include "content/krt_show.h"
#include "content/night_sky_show.h"
#include "content/show.h"
#include "device/opengl/opengl_driver.h"
#include "engine/core/tsg_host_context.h"
#include "engine/geometry/tsg_tri_mesh.h"
#include "engine/scene/tsg_camera_node.h"
#include "engine/scene/tsg_node.h"
#include "player/document/layer.h"
#include "player/document/mem_chunk_writer.h"
#include "player/runtime/document_writer.h"
#include "player/runtime/nested_scene.h"
#include "player/sdk/anim_controller.h"
#include "plugins/krt/krt_param_group.h"
#include "plugins/krt/krt_scene_params.h"
#include "player/sdk/file_handle.h"
#include "player/sdk/file_parameter.h"
#include "player/sdk/float_parameter.h"
#include "player/sdk/int_parameter.h"
#include "plugins/images/gl_image_importer.h"
#include "plugins/krt/krt_player_effect.h"
#include "plugins/krt/krt_player_groups.h"
#include "tests/content/krt_cube_scene.h"
#include "tests/content/show_frame_player.h"
#include "tests/device/opengl/device_test_support.h"

namespace {

constexpr int W = SHOW_WIDTH;
constexpr int H = SHOW_HEIGHT;

bool is_red(const unsigned char* p) { return p[0] > 150 && p[1] < 90 && p[2] < 90; }
bool is_green(const unsigned char* p) { return p[1] > 200 && p[0] < 40 && p[2] < 40; }

// The mean x of the red pixels of a row, or -1 when there are none.
int red_centre(const std::vector<unsigned char>& pixels, int y)
{
    long sum = 0;
    int count = 0;
    for (int x = 0; x < W; ++x) {
        if (is_red(device_test::pixel_at(pixels, W, x, y))) {
            sum += x;
            ++count;
        }
    }
    return count ? static_cast<int>(sum / count) : -1;
}

// A document of one scene: the KRT Player layer over the whole screen and,
// drawn after it, a green nested scene in the lower left corner.
std::vector<uint8_t> cube_document(const std::function<void(KrtPlayerEffectC*)>& tune)
{
    ShowDocumentC document;
    document.devices.add_device(new OpenGLDriverC());
    FileHandleC* corner = show::add_scene_file(document, "Corner", 100, 100, seconds(10), {0, 1, 0, 1});
    FileHandleC* cube = show::add_krt_scene(document, "cube.krt", krt_cube_scene());
    show::set_scene(document.scene, "Cube", W, H, seconds(10), {0, 0, 0.2f, 1});
    // Layers are drawn last first: the corner, added first, comes after the cube.
    LayerC* over = show::add_layer(&document.scene, "Corner", 0, seconds(10));
    show::add_scene_effect(over, "Corner", corner, 50, 50, 0, seconds(10));
    LayerC* layer = show::add_layer(&document.scene, "Cube", 0, seconds(10));
    KrtPlayerEffectC* effect = show::add_krt_player(layer, "Cube", cube, W / 2, H / 2, W, H, 0, seconds(10));
    if (tune)
        tune(effect);
    DocumentSourceC source;
    source.m_pScene = &document.scene;
    source.m_pFileList = &document.files;
    source.m_pDevices = &document.devices;
    MemChunkWriterC writer;
    EXPECT_EQ(write_document(&writer, source), 0);
    return writer.bytes();
}

void set_float(KrtPlayerEffectC* effect, int id, float value)
{
    static_cast<FloatParameterC*>(effect->transform_group()->get_param(id))->set_value(0, &value);
}

TEST(KrtPlayerDocument, CubeAppearsWhereTheCameraAndTheSceneTimePutIt)
{
    // Pixel x of scene point x on the middle row, for a camera at cx: the
    // box is the whole window, 60 degrees across its width.
    auto pixel_of = [](float x, float cx) {
        return static_cast<int>(W / 2 + (x - cx) / (6.0f * 0.57735f) * (W / 2));
    };
    const struct {
        const char* what;
        float scale, shift;
        int camera;
        int time;
        float cube_x;
        float camera_x;
    } cases[] = {
        {"start", 1.0f, 0.0f, 0, 0, -2.0f, 0.0f},
        {"two seconds in", 1.0f, 0.0f, 0, seconds(2), 0.0f, 0.0f},
        {"second camera", 1.0f, 0.0f, 1, seconds(2), 0.0f, 2.0f},
        {"twice as fast", 2.0f, 0.0f, 0, seconds(1), 0.0f, 0.0f},
        {"shifted by three seconds", 1.0f, 3.0f, 0, 0, 1.0f, 0.0f},
        {"frozen", 0.0f, 1.0f, 0, seconds(3), -1.0f, 0.0f},
    };
    for (const auto& c : cases) {
        const std::vector<uint8_t> bytes = cube_document([&](KrtPlayerEffectC* effect) {
            set_float(effect, KrtTransformParamGroupC::TIME_SCALE, c.scale);
            set_float(effect, KrtTransformParamGroupC::TIME_SHIFT, c.shift);
            static_cast<IntParameterC*>(effect->attributes_group()->get_param(KrtAttributesParamGroupC::CAMERA))
                ->set_value(0, &c.camera);
        });
        ShowFramePlayerC player;
        ASSERT_EQ(player.load_document_memory(bytes.data(), static_cast<int>(bytes.size())), 0) << c.what;
        ASSERT_TRUE(player.open()) << c.what;
        const std::vector<unsigned char> pixels = player.frame(c.time);
        const unsigned char* mid = device_test::pixel_at(pixels, W, pixel_of(c.cube_x, c.camera_x), H / 2);
        EXPECT_NEAR(red_centre(pixels, H / 2), pixel_of(c.cube_x, c.camera_x), 12)
            << c.what << ": " << int(mid[0]) << "," << int(mid[1]) << "," << int(mid[2]);
        // The layer drawn after the scene is as it would be alone.
        EXPECT_TRUE(is_green(device_test::pixel_at(pixels, W, 50, 50))) << c.what;
        EXPECT_TRUE(is_green(device_test::pixel_at(pixels, W, 5, 95))) << c.what;
        EXPECT_EQ(host_context_top(), nullptr) << c.what;
    }
}

class KrtShowTest : public ShowDocumentTest {};

TEST_F(KrtShowTest, TheShowsScenesCarryTheirTracksAndCameras)
{
    KrtPlayerEffectC* harbour = m_oPlayer.krt_effect(KRT_HARBOUR.layer);
    KrtPlayerEffectC* buoys = m_oPlayer.krt_effect(KRT_BUOYS.layer);
    ASSERT_NE(harbour, nullptr);
    ASSERT_NE(buoys, nullptr);
    // The boat's tracks, the beam's sweep, the sea's picture and the tide
    // rolling it in, the tower's stone on its shaft and band, the lamp's
    // fading glass and light, the three gulls' wingbeats and two gliders'
    // flights, the five buoys' swell, their lamps' flashing, the three axes
    // each of the middle buoy's lean, the fender's drift and its foam's, the water's
    // colour and its tide's roll, the night stars' twinkle and the moon's rising, and the two
    // pictures those wear, and the sun, glow and haze pictures of the
    // harbour's own sky, came with the document.
    EXPECT_EQ(harbour->scene_params()->get_entry_count(), 16);
    EXPECT_EQ(buoys->scene_params()->get_entry_count(), 21);
    auto* camera = dynamic_cast<IntParameterC*>(harbour->attributes_group()->get_param(KrtAttributesParamGroupC::CAMERA));
    ASSERT_NE(camera, nullptr);
    ASSERT_NE(camera->get_controller(), nullptr);
    EXPECT_GE(camera->get_controller()->get_key_count(), 3) << "the cameras cut on the beat";
}

// Moments of the show: while a 3D layer is on, its meshes change much of
// the frame; a beat before its cut and a beat after its end, it leaves the
// frame alone.
TEST_F(KrtShowTest, MeshesShowInTheirBoxesAtThreeMoments)
{
    ASSERT_TRUE(m_oPlayer.open());
    const struct {
        const KrtShowPlaceS& place;
        double at;
    } moments[] = {{KRT_HARBOUR, 2.0}, {KRT_HARBOUR, 14.0}, {KRT_BUOYS, 4.0}, {KRT_NIGHT_SKY, 2.0},
                   {KRT_NIGHT_SKY, 11.0}, {KRT_MIRROR, 3.0}};
    for (const auto& m : moments) {
        KrtPlayerEffectC* effect = m_oPlayer.krt_effect(m.place.layer);
        ASSERT_NE(effect, nullptr);
        const int time = m.place.start + seconds(m.at);
        const std::vector<unsigned char> with = m_oPlayer.frame(time);
        FileHandleC* file = krt_scene_file(effect);
        ASSERT_NE(file, nullptr);
        const std::vector<unsigned char> without = frame_without(m_oPlayer, effect, file, time);
        const int changed = changed_in_box(with, without, m.place, 4);
        const int samples = static_cast<int>(m.place.width / 4 * m.place.height / 4);
        EXPECT_GT(changed, samples / 5) << m.place.layer << " at " << m.at;
        for (int off : {m.place.start - beats(1), m.place.end + beats(1)}) {
            if (off < 0 || off >= SHOW_LENGTH)
                continue;
            EXPECT_EQ(changed_in_box(m_oPlayer.frame(off), frame_without(m_oPlayer, effect, file, off), m.place, 4), 0)
                << m.place.layer << " off at " << off;
        }
    }
}

// The harbour's sea wears one of the show's pictures: with the picture
// unlinked the sea shows its lit material M, with it M × T for texels T of
// the picture, so textured / untextured gives back the picture's colours.
TEST_F(KrtShowTest, TheHarboursSeaWearsTheShowsPicture)
{
    ASSERT_TRUE(m_oPlayer.open());
    KrtPlayerEffectC* harbour = m_oPlayer.krt_effect(KRT_HARBOUR.layer);
    ASSERT_NE(harbour, nullptr);
    KrtSceneParamsC* params = harbour->scene_params();
    auto* image = dynamic_cast<FileParameterC*>(params->get_parameter(params->group_for_name("Sea"), 0));
    ASSERT_NE(image, nullptr) << "the sea's texture exposes its image";
    FileHandleC* file = image->get_file(0);
    ASSERT_NE(file, nullptr) << "the image names a file of the document";
    auto* picture = dynamic_cast<GLImageImporterC*>(file->get_importable());
    ASSERT_NE(picture, nullptr);
    EXPECT_STREQ(picture->get_file_name(), SEA_PICTURE);
    ASSERT_NE(picture->get_data(), nullptr);
    ASSERT_EQ(picture->get_bytes_per_pixel(), 3);
    const auto* texels = static_cast<const unsigned char*>(picture->get_data());
    const int texel_count = picture->get_data_width() * picture->get_data_height();

    // Two seconds in, the wide camera: the sea fills the lower part of the box.
    const int local = seconds(2);
    const std::vector<unsigned char> textured = m_oPlayer.effect_frame(harbour, local);
    image->set_value(0, static_cast<FileHandleC*>(nullptr));
    const std::vector<unsigned char> plain = m_oPlayer.effect_frame(harbour, local);
    image->set_value(0, file);

    // How far a colour ratio lies from the nearest texel of the picture.
    auto distance_to_picture = [&](const float ratio[3]) {
        float best = 1e9f;
        for (int i = 0; i < texel_count; ++i) {
            float d = 0.0f;
            for (int c = 0; c < 3; ++c)
                d = std::max(d, std::fabs(ratio[c] - texels[3 * i + c] / 255.0f));
            best = std::min(best, d);
        }
        return best;
    };
    // The open water in the middle of the frame, clear of the pier and the
    // lighthouse at the sides, and nearer than the haze far out.
    const KrtShowPlaceS sea{"Sea", 400, 150, 480, 220, 0, 0};
    const int x0 = static_cast<int>(sea.x - sea.width / 2);
    const int y0 = static_cast<int>(sea.y - sea.height / 2);
    int measured = 0, on_picture = 0, changed = 0;
    for (int y = y0 + 2; y < y0 + sea.height - 2; y += 6) {
        for (int x = x0 + 2; x < x0 + sea.width - 2; x += 6) {
            const unsigned char* t = device_test::pixel_at(textured, W, x, y);
            const unsigned char* p = device_test::pixel_at(plain, W, x, y);
            const int difference = std::abs(t[0] - p[0]) + std::abs(t[1] - p[1]) + std::abs(t[2] - p[2]);
            if (difference > 12)
                ++changed;
            // Dark material pixels give no useful ratio.
            if (difference <= 12 || std::min({p[0], p[1], p[2]}) < 48)
                continue;
            ++measured;
            const float ratio[3] = {t[0] / float(p[0]), t[1] / float(p[1]), t[2] / float(p[2])};
            if (distance_to_picture(ratio) < 0.08f)
                ++on_picture;
            else
                ADD_FAILURE() << "at " << x << ", " << y << ": " << int(t[0]) << "," << int(t[1]) << "," << int(t[2])
                              << " over " << int(p[0]) << "," << int(p[1]) << "," << int(p[2]);
            if (HasFailure() && measured > on_picture + 5)
                return;
        }
    }
    const int samples = static_cast<int>((sea.width / 6) * (sea.height / 6));
    EXPECT_GT(changed, samples / 4) << "the picture covers the sea";
    EXPECT_GT(measured, samples / 5) << measured << " of " << samples;
    EXPECT_EQ(on_picture, measured);
}

// The night sky's water wears one of the show's pictures through the
// texture transformer: unlinked, the water shows its plain material; linked,
// its picture moves with the transformer's tracks, so two moments of one
// camera differ on the water where the plain frames agree.
TEST_F(KrtShowTest, TheNightWatersPictureMovesWithTheMusic)
{
    ASSERT_TRUE(m_oPlayer.open());
    KrtPlayerEffectC* night = m_oPlayer.krt_effect(KRT_NIGHT_SKY.layer);
    ASSERT_NE(night, nullptr);
    KrtSceneParamsC* params = night->scene_params();
    auto* image = dynamic_cast<FileParameterC*>(params->get_parameter(params->group_for_name(NIGHT_WATER), 0));
    ASSERT_NE(image, nullptr) << "the water's texture exposes its image";
    FileHandleC* file = image->get_file(0);
    ASSERT_NE(file, nullptr) << "the image names a file of the document";
    auto* picture = dynamic_cast<GLImageImporterC*>(file->get_importable());
    ASSERT_NE(picture, nullptr);
    EXPECT_STREQ(picture->get_file_name(), NIGHT_WATER_PICTURE);
    // The transformer's tracks came with the document into the table.
    KrtParamGroupC* ripple = params->find_group(params->group_for_name("Ripple"));
    ASSERT_NE(ripple, nullptr);
    EXPECT_EQ(ripple->get_param_count(), 4) << "drift, sway and the two swells";

    // Both moments within the first camera's 8 beats.
    const int moments[2] = {seconds(1), seconds(3.25)};
    std::vector<unsigned char> textured[2], plain[2];
    for (int i = 0; i < 2; ++i)
        textured[i] = m_oPlayer.effect_frame(night, moments[i]);
    image->set_value(0, static_cast<FileHandleC*>(nullptr));
    for (int i = 0; i < 2; ++i)
        plain[i] = m_oPlayer.effect_frame(night, moments[i]);
    image->set_value(0, file);
    auto difference = [](const unsigned char* a, const unsigned char* b) {
        return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
    };
    const int x0 = static_cast<int>(KRT_NIGHT_SKY.x - KRT_NIGHT_SKY.width / 2);
    const int y0 = static_cast<int>(KRT_NIGHT_SKY.y - KRT_NIGHT_SKY.height / 2);
    int water = 0, still = 0, moved = 0;
    for (int y = y0 + 2; y < y0 + KRT_NIGHT_SKY.height - 2; y += 3) {
        for (int x = x0 + 2; x < x0 + KRT_NIGHT_SKY.width - 2; x += 3) {
            const unsigned char* p0 = device_test::pixel_at(plain[0], W, x, y);
            const unsigned char* p1 = device_test::pixel_at(plain[1], W, x, y);
            const unsigned char* t0 = device_test::pixel_at(textured[0], W, x, y);
            const unsigned char* t1 = device_test::pixel_at(textured[1], W, x, y);
            // The picture shows where it changes the plain water, and only
            // the picture may change between the moments, but for the haze
            // on the water darkening a little with the sky.
            if (difference(t0, p0) <= 12 || difference(p0, p1) > 6)
                continue;
            ++water;
            if (difference(t0, t1) > 12)
                ++moved;
            else
                ++still;
        }
    }
    const int samples = static_cast<int>((KRT_NIGHT_SKY.width / 3) * (KRT_NIGHT_SKY.height / 3));
    EXPECT_GT(water, samples / 10) << "the picture covers the water";
    EXPECT_GT(moved, water / 2) << moved << " of " << water << " water pixels moved";
}

// The buoys' shots vary: over the layer no camera comes back within
// twelve seconds of its last shot.
TEST_F(KrtShowTest, TheBuoysCamerasDoNotComeBackSoon)
{
    KrtPlayerEffectC* buoys = m_oPlayer.krt_effect(KRT_BUOYS.layer);
    ASSERT_NE(buoys, nullptr);
    auto* camera = dynamic_cast<IntParameterC*>(buoys->attributes_group()->get_param(KrtAttributesParamGroupC::CAMERA));
    ASSERT_NE(camera, nullptr);
    std::vector<int> last_shot(8, -seconds(60));
    int shots = 0;
    int showing = -1;
    for (int local = 0; local < KRT_BUOYS.end - KRT_BUOYS.start; local += seconds(0.25)) {
        int index = 0;
        camera->get_value(local, index);
        ASSERT_GE(index, 0);
        ASSERT_LT(index, 8);
        if (index == showing)
            continue;
        ++shots;
        EXPECT_GE(local - last_shot[static_cast<std::size_t>(index)], seconds(12))
            << "camera " << index << " again at " << static_cast<double>(local) / seconds(1) << " s";
        last_shot[static_cast<std::size_t>(index)] = local;
        showing = index;
    }
    EXPECT_GE(shots, 3);
}

}  // namespace
