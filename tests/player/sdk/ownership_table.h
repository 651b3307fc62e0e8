#pragma once
// Restore and copy are open to plugins and editing hosts: whatever two
// objects a caller hands them, with or without an undo recorder, each object
// ends owning what it holds, nothing a snapshot or the recorder holds is
// released, and releasing the objects in either order frees each part once.
// One table of rows, run over every kind that restores; under the sanitizer
// build a part with two owners, or one freed under a snapshot, shows as a
// double free, a read after free or a leak.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "player/sdk/doc_object.h"
#include "player/sdk/undo_recorder.h"
#include "tests/player/sdk/chunk_fixture.h"

namespace ownership_table {

// A kind: make (a, b) gives a live object answering value() = (a + b) / 2
// (whole hundredths); a snapshot of it answers too.
struct Kind {
    std::string name;
    std::function<DocObjectI*(float a, float b)> make;
    std::function<float(DocObjectI*)> value;
};

// An editor's history: holds its snapshots and the objects removed from
// their containers, once each, until it goes; undo restores each snapshot
// into its object, newest first. An object the undo puts back is held by
// its container again besides.
class HistoryC : public UndoRecorderI {
public:
    HistoryC() = default;
    HistoryC(const HistoryC&) = delete;
    HistoryC& operator=(const HistoryC&) = delete;
    ~HistoryC() override
    {
        for (DocObjectI* object : m_aRemoved)
            object->release();
        for (DocObjectI* snapshot : m_aSnapshots)
            snapshot->release();
    }
    void record_snapshot(DocObjectI* snapshot) override { m_aSnapshots.push_back(snapshot); }
    void record_event(DocObjectI* object, int event) override
    {
        if (event == EVENT_REMOVED)
            m_aRemoved.push_back(object);
    }
    // The history may be attached meanwhile: what it is handed then is not
    // undone.
    void undo()
    {
        const std::vector<DocObjectI*> snapshots = m_aSnapshots;
        for (auto it = snapshots.rbegin(); it != snapshots.rend(); ++it)
            (*it)->get_source()->restore(*it);
    }
    // Reads every part each snapshot holds: it saves them all.
    void read_snapshots() const
    {
        for (DocObjectI* snapshot : m_aSnapshots)
            EXPECT_FALSE(save_document(snapshot).empty());
    }

