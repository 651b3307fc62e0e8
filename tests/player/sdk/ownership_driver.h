#pragma once
// Random sequences over one kind that restores: live objects edited as an
// editing host edits them, snapshots, copies and restores between any two of
// them, undo and redo through histories, with and without a recorder
// attached, and every object, snapshot and history released in a random
// order. Under the sanitizer build a part freed twice or read after it was
// freed fails the run; in every build an allocation left after the final
// releases does; besides, what each object reads is checked against what it
// must read:
// - a restore or copy reads what it was handed (a snapshot handed anything
//   but its own live object or a sibling keeps what it read);
// - nothing else changes what another live object reads, nor what a
//   snapshot recorded, unless an edit changed in place a part the snapshot
//   shares (a snapshot is then only read);
// - an undo reads what the object read before its history's edits, and a
//   redo what the redo snapshot reads (what the edits left, when they only
//   added, removed or set the object's own parts).
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "player/sdk/active_range.h"
#include "player/sdk/color.h"
#include "player/sdk/color_parameter.h"
#include "player/sdk/doc_object.h"
#include "player/sdk/effect.h"
#include "player/sdk/float_parameter.h"
#include "player/sdk/int_parameter.h"
#include "player/sdk/param_group.h"
#include "player/sdk/text_parameter.h"
#include "player/sdk/undo_recorder.h"
#include "player/sdk/vector2_parameter.h"
#include "player/sdk/vector3_parameter.h"
#include "tests/player/sdk/chunk_fixture.h"
#include "tests/player/sdk/counted_allocations.h"
#include "tests/player/sdk/ownership_table.h"

namespace ownership_driver {

using Rng = std::mt19937;
using Edit = std::function<void(DocObjectI*, Rng&)>;

struct Kind {
    std::string name;
    std::function<DocObjectI*(Rng&)> make;
    // Edits that add or remove a part of the object or set its own fields.
    std::vector<Edit> shallow;
    // Edits that change a part in place (under the object's recorder, as a
    // host edits a part of an object it is recording).
    std::vector<Edit> deep;
    // All the object reads; its saved bytes when not given.
    std::function<std::string(DocObjectI*)> read;
};

inline std::string saved(DocObjectI* object)
{
    const std::vector<uint8_t> bytes = save_document(object);
    return std::string(bytes.begin(), bytes.end());
}

inline int pick(Rng& rng, size_t n) { return n == 0 ? -1 : int(rng() % n); }

// A time on a coarse grid, so that edits meet keys already there.
inline int any_time(Rng& rng) { return 10 * int(rng() % 21); }
inline float any_value(Rng& rng) { return float(int(rng() % 200) - 100) / 4.0f; }

// `param` set at a time, as its type takes a value, under undo on it with
// `recorder`, as an editing host sets one.
inline void set_param(ParameterI* param, UndoRecorderI* recorder, Rng& rng)
{
    if (!param)
        return;
    const int time = any_time(rng);
    const float v = any_value(rng);
    UndoRecorderI* previous = param->begin_edit(recorder);
    if (auto* p = dynamic_cast<IntParameterC*>(param)) {
        const int i = int(v);
        p->set_value(time, &i);
    } else if (auto* f = dynamic_cast<FloatParameterC*>(param)) {
        f->set_value(time, &v);
    } else if (auto* v2 = dynamic_cast<Vector2ParameterC*>(param)) {
        const Vec2fC value(v, -v);
        v2->set_value(time, &value);
    } else if (auto* v3 = dynamic_cast<Vector3ParameterC*>(param)) {
        const Vec3fC value(v, 1.0f, -v);
        v3->set_value(time, &value);
    } else if (auto* c = dynamic_cast<ColorParameterC*>(param)) {
        const ColorC value(v, 0.5f, -v, 1.0f);
        c->set_value(time, &value);
    } else if (auto* t = dynamic_cast<TextParameterC*>(param)) {
        t->set_value(time, std::to_string(int(v)).c_str());
    }
    param->set_undo(previous);
}

inline ParameterI* any_param(const ParamGroupI* group, Rng& rng)
{
    const int count = group ? group->get_param_count() : 0;
    return count > 0 ? group->get_param(int(rng() % unsigned(count))) : nullptr;
}

// A group's own fields: shallow.
inline Edit rename_group()
{
    return [](DocObjectI* object, Rng& rng) {
        auto* group = static_cast<ParamGroupI*>(object);
        group->set_name(std::to_string(rng() % 100).c_str());
        group->set_flags(int(rng() % 256));
    };
}

// One of a group's parameters set in place.
inline Edit set_group_param()
{
    return [](DocObjectI* object, Rng& rng) {
        auto* group = static_cast<ParamGroupI*>(object);
        set_param(any_param(group, rng), group->get_undo(), rng);
    };
}

// An effect's own fields: shallow.
inline Edit rename_effect()
{
    return [](DocObjectI* object, Rng& rng) {
        auto* effect = static_cast<EffectI*>(object);
        effect->set_name(std::to_string(rng() % 100).c_str());
        effect->set_flags(int(rng() % 256));
    };
}

// An effect's parameter, or its active range, changed in place.
inline Edit set_effect_part()
{
    return [](DocObjectI* object, Rng& rng) {
        auto* effect = static_cast<EffectI*>(object);
        const int groups = effect->get_gizmo_count();
        if (groups == 0 || rng() % 4 == 0) {
            ActiveRangeC* range = effect->get_active_range();
            if (!range)
                return;
            UndoRecorderI* previous = range->begin_edit(effect->get_undo());
            range->add_key(any_time(rng));
            range->set_undo(previous);
            return;
        }
        ParamGroupI* group = effect->get_gizmo(int(rng() % unsigned(groups)));
        set_param(any_param(group, rng), effect->get_undo(), rng);
    };
}

class RunC {
public:
    RunC(const Kind& kind, unsigned seed) : m_kind(kind), m_rng(seed) {}
    RunC(const RunC&) = delete;
    RunC& operator=(const RunC&) = delete;

