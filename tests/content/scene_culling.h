#pragma once
// Frames of a 3D layer with some of its scene's objects culled, and the
// depth check the show's 3D scenes share.
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "tests/content/show_frame_player.h"

// The layer's frame alone at `local` ticks with every spatial named in
// `names` culled; an empty `names` culls nothing.
inline std::vector<unsigned char> culled_frame(ShowFramePlayerC& player, KrtPlayerEffectC* effect,
                                               std::initializer_list<const char*> names, int local)
{
    auto* scene = dynamic_cast<KrtSceneImporterC*>(krt_scene_file(effect)->get_importable());
    if (!scene || !scene->get_root()->Get()) {
        ADD_FAILURE() << "no scene behind the layer";
        return {};
    }
    std::vector<TsgSpatial*> culled;
    for (const char* name : names) {
        std::vector<TsgObject*> found;
        scene->get_root()->Get()->CollectByName(name, found);
        const std::size_t before = culled.size();
        for (TsgObject* object : found) {
            if (auto* spatial = TsgObject::CastTo<TsgSpatial>(object))
                culled.push_back(spatial);
        }
        if (culled.size() == before)
            ADD_FAILURE() << name << " is not in the scene";
    }
    for (TsgSpatial* s : culled)
        s->SetForceCull(true);
    std::vector<unsigned char> frame = player.effect_frame(effect, local);
    for (TsgSpatial* s : culled)
        s->SetForceCull(false);
    return frame;
}

// Where `first` and `last` (drawn in that order) would both draw, how many
// pixels show each: the nearer one shows wherever it stands in front, so
// with depth each shows somewhere; drawn in order the last covers them all.
struct NearerShownS {
    int shared = 0;
    int first = 0;
    int last = 0;
};
inline NearerShownS nearer_shown(ShowFramePlayerC& player, KrtPlayerEffectC* effect, const char* first,
                                 const char* last, int local)
{
    const std::vector<unsigned char> both = culled_frame(player, effect, {}, local);
    const std::vector<unsigned char> only_first = culled_frame(player, effect, {last}, local);
    const std::vector<unsigned char> only_last = culled_frame(player, effect, {first}, local);
    const std::vector<unsigned char> none = culled_frame(player, effect, {first, last}, local);
    NearerShownS shown;
    if (both.empty() || only_first.empty() || only_last.empty() || none.empty())
        return shown;
    const std::vector<bool> first_drawn = frames_differ(only_first, none);
    const std::vector<bool> last_drawn = frames_differ(only_last, none);
    const std::vector<bool> not_first = frames_differ(both, only_first);
    const std::vector<bool> not_last = frames_differ(both, only_last);
    for (std::size_t i = 0; i < first_drawn.size(); ++i) {
        if (!first_drawn[i] || !last_drawn[i])
            continue;
        ++shown.shared;
        shown.first += not_first[i] ? 0 : 1;
        shown.last += not_last[i] ? 0 : 1;
    }
    return shown;
}
