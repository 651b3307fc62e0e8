#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "player/sdk/doc_object.h"

// Where every copy and restore decides who holds what it then holds.
//
// Every object that holds a part (its live object, each snapshot sharing it,
// the recorder it was handed to) holds it once and lets go of it once, and
// the last to let go frees it. A copy or restore writes into a part only
// while the object alone holds it, and else takes a duplicate (take_part).
// A part's own edits write into it wherever it is held, each recorded by
// the part's recorder when one is attached: a snapshot sharing it then
// reads it as it now is. One write besides goes into parts a snapshot may
// share: a key track's preparation (AnimControllerC::prepare_ranges) writes
// the tangents of its key objects, which its snapshots share, whenever a key
// is added or changed through the track; under a recorder, prepare() records
// each key first.
//
// A snapshot knows the live object it was taken from by get_origin(), an
// identity never handed out twice, not by its address: the snapshot may
// outlive that object, and a new object made where it was is another.
//
// A part's parent is set by the object that holds it: a copy or restore
// never takes the other's parent, which may go before the part.
namespace doc_ownership {

enum class Take {
    NOTHING,  // keeps what it holds
    SHARE,    // takes the other's pointers
    COPY,     // takes copies of its own, keeping what both already hold
};

// How `self` takes the parts of `other` in a copy (`copying`) or a restore:
// - from itself, nothing;
// - a snapshot shares with its own live object and that object's other
//   snapshots (those of its snapshots too, and after the live object went),
//   copy or restore alike, and takes nothing from anyone else, not even
//   plain fields: it stays what its live object was when it was taken, the
//   state an undo goes back to. Taking another's state would have the undo
//   put that into the live object, and sharing another's parts would join
//   two families that each edit their parts as their own;
// - a live object shares with its own snapshot when restored from it (the
//   undo step) and copies in every other case: a restore from another
//   object is a copy, and so is a copy from its own snapshot (what it takes
//   back it may edit, and the snapshot must not change).
Take how(const DocObjectI& self, const DocObjectI& other, bool copying);

inline void hold(DocObjectI* part)
{
    if (part)
        part->hold();
}

// `part` leaves `self`: self's hold goes to self's undo recorder when one is
// attached, else it is let go of. `reported_first`, a part of `part` that
// the recorder is told of too, is handed over before it, with a hold of its
// own.
void let_go(const DocObjectI& self, DocObjectI* part, DocObjectI* reported_first = nullptr);

// The part `self` holds in place of `own` after taking `others` as `take`
// says: the other's pointer, held; or `own` copied from it in place (under
// self's recorder, so that the copy's dropped parts reach it) while self
// alone holds it, else a duplicate, which `adopt` makes self's (its parent);
// or such a duplicate when self holds none. A part `self` stops holding goes
// through let_go.
template <typename T, typename Adopt>
T* take_part(Take take, const DocObjectI& self, T* own, T* others, Adopt&& adopt)
{
    if (take == Take::SHARE) {
        if (own == others)
            return own;
        hold(others);
        let_go(self, own);
        return others;
    }
    if (take == Take::NOTHING || !others || others == own)
        return own;
    if (!own || own->holds() > 1) {
        // What a snapshot shares stays as the snapshot took it.
        let_go(self, own);
        auto* made = static_cast<T*>(others->duplicate());
        adopt(made);
        return made;
    }
    UndoRecorderI* previous = own->begin_edit(self.get_undo());
    own->copy(others);
    own->set_undo(previous);
    return own;
}

template <typename T>
T* take_part(Take take, const DocObjectI& self, T* own, T* others)
{
    return take_part(take, self, own, others, [](T*) {});
}

// The lists are compared by pointer in passes over them, with no sort and
// no allocation per part: an undo or redo, whose lists differ in a few
// parts, costs a pass over them.
namespace detail {

// How many parts `a` and `b` hold at the same places from the front, and
// then from the back.
struct SameEndsC {
    size_t front = 0;
    size_t back = 0;
};

template <typename T>
SameEndsC same_ends(const std::vector<T*>& a, const std::vector<T*>& b)
{
    SameEndsC ends;
    const size_t n = std::min(a.size(), b.size());
    while (ends.front < n && a[ends.front] == b[ends.front])
        ++ends.front;
    while (ends.back < n - ends.front && a[a.size() - 1 - ends.back] == b[b.size() - 1 - ends.back])
        ++ends.back;
    return ends;
}

// The parts of `count` parts from `first`, found by pointer: an open table
// at most half full, made in one allocation.
class PartSetC {
public:
    template <typename T>
    PartSetC(T* const* first, size_t count)
    {
        // 2^bits slots, at least twice the parts; the bound keeps the shift
        // a shift whatever the count.
        int bits = 3;
        while (bits < 62 && (size_t{1} << bits) < 2 * count)
            ++bits;
        const size_t size = size_t{1} << bits;
        m_iShift = 64 - bits;
        if (count > 0)
            m_aSlots.assign(size, nullptr);
        m_iMask = size - 1;
        for (size_t i = 0; i < count; ++i)
            add(first[i]);
    }
    // At most half full, a search meets the part or an empty slot within a
    // few slots; it reads no slot twice, full or not.
    bool holds(const void* part) const
    {
        if (!part)
            return m_bNull;
        size_t at = slot_of(part);
        for (size_t left = m_aSlots.size(); left > 0; --left, at = (at + 1) & m_iMask) {
            ++m_iProbes;
            if (m_aSlots[at] == part)
                return true;
            if (!m_aSlots[at])
                return false;
        }
        return false;
    }
    // The slots holds() has read: the work of the searches.
    size_t probes() const { return m_iProbes; }

private:
    size_t slot_of(const void* part) const
    {
        const auto bits = reinterpret_cast<uintptr_t>(part);
        return size_t((uint64_t(bits) * 0x9E3779B97F4A7C15ull) >> m_iShift);
    }
    void add(const void* part)
    {
        if (!part) {
            m_bNull = true;
            return;
        }
        size_t at = slot_of(part);
        while (m_aSlots[at] && m_aSlots[at] != part)
            at = (at + 1) & m_iMask;
        m_aSlots[at] = part;
    }