    // Empty when every step read what it must; else what went wrong first.
    std::string run(int steps)
    {
        for (int step = 0; step < steps && m_sError.empty(); ++step)
            one_step();
        while (m_sError.empty() && (!m_aLive.empty() || !m_aSnaps.empty() || !m_aKept.empty()))
            release_one();
        release_all();
        return m_sError;
    }

private:
    struct LiveS {
        DocObjectI* object;
        int id;
        std::string reads;
    };
    struct SnapS {
        DocObjectI* object;
        int source;  // the live object's id
        bool exact;
        std::string recorded;
    };

    std::string read(DocObjectI* object) { return m_kind.read ? m_kind.read(object) : saved(object); }
    void note(const std::string& what)
    {
        m_aLog.push_back(what);
        if (m_aLog.size() > 24)
            m_aLog.erase(m_aLog.begin());
    }
    void fail(const std::string& what)
    {
        if (!m_sError.empty())
            return;
        std::ostringstream out;
        out << m_kind.name << ": " << what << "; the steps before:";
        for (const std::string& step : m_aLog)
            out << "\n  " << step;
        m_sError = out.str();
    }
    // Every live object reads what it read, every exact snapshot what it
    // recorded; every snapshot is read.
    void check_all(const std::string& after)
    {
        for (const LiveS& live : m_aLive) {
            if (read(live.object) != live.reads)
                return fail("live " + std::to_string(live.id) + " changed by " + after);
        }
        for (size_t s = 0; s < m_aSnaps.size(); ++s) {
            const std::string now = read(m_aSnaps[s].object);
            if (m_aSnaps[s].exact && now != m_aSnaps[s].recorded)
                return fail("snapshot " + std::to_string(s) + " of " + std::to_string(m_aSnaps[s].source) +
                            " changed by " + after);
        }
    }
    void inexact(int id)
    {
        for (SnapS& snap : m_aSnaps)
            snap.exact = snap.exact && snap.source != id;
    }
    ownership_table::HistoryC* keeper()
    {
        m_aKept.push_back(std::make_unique<ownership_table::HistoryC>());
        return m_aKept.back().get();
    }

    void one_step()
    {
        const unsigned what = m_rng() % 100;
        if (m_aLive.empty() || (what < 8 && m_aLive.size() < 3))
            return make();
        if (what < 20) {
            release_one();
            // Most likely where what was released was: a snapshot of it, or
            // of the snapshot released, must not take the new object for
            // its own.
            if (m_sError.empty() && m_rng() % 2)
                make();
            return;
        }
        if (what < 34)
            return snapshot();
        if (what < 62)
            return take();
        if (what < 80)
            return edit();
        history();
    }

    void make()
    {
        DocObjectI* object = m_kind.make(m_rng);
        m_aLive.push_back({object, m_iNextId++, read(object)});
        note("make " + std::to_string(m_aLive.back().id));
    }

