// Random edit sequences on a track, with keys at one time and keys moved
// through their objects: after every edit the track must give, bit for bit,
// what a fresh copy gives that made the same edit preparing its whole track
// each time it prepared (or, after an edit that prepares nothing, what a
// fresh copy of its keys gives).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "chunk_fixture.h"
#include "player/sdk/anim_controller.h"
#include "player/sdk/anim_key.h"
#include "player/sdk/float_parameter.h"
#include "player/sdk/undo_recorder.h"
#include "player/sdk/vec2f.h"
#include "player/sdk/vec3f.h"
#include "player/sdk/vector2_parameter.h"
#include "player/sdk/vector3_parameter.h"
#include "track_builder.h"

namespace {

// ASSERT_EQ for a function that returns bool.
#define ASSERT_EQ_OR_FALSE(a, b)                                                                                   \
    do {                                                                                                           \
        const auto result_ = (a);                                                                                  \
        EXPECT_EQ(result_, (b));                                                                                   \
        if (result_ != (b))                                                                                        \
            return false;                                                                                          \
    } while (0)

// Snapshots go at once; removed keys are kept until the keeper goes.
class KeyKeeperC : public UndoRecorderI {
public:
    KeyKeeperC() = default;
    KeyKeeperC(const KeyKeeperC&) = delete;
    KeyKeeperC& operator=(const KeyKeeperC&) = delete;
    ~KeyKeeperC() override
    {
        for (DocObjectI* object : m_aKept)
            object->release();
    }
    void record_snapshot(DocObjectI* snapshot) override { snapshot->release(); }
    void record_event(DocObjectI* object, int event) override
    {
        if (event == EVENT_REMOVED)
            m_aKept.push_back(object);
    }

private:
    std::vector<DocObjectI*> m_aKept;
};

// A keyed parameter of 1, 2 or 3 components over a track it owns.
struct KeyedC {
    Owned<ParameterI> parameter;
    std::function<void(int time, const float* values)> set;

    AnimControllerC* track() const { return parameter->get_controller(); }
    // The parameter takes `track` in place of its own.
    void take(AnimControllerC* track)
    {
        AnimControllerC* own = parameter->get_controller();
        parameter->set_controller(track);
        if (own)
            own->release();
    }
};

KeyedC keyed(int components)
{
    KeyedC k;
    if (components == 1) {
        auto* p = FloatParameterC::create(nullptr, "f", 0.0f, 1, 1, true, 0.0f, 0.0f, 0.1f);
        k.parameter.reset(p);
        k.set = [p](int time, const float* v) { p->set_value(time, v); };
    } else if (components == 2) {
        const Vec2fC zero(0.0f, 0.0f);
        auto* p = Vector2ParameterC::create(nullptr, "v", &zero, 1, 1, true, &zero, &zero, 0.1f);
        k.parameter.reset(p);
        k.set = [p](int time, const float* v) {
            const Vec2fC value(v[0], v[1]);
            p->set_value(time, &value);
        };
    } else {
        const Vec3fC zero(0.0f, 0.0f, 0.0f);
        auto* p = Vector3ParameterC::create(nullptr, "v", &zero, 1, 1, true, &zero, &zero, 0.1f);
        k.parameter.reset(p);
        k.set = [p](int time, const float* v) {
            const Vec3fC value(v[0], v[1], v[2]);
            p->set_value(time, &value);
        };
    }
    k.parameter->add_flags(ParameterI::FLAG_ANIMATED);
    return k;
}

// One episode: the track under test, in a parameter, and what it must give.
class EpisodeC {
public:
    explicit EpisodeC(unsigned seed) : m_rng(seed)
    {
        m_iComponents = 1 + int(m_rng() % 3);
        m_tested = keyed(m_iComponents);
        track()->set_start_ort(1 + int(m_rng() % 3));
        track()->set_end_ort(1 + int(m_rng() % 3));
        const int n = 18 + int(m_rng() % 20);
        for (int i = 0; i < n; ++i) {
            float v[3];
            values(v);
            m_tested.set(10 * i, v);
        }
        for (int i = 0; i < n; ++i)
            set_shape(*key(i));
        track()->prepare();
    }

