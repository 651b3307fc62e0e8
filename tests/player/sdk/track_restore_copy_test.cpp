// Restore and copy are open to plugins: whatever two objects a caller hands
// them, each ends owning what it holds, and releasing the two in either order
// frees every key once. Run under the sanitizer build, a key with two owners
// shows as a double free or a read after free.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "player/sdk/active_range.h"
#include "player/sdk/anim_controller.h"
#include "player/sdk/float_parameter.h"
#include "track_builder.h"

namespace {

// A track, or an animated float parameter holding one: keys at 0 and 100.
// An active range, whose keys have no values: on from 100 times the first
// value to 100 times the second, answering the middle of that span in
// hundreds of ticks.
struct Kind {
    std::string name;
    std::function<DocObjectI*(float at0, float at100)> make;
    std::function<float(DocObjectI*, int time)> value;
};

const Kind kinds[] = {
    {"track",
     [](float at0, float at100) -> DocObjectI* {
         return make_track(AnimControllerC::TYPE_FLOAT, {linear_key(0, at0), linear_key(100, at100)}).release();
     },
     [](DocObjectI* object, int time) {
         float v = 0.0f;
         static_cast<AnimControllerC*>(object)->get_float(v, time);
         return v;
     }},
    {"float parameter",
     [](float at0, float at100) -> DocObjectI* {
         FloatParameterC* p = FloatParameterC::create(nullptr, "f", 0.0f, 1, 1, true, 0.0f, 0.0f, 0.1f);
         p->add_flags(ParameterI::FLAG_ANIMATED);
         p->set_value(0, &at0);
         p->set_value(100, &at100);
         return p;
     },
     [](DocObjectI* object, int time) {
         float v = 0.0f;
         static_cast<FloatParameterC*>(object)->get_value(time, v);
         return v;
     }},
    {"active range",
     [](float on, float off) -> DocObjectI* {
         auto* range = new ActiveRangeC();
         range->add_key(static_cast<int>(100.0f * on));
         range->add_key(static_cast<int>(100.0f * off));
         return range;
     },
     [](DocObjectI* object, int) {
         const auto* range = static_cast<ActiveRangeC*>(object);
         return static_cast<float>(range->get_key_time(0) + range->get_key_time(1)) / 200.0f;
     }},
};

enum class Source { OTHER_LIVE, OWN_CLONE, ITSELF, CLONE_OF_OTHER };

// The target holds keys answering 1.5 at 50, another live object 5.
TEST(TrackRestoreCopy, EachObjectOwnsWhatItHoldsWhateverItIsHanded)
{
    struct Row {
        std::string operation;
        Source source;
        float expected;  // the target's value at 50 afterwards
    };
    // (A restore from another object's snapshot shares what that object owns,
    // as the undo step does: not a row here.)
    const Row rows[] = {
        {"restore", Source::OTHER_LIVE, 5.0f},  {"copy", Source::OTHER_LIVE, 5.0f},
        {"restore", Source::OWN_CLONE, 1.5f},   {"copy", Source::OWN_CLONE, 1.5f},
        {"restore", Source::ITSELF, 1.5f},      {"copy", Source::ITSELF, 1.5f},
        {"copy", Source::CLONE_OF_OTHER, 5.0f},
    };
    for (const Kind& kind : kinds) {
        for (const Row& row : rows) {
            for (const bool target_first : {true, false}) {
                SCOPED_TRACE(kind.name + ", " + row.operation + " from source " +
                             std::to_string(static_cast<int>(row.source)) +
                             (target_first ? ", target released first" : ", source released first"));
                DocObjectI* target = kind.make(1.0f, 2.0f);
                DocObjectI* other = kind.make(0.0f, 10.0f);
                DocObjectI* source = nullptr;
                switch (row.source) {
                case Source::OTHER_LIVE: source = other; break;
                case Source::OWN_CLONE: source = target->clone(); break;
                case Source::ITSELF: source = target; break;
                case Source::CLONE_OF_OTHER: source = other->clone(); break;
                }
                if (row.operation == "restore")
                    target->restore(source);
                else
                    target->copy(source);
                EXPECT_EQ(kind.value(target, 50), row.expected);
                EXPECT_EQ(kind.value(other, 50), 5.0f);
                // Released one by one; the live ones left answer as before
                // (a snapshot is asked nothing: its live object may be gone).
                std::vector<DocObjectI*> order;
                for (DocObjectI* object : target_first ? std::vector{target, source, other}
                                                       : std::vector{source, target, other}) {
                    if (std::find(order.begin(), order.end(), object) == order.end())
                        order.push_back(object);
                }
                for (size_t i = 0; i < order.size(); ++i) {
                    order[i]->release();
                    for (size_t j = i + 1; j < order.size(); ++j) {
                        if (order[j] == target) {
                            EXPECT_EQ(kind.value(target, 50), row.expected);
                        } else if (order[j] == other) {
                            EXPECT_EQ(kind.value(other, 50), 5.0f);
                        }
                    }
                }
            }
        }
    }
}

}  // namespace