    std::vector<DocObjectI*> m_aSnapshots;
    std::vector<DocObjectI*> m_aRemoved;
};

enum class Handed { OTHER_LIVE, ITSELF, OWN_SNAPSHOT, OTHERS_SNAPSHOT };
enum class Under { NOTHING, RECORDER, UNDO };

struct Row {
    bool copy;
    Handed handed;
    Under under;
};

inline std::string name_of(const Row& row)
{
    static const char* const handed[] = {"another live object", "itself", "its own snapshot", "another's snapshot"};
    static const char* const under[] = {"", " with a recorder", " under undo"};
    return std::string(row.copy ? "copy from " : "restore from ") + handed[int(row.handed)] + under[int(row.under)];
}

inline std::vector<Row> rows()
{
    std::vector<Row> all;
    for (const bool copy : {false, true}) {
        all.push_back({copy, Handed::ITSELF, Under::NOTHING});
        for (const Handed handed : {Handed::OTHER_LIVE, Handed::OWN_SNAPSHOT, Handed::OTHERS_SNAPSHOT}) {
            for (const Under under : {Under::NOTHING, Under::RECORDER, Under::UNDO})
                all.push_back({copy, handed, under});
        }
    }
    return all;
}

// A snapshot owns nothing: handed anything but its own live object (or a
// snapshot of it), it takes nothing and still answers as that object did.
inline void run_snapshot_target(const Kind& kind)
{
    for (const bool copy : {false, true}) {
        for (const bool handed_snapshot : {false, true}) {
            for (const bool live_first : {true, false}) {
                SCOPED_TRACE(kind.name + ": a snapshot " + (copy ? "copied" : "restored") + " from another's " +
                             (handed_snapshot ? "snapshot" : "live object"));
                DocObjectI* live = kind.make(1.0f, 2.0f);
                DocObjectI* other = kind.make(0.0f, 10.0f);
                DocObjectI* snapshot = live->clone();
                DocObjectI* handed = handed_snapshot ? other->clone() : other;
                if (copy)
                    snapshot->copy(handed);
                else
                    snapshot->restore(handed);
                EXPECT_EQ(kind.value(snapshot), 1.5f);
                EXPECT_EQ(kind.value(other), 5.0f);
                if (handed != other)
                    handed->release();
                if (live_first)
                    live->release();
                snapshot->release();
                if (!live_first)
                    live->release();
                other->release();
            }
        }
    }
}

// An object edited as an editor edits it: made to hold what another made
// with (a, b) holds, under undo into `history`. It answers (a + b) / 2.
inline void edit_into(const Kind& kind, DocObjectI* target, HistoryC& history, float a, float b)
{
    DocObjectI* other = kind.make(a, b);
    UndoRecorderI* previous = target->begin_edit(&history);
    target->copy(other);
    target->set_undo(previous);
    other->release();
}

// Releases the objects in `order` (a history by deleting it), reading what
// is left live after each.
inline void release_in_order(const Kind& kind, std::vector<DocObjectI*> objects, HistoryC* history,
                             const std::vector<int>& order, DocObjectI* target, float target_value)
{
    bool target_gone = false;
    for (const int i : order) {
        if (i < 0) {
            delete history;
        } else if (objects[size_t(i)]) {
            target_gone = target_gone || objects[size_t(i)] == target;
            objects[size_t(i)]->release();
        }
        if (!target_gone) {
            EXPECT_EQ(kind.value(target), target_value);
        }
    }
}

// One, two or three edits into one history, then undo, with the history
// attached to the object or not, then redo (a restore from a snapshot taken
// before the undo, attached or not); every snapshot is read after each,
// and the object, the history and the redo snapshot are released in each
// order.
inline void run_histories(const Kind& kind)
{
    for (int edits = 1; edits <= 3; ++edits) {
        for (const bool redo : {false, true}) {
            for (const bool attached : {false, true}) {
                for (int order = 0; order < 3; ++order) {
                    SCOPED_TRACE(kind.name + ": " + std::to_string(edits) + " edits, undo" +
                                 (attached ? " with the history attached" : "") + (redo ? ", redo" : "") +
                                 ", release order " + std::to_string(order));
                    auto* history = new HistoryC();
                    DocObjectI* target = kind.make(1.0f, 2.0f);
                    for (int e = 0; e < edits; ++e)
                        edit_into(kind, target, *history, float(3 + 2 * e), float(5 + 2 * e));
                    const float after = float(4 + 2 * (edits - 1));
                    EXPECT_EQ(kind.value(target), after);
                    DocObjectI* redo_snapshot = redo ? target->clone() : nullptr;
                    target->set_undo(attached ? history : nullptr);
                    history->undo();
                    target->set_undo(nullptr);
                    EXPECT_EQ(kind.value(target), 1.5f);
                    history->read_snapshots();
                    float last = 1.5f;
                    if (redo) {
                        target->set_undo(attached ? history : nullptr);
                        target->restore(redo_snapshot);
                        target->set_undo(nullptr);
                        EXPECT_EQ(kind.value(target), after);
                        EXPECT_EQ(kind.value(redo_snapshot), after);
                        history->read_snapshots();
                        last = after;
                    }
                    static const std::vector<int> orders[] = {{0, -1, 1}, {-1, 1, 0}, {1, 0, -1}};
                    release_in_order(kind, {target, redo_snapshot}, history, orders[order], target, last);
                }
            }
        }
    }
}

// A copy from the object's own snapshot after an edit under a recorder: the
// history holds what the edit dropped and the snapshot still holds it; the
// copy holds its own. And a snapshot handed a sibling (another snapshot of
// its live object) takes what the sibling holds.
inline void run_named_rows(const Kind& kind)
{
    for (const bool history_first : {false, true}) {
        SCOPED_TRACE(kind.name + ": copy from its own snapshot after an edit under a recorder" +
                     (history_first ? ", history released first" : ""));
        auto* history = new HistoryC();
        DocObjectI* target = kind.make(1.0f, 2.0f);
        DocObjectI* snapshot = target->clone();
        DocObjectI* other = kind.make(0.0f, 10.0f);
        target->set_undo(history);
        target->copy(other);
        target->set_undo(nullptr);
        other->release();
        EXPECT_EQ(kind.value(target), 5.0f);
        target->copy(snapshot);
        EXPECT_EQ(kind.value(target), 1.5f);
        EXPECT_EQ(kind.value(snapshot), 1.5f);
        release_in_order(kind, {target, snapshot}, history, history_first ? std::vector{-1, 1, 0} : std::vector{0, 1, -1},
                         target, 1.5f);
    }
    for (const bool copy : {false, true}) {
        for (int order = 0; order < 3; ++order) {
            SCOPED_TRACE(kind.name + ": a snapshot " + (copy ? "copied" : "restored") +
                         " from a sibling, release order " + std::to_string(order));
            DocObjectI* target = kind.make(1.0f, 2.0f);
            DocObjectI* older = target->clone();
            DocObjectI* other = kind.make(0.0f, 10.0f);
            target->copy(other);
            other->release();
            DocObjectI* newer = target->clone();
            // The live object goes back to what the older snapshot holds,
            // dropping what only the newer one still holds.
            target->restore(older);
            if (copy)
                older->copy(newer);
            else
                older->restore(newer);
            EXPECT_EQ(kind.value(older), 5.0f);
            EXPECT_EQ(kind.value(newer), 5.0f);
            EXPECT_EQ(kind.value(target), 1.5f);
            target->restore(older);
            EXPECT_EQ(kind.value(target), 5.0f);
            static const std::vector<int> orders[] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}};
            release_in_order(kind, {target, older, newer}, nullptr, orders[order], target, 5.0f);
        }
    }
}

