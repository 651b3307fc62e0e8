#pragma once
// The show's player with the built document loaded, and the checks the
// show's tests make on its frames.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "content/content_files.h"
#include "content/krt_show.h"
#include "content/show.h"
#include "engine/core/tsg_object.h"
#include "engine/scene/tsg_node.h"
#include "engine/scene/tsg_spatial.h"
#include "player/document/layer.h"
#include "player/sdk/file_handle.h"
#include "player/sdk/file_parameter.h"
#include "plugins/krt/krt_player_effect.h"
#include "plugins/krt/krt_player_groups.h"
#include "plugins/krt/krt_scene_importer.h"
#include "tests/content/content_output.h"
#include "tests/content/show_player.h"
#include "tests/device/opengl/device_test_support.h"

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

// Of the pixels `mask` flags, how many there are and how many differ
// between the two frames by more than `levels` over the three channels.
struct MaskChangeS {
    int shown = 0;
    int changed = 0;
};
inline MaskChangeS changed_in_mask(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b,
                                   const std::vector<bool>& mask, int levels)
{
    MaskChangeS counts;
    for (int y = 0; y < SHOW_HEIGHT; ++y) {
        for (int x = 0; x < SHOW_WIDTH; ++x) {
            if (!mask[static_cast<std::size_t>(y) * SHOW_WIDTH + x])
                continue;
            ++counts.shown;
            const unsigned char* u = device_test::pixel_at(a, SHOW_WIDTH, x, y);
            const unsigned char* v = device_test::pixel_at(b, SHOW_WIDTH, x, y);
            counts.changed += std::abs(u[0] - v[0]) + std::abs(u[1] - v[1]) + std::abs(u[2] - v[2]) > levels ? 1 : 0;
        }
    }
    return counts;
}

// Where two whole frames differ clearly: one flag per pixel, bottom row
// first.
inline std::vector<bool> frames_differ(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b)
{
    std::vector<bool> mask(static_cast<std::size_t>(SHOW_WIDTH) * SHOW_HEIGHT, false);
    for (int y = 0; y < SHOW_HEIGHT; ++y) {
        for (int x = 0; x < SHOW_WIDTH; ++x) {
            const unsigned char* u = device_test::pixel_at(a, SHOW_WIDTH, x, y);
            const unsigned char* v = device_test::pixel_at(b, SHOW_WIDTH, x, y);
            mask[static_cast<std::size_t>(y) * SHOW_WIDTH + x] =
                std::abs(u[0] - v[0]) + std::abs(u[1] - v[1]) + std::abs(u[2] - v[2]) > 24;
        }
    }
    return mask;
}

// The layer's frame at `local` ticks as it is, and with `subjects` culled.
inline std::pair<std::vector<unsigned char>, std::vector<unsigned char>>
frames_with_and_without(ShowFramePlayerC& player, KrtPlayerEffectC* effect, const std::vector<TsgSpatial*>& subjects,
                        int local)
{
    std::vector<unsigned char> with = player.effect_frame(effect, local);
    for (TsgSpatial* s : subjects)
        s->SetForceCull(true);
    std::vector<unsigned char> without = player.effect_frame(effect, local);
    for (TsgSpatial* s : subjects)
        s->SetForceCull(false);
    return {std::move(with), std::move(without)};
}

// Where the layer's frame at `local` ticks changes with every spatial of
// the scene named `name` culled: one flag per pixel, bottom row first.
inline std::vector<bool> subject_mask(ShowFramePlayerC& player, KrtPlayerEffectC* effect, const char* name, int local)
{
    std::vector<bool> mask;
    auto* scene = dynamic_cast<KrtSceneImporterC*>(krt_scene_file(effect)->get_importable());
    if (!scene || !scene->get_root()->Get()) {
        ADD_FAILURE() << "no scene behind the layer";
        return mask;
    }
    std::vector<TsgObject*> found;
    scene->get_root()->Get()->CollectByName(name, found);
    std::vector<TsgSpatial*> subjects;
    for (TsgObject* object : found) {
        if (auto* spatial = TsgObject::CastTo<TsgSpatial>(object))
            subjects.push_back(spatial);
    }
    if (subjects.empty()) {
        ADD_FAILURE() << name << " is not in the scene";
        return mask;
    }
    const auto [with, without] = frames_with_and_without(player, effect, subjects, local);
    return frames_differ(with, without);
}