    void release_one()
    {
        const size_t total = m_aLive.size() + m_aSnaps.size() + m_aKept.size();
        if (total == 0)
            return;
        size_t at = m_rng() % total;
        if (at < m_aLive.size()) {
            note("release live " + std::to_string(m_aLive[at].id));
            m_aLive[at].object->release();
            m_aLive.erase(m_aLive.begin() + long(at));
        } else if ((at -= m_aLive.size()) < m_aSnaps.size()) {
            note("release snapshot " + std::to_string(at));
            m_aSnaps[at].object->release();
            m_aSnaps.erase(m_aSnaps.begin() + long(at));
        } else {
            at -= m_aSnaps.size();
            note("release history " + std::to_string(at));
            m_aKept.erase(m_aKept.begin() + long(at));
        }
        check_all("a release");
    }

    void release_all()
    {
        for (LiveS& live : m_aLive)
            live.object->release();
        for (SnapS& snap : m_aSnaps)
            snap.object->release();
        m_aLive.clear();
        m_aSnaps.clear();
        m_aKept.clear();
    }

    // Of a live object, or of a snapshot (its live object's still, or an
    // orphan's).
    void snapshot()
    {
        if (!m_aSnaps.empty() && m_rng() % 3 == 0) {
            const size_t of = size_t(pick(m_rng, m_aSnaps.size()));
            DocObjectI* snapshot = m_aSnaps[of].object->clone();
            const std::string reads = read(m_aSnaps[of].object);
            m_aSnaps.push_back({snapshot, m_aSnaps[of].source, true, read(snapshot)});
            note("snapshot " + std::to_string(m_aSnaps.size() - 1) + " of snapshot " + std::to_string(of));
            if (m_aSnaps.back().recorded != reads)
                fail("a snapshot of a snapshot reads other than it");
            return;
        }
        const LiveS& live = m_aLive[size_t(pick(m_rng, m_aLive.size()))];
        DocObjectI* snapshot = live.object->clone();
        m_aSnaps.push_back({snapshot, live.id, true, read(snapshot)});
        note("snapshot " + std::to_string(m_aSnaps.size() - 1) + " of " + std::to_string(live.id));
        if (m_aSnaps.back().recorded != live.reads)
            fail("a snapshot reads other than its object");
    }

    // A restore or copy between two of the objects, orphans (snapshots of
    // a live object that is gone) too: they share with each other only.
    void take()
    {
        std::vector<size_t> snaps;
        for (size_t s = 0; s < m_aSnaps.size(); ++s)
            snaps.push_back(s);
        const size_t choices = m_aLive.size() + snaps.size();
        const size_t t = m_rng() % choices;
        size_t h = m_rng() % choices;
        if (m_rng() % 4 == 0)
            h = t;
        const auto object_of = [&](size_t i) {
            return i < m_aLive.size() ? m_aLive[i].object : m_aSnaps[snaps[i - m_aLive.size()]].object;
        };
        const auto family_of = [&](size_t i) {
            return i < m_aLive.size() ? m_aLive[i].id : m_aSnaps[snaps[i - m_aLive.size()]].source;
        };
        DocObjectI* target = object_of(t);
        DocObjectI* handed = object_of(h);
        const bool copying = m_rng() % 2 == 0;
        const std::string handed_reads = read(handed);
        const std::string target_reads = read(target);
        const bool target_live = t < m_aLive.size();
        // A snapshot takes only from its own family.
        const bool takes = target != handed && (target_live || family_of(h) == family_of(t));
        const std::string expected = takes ? handed_reads : target_reads;
        std::ostringstream what;
        what << (copying ? "copy " : "restore ") << (target_live ? "live " : "snapshot ") << family_of(t)
             << " from " << (h < m_aLive.size() ? "live " : "snapshot ") << family_of(h);
        UndoRecorderI* previous = nullptr;
        if (m_rng() % 2) {
            what << " with a recorder";
            previous = target->get_undo();
            target->set_undo(keeper());
        }
        note(what.str());
        if (copying)
            target->copy(handed);
        else
            target->restore(handed);
        target->set_undo(previous);
        const std::string now = read(target);
        if (now != expected)
            return fail(what.str() + " reads other than it must");
        if (target_live) {
            m_aLive[t].reads = now;
        } else {
            SnapS& snap = m_aSnaps[snaps[t - m_aLive.size()]];
            snap.recorded = now;
            snap.exact = true;
        }
        check_all(what.str());
    }

    const Edit* pick_edit(bool& deep)
    {
        const size_t shallow = m_kind.shallow.size();
        const size_t all = shallow + m_kind.deep.size();
        if (all == 0)
            return nullptr;
        const size_t at = m_rng() % all;
        deep = at >= shallow;
        return deep ? &m_kind.deep[at - shallow] : &m_kind.shallow[at];
    }

