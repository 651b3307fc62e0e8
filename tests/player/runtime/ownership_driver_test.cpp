// Random sequences of edits, snapshots, copies, restores, undo and redo over
// the scene effect (see tests/player/sdk/ownership_driver.h).
#include <gtest/gtest.h>

#include "player/runtime/scene_effect.h"
#include "player/sdk/active_range.h"
#include "tests/player/sdk/ownership_driver.h"

namespace {

using ownership_driver::Kind;
using ownership_driver::Rng;

TEST(SceneEffectOwnershipDriver, RandomSequencesFreeEachPartOnceAndReadWhatTheyMust)
{
    const Kind kind{"scene effect",
                    [](Rng& rng) -> DocObjectI* {
                        auto* effect = new SceneEffectC();
                        // Position is flagged animated and filled through set_param, and the range
                        // gets a key, so each generated effect already holds parameter and range
                        // data before the random steps begin.
                        effect->position()->add_flags(ParameterI::FLAG_ANIMATED);
                        ownership_driver::set_param(effect->position(), nullptr, rng);
                        effect->get_active_range()->add_key(ownership_driver::any_time(rng));
                        return effect;
                    },
                    {ownership_driver::rename_effect()},
                    {ownership_driver::set_effect_part()},
                    {}};
    // run answers with a text that is empty when all sequences passed, so a mismatch prints that
    // text as the failure message.
    EXPECT_EQ(ownership_driver::run(kind, 1, 400, 40), "");
}

}  // namespace
