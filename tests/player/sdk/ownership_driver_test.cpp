// Random sequences of edits, snapshots, copies, restores, undo and redo over
// the player's own kinds that restore (see ownership_driver.h).
#include <gtest/gtest.h>

#include "ownership_kinds.h"

namespace {

TEST(OwnershipDriver, RandomSequencesFreeEachPartOnceAndReadWhatTheyMust)
{
    for (const ownership_driver::Kind& kind : ownership_kinds::kinds()) {
        SCOPED_TRACE(kind.name);
        EXPECT_EQ(ownership_driver::run(kind, 1, 300, 40), "");
    }
}

}  // namespace