    void edit()
    {
        LiveS& live = m_aLive[size_t(pick(m_rng, m_aLive.size()))];
        bool deep = false;
        const Edit* edit = pick_edit(deep);
        if (!edit)
            return;
        const bool recorded = m_rng() % 2;
        note(std::string(deep ? "deep" : "shallow") + " edit of " + std::to_string(live.id) +
             (recorded ? " with a recorder" : ""));
        if (recorded)
            live.object->set_undo(keeper());
        (*edit)(live.object, m_rng);
        live.object->set_undo(nullptr);
        live.reads = read(live.object);
        if (deep)
            inexact(live.id);
        check_all("an edit");
    }

    // One, two or three edits each under undo into one history; then maybe
    // undo (with no recorder, the history or another attached) and redo
    // from a snapshot taken before the undo.
    void history()
    {
        const size_t at = size_t(pick(m_rng, m_aLive.size()));
        DocObjectI* object = m_aLive[at].object;
        const int id = m_aLive[at].id;
        ownership_table::HistoryC* history = keeper();
        const std::string before = m_aLive[at].reads;
        const int edits = 1 + int(m_rng() % 3);
        bool any_deep = false;
        for (int e = 0; e < edits; ++e) {
            bool deep = false;
            const Edit* edit = pick_edit(deep);
            if (!edit)
                return;
            any_deep = any_deep || deep;
            UndoRecorderI* previous = object->begin_edit(history);
            (*edit)(object, m_rng);
            object->set_undo(previous);
        }
        note(std::to_string(edits) + " edits of " + std::to_string(id) + " into a history" +
             (any_deep ? ", some in place" : ""));
        const std::string after = read(object);
        m_aLive[at].reads = after;
        if (any_deep)
            inexact(id);
        check_all("edits under undo");
        if (!m_sError.empty() || m_rng() % 4 == 0)
            return;
        DocObjectI* redo = nullptr;
        if (m_rng() % 3 != 0) {
            redo = object->clone();
            m_aSnaps.push_back({redo, id, !any_deep, after});
        }
        const auto attach = [&]() -> UndoRecorderI* {
            const unsigned which = m_rng() % 3;
            return which == 0 ? nullptr : which == 1 ? static_cast<UndoRecorderI*>(history) : keeper();
        };
        UndoRecorderI* recorder = attach();
        note(std::string("undo") + (recorder ? " with a recorder" : ""));
        object->set_undo(recorder);
        history->undo();
        object->set_undo(nullptr);
        if (read(object) != before)
            return fail("an undo reads other than before its edits");
        m_aLive[at].reads = before;
        if (any_deep)
            inexact(id);
        check_all("an undo");
        if (!redo || !m_sError.empty() || m_rng() % 3 == 0)
            return;
        recorder = attach();
        note(std::string("redo") + (recorder ? " with a recorder" : ""));
        object->set_undo(recorder);
        object->restore(redo);
        object->set_undo(nullptr);
        const std::string now = read(object);
        if (now != read(redo) || (!any_deep && now != after))
            return fail("a redo reads other than its snapshot");
        m_aLive[at].reads = now;
        check_all("a redo");
    }

    const Kind& m_kind;
    Rng m_rng;
    std::vector<LiveS> m_aLive;
    std::vector<SnapS> m_aSnaps;
    // Histories and other recorders, each released in its turn.
    std::vector<std::unique_ptr<ownership_table::HistoryC>> m_aKept;
    int m_iNextId = 0;
    std::vector<std::string> m_aLog;
    std::string m_sError;
};

// `sequences` runs of `steps` steps with seeds from `first_seed` on; the
// first failure, or empty.
inline std::string run(const Kind& kind, unsigned first_seed, int sequences, int steps)
{
    for (int s = 0; s < sequences; ++s) {
        const long before = counted_allocations::outstanding();
        std::string error;
        {
            RunC run(kind, first_seed + unsigned(s));
            error = run.run(steps);
        }
        // Every object, snapshot and history is released by now: what is
        // left was never freed.
        const long left = counted_allocations::outstanding() - before;
        if (error.empty() && left != 0)
            error = kind.name + ": " + std::to_string(left) + " allocations left after the final releases";
        if (!error.empty())
            return "seed " + std::to_string(first_seed + unsigned(s)) + ": " + error;
    }
    return {};
}

}  // namespace ownership_driver
