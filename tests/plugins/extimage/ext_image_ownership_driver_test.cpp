// Random sequences of edits, snapshots, copies, restores, undo and redo over
// the image effect and its groups (see tests/player/sdk/ownership_driver.h).
#include <gtest/gtest.h>

#include "player/sdk/active_range.h"
#include "player/sdk/param_list_group.h"
#include "plugins/extimage/blur_param_group.h"
#include "plugins/extimage/border_param_group.h"
#include "plugins/extimage/ext_image_effect.h"
#include "plugins/extimage/render_state_param_group.h"
#include "tests/player/sdk/ownership_driver.h"

namespace {

using ownership_driver::Kind;
using ownership_driver::Rng;

// The object comes from a lambda that captures nothing, so the group's type is fixed by the
// template argument and only the label varies at run time.
template <typename Group>
Kind group_kind(const std::string& name)
{
    return {name,
            [](Rng& rng) -> DocObjectI* {
                // The factory returns the raw pointer from new and keeps no reference, so freeing
                // the object falls to whoever called it.
                auto* group = new Group();
                ownership_driver::set_param(ownership_driver::any_param(group, rng), nullptr, rng);
                return group;
            },
            {ownership_driver::rename_group()},
            {ownership_driver::set_group_param()},
            {}};
}

Kind image_effect_kind()
{
    return {"image effect",
            [](Rng& rng) -> DocObjectI* {
                auto* effect = new ExtImageEffectC();
                // Borrowed from the effect's transform group; nothing here releases it.
                ParameterI* rotation = effect->transform_group()->get_param(ExtImageEffectC::ROTATION);
                rotation->add_flags(ParameterI::FLAG_ANIMATED);
                ownership_driver::set_param(rotation, nullptr, rng);
                // With the animated rotation, this key makes a sequence start from an effect that
                // already holds animation data.
                effect->get_active_range()->add_key(ownership_driver::any_time(rng));
                return effect;
            },
            {ownership_driver::rename_effect()},
            {ownership_driver::set_effect_part()},
            {}};
}

// One test a kind, so that the kinds' sequences (long in the sanitizer
// build) run side by side.
class ExtImageOwnershipDriver : public ::testing::TestWithParam<int> {};

TEST_P(ExtImageOwnershipDriver, RandomSequencesFreeEachPartOnceAndReadWhatTheyMust)
{
    // The test parameter is an index into this array, so the order here decides which kind each
    // numbered test runs.
    const Kind kinds[] = {
        image_effect_kind(),
        group_kind<BlurParamGroupC>("blur group"),
        group_kind<RenderStateParamGroupC>("render group"),
        group_kind<BorderParamGroupC>("border group"),
    };
    const Kind& kind = kinds[GetParam()];
    SCOPED_TRACE(kind.name);
    // An empty result means success; otherwise the returned text appears in the failure message.
    EXPECT_EQ(ownership_driver::run(kind, 1, 80, 40), "");
}

// Range leaves out its end, giving 0 to 3 for the four entries of kinds. A fifth kind would not
// run until the end is raised, and an end past the array's length would index outside it.
INSTANTIATE_TEST_SUITE_P(Kinds, ExtImageOwnershipDriver, ::testing::Range(0, 4));

}  // namespace