// The target answers 1.5, another live object 5.
inline void run(const Kind& kind)
{
    run_snapshot_target(kind);
    run_histories(kind);
    run_named_rows(kind);
    for (const Row& row : rows()) {
        for (const bool target_first : {true, false}) {
            SCOPED_TRACE(kind.name + ": " + name_of(row) +
                         (target_first ? ", target released first" : ", what it was handed released first"));
            HistoryC history;
            DocObjectI* target = kind.make(1.0f, 2.0f);
            DocObjectI* other = kind.make(0.0f, 10.0f);
            DocObjectI* handed = nullptr;
            switch (row.handed) {
            case Handed::OTHER_LIVE: handed = other; break;
            case Handed::ITSELF: handed = target; break;
            case Handed::OWN_SNAPSHOT: handed = target->clone(); break;
            case Handed::OTHERS_SNAPSHOT: handed = other->clone(); break;
            }
            const bool snapshot = handed != target && handed != other;
            const float handed_value = row.handed == Handed::OWN_SNAPSHOT ? 1.5f : 5.0f;
            UndoRecorderI* previous = nullptr;
            if (row.under == Under::RECORDER)
                target->set_undo(&history);
            else if (row.under == Under::UNDO)
                previous = target->begin_edit(&history);
            if (row.copy)
                target->copy(handed);
            else
                target->restore(handed);
            target->set_undo(previous);

            const float expected = row.handed == Handed::OTHER_LIVE || row.handed == Handed::OTHERS_SNAPSHOT ? 5.0f : 1.5f;
            EXPECT_EQ(kind.value(target), expected);
            EXPECT_EQ(kind.value(other), 5.0f);
            if (snapshot) {
                EXPECT_EQ(kind.value(handed), handed_value);
            }
            history.read_snapshots();
            if (row.under == Under::UNDO) {
                history.undo();
                EXPECT_EQ(kind.value(target), 1.5f);
                history.read_snapshots();
            }
            // The handed snapshot is read again after the target took from
            // it, and restored from: it still holds what it held.
            if (row.handed == Handed::OWN_SNAPSHOT) {
                target->restore(handed);
                EXPECT_EQ(kind.value(target), 1.5f);
                EXPECT_EQ(kind.value(handed), 1.5f);
            }

            // Released one by one; the live ones left answer as before (a
            // snapshot is asked nothing once its live object is gone).
            std::vector<DocObjectI*> order;
            for (DocObjectI* object : target_first ? std::vector{target, handed, other}
                                                   : std::vector{handed, target, other}) {
                if (std::find(order.begin(), order.end(), object) == order.end())
                    order.push_back(object);
            }
            for (size_t i = 0; i < order.size(); ++i) {
                order[i]->release();
                for (size_t j = i + 1; j < order.size(); ++j) {
                    if (order[j] == target) {
                        EXPECT_EQ(kind.value(target), row.under == Under::UNDO ? 1.5f : expected);
                    } else if (order[j] == other) {
                        EXPECT_EQ(kind.value(other), 5.0f);
                    }
                }
            }
        }
    }
}

}  // namespace ownership_table