    // Runs one random edit and compares; false at the first difference.
    bool step(int op)
    {
        const unsigned what = m_rng() % 100;
        const int n = track()->get_key_count();
        if (what < 22) {
            // Through the parameter, at a key's time or anywhere.
            const int time = m_rng() % 2 ? key(pick(n))->get_time() : any_time();
            float v[3];
            values(v);
            return prepared_alike(op, "set_value at " + std::to_string(time), [&](KeyedC& k) { k.set(time, v); });
        }
        if (what < 30) {
            const int time = m_rng() % 2 ? key(pick(n))->get_time() : any_time();
            return prepared_alike(op, "add_key at " + std::to_string(time),
                                  [&](KeyedC& k) { k.track()->add_key(time); });
        }
        if (what < 33)
            return prepared_alike(op, "prepare", [](KeyedC& k) { k.track()->prepare(); });
        if (what < 55) {
            const int i = pick(n);
            const int time = moved_time(i);
            key(i)->set_time(time);
            return copied_alike(op, "key " + std::to_string(i) + " moved to " + std::to_string(time));
        }
        if (what < 65) {
            const int i = pick(n);
            change_key(*key(i));
            return copied_alike(op, "key " + std::to_string(i) + " changed");
        }
        if (what < 68) {
            // The key reads a record of another key.
            const int i = pick(n);
            FloatAnimKeyC other(m_iComponents);
            float v[3];
            values(v);
            other.set_value(v);
            other.set_time(moved_time(i));
            other.set_flags(random_flags());
            set_shape(other);
            ASSERT_EQ_OR_FALSE(load_document(save_document(&other), key(i)), CHUNK_OK);
            return copied_alike(op, "key " + std::to_string(i) + " loaded");
        }
        if (what < 74 && n > 6) {
            const int i = pick(n);
            track()->set_undo(&m_keeper);
            track()->del_key(i);
            track()->set_undo(nullptr);
            return copied_alike(op, "key " + std::to_string(i) + " removed");
        }
        if (what < 80) {
            m_aSnapshots.emplace_back(static_cast<AnimControllerC*>(track()->clone()));
            return true;
        }
        if (what < 86 && !m_aSnapshots.empty()) {
            const size_t s = size_t(m_rng() % m_aSnapshots.size());
            restore(*m_aSnapshots[s]);
            return copied_alike(op, "restored");
        }
        if (what < 89) {
            // Another track restored from a snapshot of this one takes
            // copies of the keys, edits one and lets go of them: this
            // track's keys are left as they were.
            Owned<AnimControllerC> other(AnimControllerC::create(track()->get_type()));
            Owned<DocObjectI> snapshot(track()->clone());
            other->restore(snapshot.get());
            change_key(*static_cast<FloatAnimKeyC*>(other->get_key(pick(n))));
            Owned<AnimControllerC> empty(AnimControllerC::create(track()->get_type()));
            Owned<DocObjectI> nothing(empty->clone());
            other->restore(nothing.get());
            return copied_alike(op, "keys taken over by another track");
        }
        if (what < 92) {
            track()->sort_keys();
            return copied_alike(op, "sorted");
        }
        if (what < 95) {
            if (m_rng() % 2)
                track()->set_start_ort(1 + int(m_rng() % 3));
            else
                track()->set_end_ort(1 + int(m_rng() % 3));
            return copied_alike(op, "modes changed");
        }
        return reload(op);
    }

private:
    AnimControllerC* track() const { return m_tested.track(); }
    FloatAnimKeyC* key(int i) const { return static_cast<FloatAnimKeyC*>(track()->get_key(i)); }
    int pick(int n) { return int(m_rng() % unsigned(n)); }
    // Within the span and a little beyond (the end keys may be out of order).
    int any_time()
    {
        const int first = std::min(track()->get_first_time(), track()->get_last_time());
        const int last = std::max(track()->get_first_time(), track()->get_last_time());
        return first - 20 + int(m_rng() % unsigned(last - first + 41));
    }
    void values(float v[3])
    {
        for (int c = 0; c < 3; ++c)
            v[c] = float(int(m_rng() % 21) - 10) / 4.0f;
    }
    int random_flags()
    {
        static constexpr int kFlags[] = {AnimKeyC::FLAG_SMOOTH, AnimKeyC::FLAG_SMOOTH, AnimKeyC::FLAG_SMOOTH,
                                         AnimKeyC::FLAG_LINEAR, AnimKeyC::FLAG_STEP};
        return kFlags[m_rng() % 5];
    }
    void set_shape(FloatAnimKeyC& k)
    {
        if (m_rng() % 3 == 0) {
            k.set_tension(float(int(m_rng() % 9) - 4) / 8.0f);
            k.set_continuity(float(int(m_rng() % 9) - 4) / 8.0f);
            k.set_bias(float(int(m_rng() % 9) - 4) / 8.0f);
        }
        if (m_rng() % 4 == 0) {
            k.set_ease_in(float(m_rng() % 5) / 8.0f);
            k.set_ease_out(float(m_rng() % 5) / 8.0f);
        }
    }
    // Onto a neighbour (a tie), between the neighbours, out past the ends,
    // now and then anywhere (out of order until something sorts).
    int moved_time(int i)
    {
        const int n = track()->get_key_count();
        const int before = i > 0 ? key(i - 1)->get_time() : key(i)->get_time() - 30;
        const int after = i + 1 < n ? key(i + 1)->get_time() : key(i)->get_time() + 30;
        switch (m_rng() % 6) {
        case 0:
            return before;
        case 1:
            return after;
        case 2:
            return before < after ? before + int(m_rng() % unsigned(after - before + 1)) : before;
        case 3:
            return i == n - 1 ? after + int(m_rng() % 300) : i == 0 ? before - int(m_rng() % 300) : after;
        case 4:
            return any_time();
        default:
            return i + 1 < n ? after : before;
        }
    }
    void change_key(FloatAnimKeyC& k)
    {
        switch (m_rng() % 4) {
        case 0: {
            float v[3];
            values(v);
            k.set_value(v);
            break;
        }
        case 1:
            k.set_flags(random_flags());
            break;
        case 2:
            k.set_tension(float(int(m_rng() % 9) - 4) / 8.0f);
            break;
        default:
            k.set_ease_out(float(m_rng() % 5) / 8.0f);
            break;
        }
    }

