#pragma once
#include <algorithm>
#include <vector>

#include "player/sdk/doc_object.h"

// Where every copy and restore decides who owns what it then holds.
//
// Every key, track, range and parameter group has one live owner; a snapshot
// shares only with the object it was taken from, and nothing an undo history
// holds is released.
namespace doc_ownership {

enum class Take {
    NOTHING,  // keeps what it holds
    SHARE,    // takes the other's pointers
    COPY,     // takes copies of its own, keeping what both already hold
};

// How `self` takes the parts of `other` in a copy (`copying`) or a restore:
// - from itself, nothing;
// - a snapshot shares with its own live object and that object's other
//   snapshots, copy or restore alike, and takes nothing from anyone else: it
//   owns nothing, so it could hold nothing of theirs;
// - a live object shares with its own snapshot when restored from it (the
//   undo step) and copies in every other case.
Take how(const DocObjectI& self, const DocObjectI& other, bool copying);

// `part` leaves `self`: handed to self's undo recorder when one is attached
// (it may hold a snapshot that shares the part), else released. A snapshot
// lets go of nothing: it owns nothing.
void let_go(const DocObjectI& self, DocObjectI* part);

// The part `self` holds in place of `own` after taking `others` as `take`
// says: the other's pointer, or `own` copied from it in place (under self's
// recorder, so that the copy's dropped keys reach it), or a duplicate when
// self holds none. A part `self` stops holding goes through let_go.
template <typename T>
T* take_part(Take take, const DocObjectI& self, T* own, T* others)
{
    if (take == Take::SHARE) {
        if (own && own != others)
            let_go(self, own);
        return others;
    }
    if (take == Take::NOTHING || !others || others == own)
        return own;
    if (!own)
        return static_cast<T*>(others->duplicate());
    UndoRecorderI* previous = own->begin_edit(self.get_undo());
    own->copy(others);
    own->set_undo(previous);
    return own;
}

// The list `self` holds after taking `others` as `take` says; `make_copy`
// makes self's copy of one part. A part both lists hold is kept as it is:
// the other may be a snapshot sharing it. Call let_go_of_dropped after.
template <typename T, typename MakeCopy>
std::vector<T*> take_parts(Take take, const std::vector<T*>& own, const std::vector<T*>& others, MakeCopy&& make_copy)
{
    if (take == Take::NOTHING)
        return own;
    if (take == Take::SHARE)
        return others;
    std::vector<T*> sorted(own);
    std::sort(sorted.begin(), sorted.end());
    std::vector<T*> parts;
    parts.reserve(others.size());
    for (T* part : others) {
        if (std::binary_search(sorted.begin(), sorted.end(), part))
            parts.push_back(part);
        else if (T* made = make_copy(part))
            parts.push_back(made);
    }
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
void let_go_of_dropped(const DocObjectI& self, const std::vector<T*>& old, const std::vector<T*>& kept, Leave&& leave)
{
    if (self.get_source())
        return;
    std::vector<T*> sorted(kept);
    std::sort(sorted.begin(), sorted.end());
    for (T* part : old) {
        if (!std::binary_search(sorted.begin(), sorted.end(), part))
            leave(part);
    }
}

template <typename T>
void let_go_of_dropped(const DocObjectI& self, const std::vector<T*>& old, const std::vector<T*>& kept)
{
    let_go_of_dropped(self, old, kept, [&self](T* part) { let_go(self, part); });
}

}  // namespace doc_ownership