    std::vector<const void*> m_aSlots;
    size_t m_iMask = 0;
    int m_iShift = 61;
    bool m_bNull = false;
    mutable size_t m_iProbes = 0;
};

}  // namespace detail

// The list `self` holds after taking `others` as `take` says; `make_copy`
// makes self's copy of one part (null for none). A part both lists hold is
// kept as it is: the other may be a snapshot sharing it; a shared part is
// held. Call let_go_of_dropped after.
template <typename T, typename MakeCopy>
std::vector<T*> take_parts(Take take, const std::vector<T*>& own, const std::vector<T*>& others, MakeCopy&& make_copy)
{
    if (take == Take::NOTHING)
        return own;
    const detail::SameEndsC ends = detail::same_ends(own, others);
    const detail::PartSetC held(own.data() + ends.front, own.size() - ends.front - ends.back);
    std::vector<T*> parts;
    parts.reserve(others.size());
    parts.insert(parts.end(), others.begin(), others.begin() + std::ptrdiff_t(ends.front));
    for (size_t i = ends.front; i < others.size() - ends.back; ++i) {
        T* part = others[i];
        if (held.holds(part)) {
            parts.push_back(part);
        } else if (take == Take::SHARE) {
            hold(part);
            parts.push_back(part);
        } else if (T* made = make_copy(part)) {
            parts.push_back(made);
        }
    }
    parts.insert(parts.end(), others.end() - std::ptrdiff_t(ends.back), others.end());
    return parts;
}

template <typename T>
std::vector<T*> take_parts(Take take, const std::vector<T*>& own, const std::vector<T*>& others)
{
    return take_parts(take, own, others, [](T* part) { return static_cast<T*>(part->duplicate()); });
}

// Every part of `old` that `kept` does not hold leaves `self` through
// `leave` (let_go unless a kind lets its parts go its own way).
template <typename T, typename Leave>
void let_go_of_dropped(const std::vector<T*>& old, const std::vector<T*>& kept, Leave&& leave)
{
    const detail::SameEndsC ends = detail::same_ends(old, kept);
    const detail::PartSetC held(kept.data() + ends.front, kept.size() - ends.front - ends.back);
    for (size_t i = ends.front; i < old.size() - ends.back; ++i) {
        if (!held.holds(old[i]))
            leave(old[i]);
    }
}

template <typename T>
void let_go_of_dropped(const DocObjectI& self, const std::vector<T*>& old, const std::vector<T*>& kept)
{
    let_go_of_dropped(old, kept, [&self](T* part) { let_go(self, part); });
}

}  // namespace doc_ownership