    // The times asked: forward as playback asks them, then at random.
    std::vector<int> probe_times()
    {
        const int first = std::min(track()->get_first_time(), track()->get_last_time());
        const int last = std::max(track()->get_first_time(), track()->get_last_time());
        std::vector<int> times;
        for (int t = first - 15; t <= last + 15; t += 3)
            times.push_back(t);
        for (int k = 0; k < 60; ++k)
            times.push_back(any_time());
        return times;
    }
    bool same_values(const AnimControllerC& expected, int op, const std::string& what)
    {
        EXPECT_EQ(track()->get_key_count(), expected.get_key_count()) << "edit " << op << ": " << what;
        if (track()->get_key_count() != expected.get_key_count())
            return false;
        for (int t : probe_times()) {
            float a[4] = {};
            float b[4] = {};
            track()->get_values(a, t);
            expected.get_values(b, t);
            if (std::memcmp(a, b, sizeof a) != 0) {
                ADD_FAILURE() << "edit " << op << ": " << what << ": at " << t << " " << a[0] << " where " << b[0]
                              << " is right";
                return false;
            }
        }
        return true;
    }
    // A fresh copy of the keys as they stand.
    Owned<AnimControllerC> fresh_copy() const
    {
        Owned<AnimControllerC> copy(AnimControllerC::create(track()->get_type()));
        copy->copy(track());
        return copy;
    }
    bool copied_alike(int op, const std::string& what)
    {
        return found_alike(op, what) && same_values(*fresh_copy(), op, what);
    }
    // find_key at a few keys' times and anywhere: the first key in list
    // order at the time, as the objects hold it.
    bool found_alike(int op, const std::string& what)
    {
        const int n = track()->get_key_count();
        for (int k = 0; k < 4; ++k) {
            const int time = k < 3 && n > 0 ? key(pick(n))->get_time() : any_time();
            AnimKeyC* first = nullptr;
            for (int i = 0; i < n && !first; ++i)
                first = key(i)->get_time() == time ? key(i) : nullptr;
            if (track()->find_key(time) != first) {
                ADD_FAILURE() << "edit " << op << ": " << what << ": find_key at " << time;
                return false;
            }
        }
        return true;
    }
    // The edit made on a fresh copy of the keys as they were, which prepares
    // its whole track every time (as a track under a recorder does).
    bool prepared_alike(int op, const std::string& what, const std::function<void(KeyedC&)>& edit)
    {
        KeyedC reference = keyed(m_iComponents);
        reference.take(fresh_copy().release());
        KeyKeeperC keeper;
        reference.parameter->set_undo(&keeper);
        reference.track()->set_undo(&keeper);
        edit(m_tested);
        edit(reference);
        reference.track()->set_undo(nullptr);
        reference.parameter->set_undo(nullptr);
        return same_values(*reference.track(), op, what);
    }
    // Saved and loaded again (its value keys packed), as a document does.
    bool reload(int op)
    {
        const std::vector<uint8_t> stored = save_document(track());
        Owned<AnimControllerC> reference(AnimControllerC::create(track()->get_type()));
        KeyKeeperC keeper;
        reference->set_undo(&keeper);
        EXPECT_EQ(load_document(stored, reference.get()), CHUNK_OK);
        reference->set_undo(nullptr);
        auto* loaded = new AnimControllerC();
        EXPECT_EQ(load_document(stored, loaded), CHUNK_OK);
        // The snapshots were the old track's.
        m_aSnapshots.clear();
        m_tested.take(loaded);
        return same_values(*reference, op, "reloaded");
    }
    // Keys the track lets go of go to the history, as an editor's undo step
    // keeps them: another snapshot may hold them.
    void restore(AnimControllerC& snapshot)
    {
        track()->set_undo(&m_keeper);
        track()->restore(&snapshot);
        track()->set_undo(nullptr);
    }

    std::mt19937 m_rng;
    int m_iComponents = 1;
    KeyedC m_tested;
    KeyKeeperC m_keeper;
    std::vector<Owned<AnimControllerC>> m_aSnapshots;
};

TEST(TrackEditDifferential, RandomEditsWithTiesAndMovedKeysEvaluateAsAWholePreparation)
{
    constexpr int kEpisodes = 150;
    constexpr int kEdits = 80;
    for (unsigned seed = 1; seed <= kEpisodes; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        EpisodeC episode(seed);
        for (int op = 0; op < kEdits; ++op) {
            if (!episode.step(op))
                break;
        }
    }
}

}  // namespace
