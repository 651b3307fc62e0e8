#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "player/sdk/anim_key.h"

// What a key track keeps beside its key objects, so that a search and an
// evaluation need not go through every object they probe: the keys' times,
// what evaluation reads of each value key (its record), and the record of the
// edits made through the objects since they were copied. The copies are used
// only while current(); a key changed through its object since sends searches
// back to the objects until the track catches up or copies again.
//
// A snapshot's keys are the live track's: they tell it, not the snapshot, so
// the index of a snapshot keeps no copies.
class AnimKeyIndexC {
public:
    using KeysC = std::vector<AnimKeyC*>;
    // Keys [first, last] by index.
    struct RangeC {
        int first;
        int last;
    };

    explicit AnimKeyIndexC(bool keeps = true) : m_bKeeps(keeps) {}
    AnimKeyIndexC(const AnimKeyIndexC&) = delete;
    AnimKeyIndexC& operator=(const AnimKeyIndexC&) = delete;

    // The one rule: the copied times hold what each of the `keys` key
    // objects holds now.
    bool current(size_t keys) const
    {
        return m_bKeeps && m_oTimes.size() == keys && m_oEdits.count() == m_iCopied;
    }
    // The records hold every one of `keys` value keys of `count` components.
    bool records_whole(size_t keys, int count) const
    {
        return size_t(m_oRecords.used) == keys && m_oRecords.count == count;
    }
    bool records_current(size_t keys, int count) const { return records_whole(keys, count) && current(keys); }

    const int32_t* times() const { return m_oTimes.data(); }
    // Stepping forward from a segment finds what a search finds.
    bool sorted() const { return m_oTimes.sorted(); }
    // One record per key: values, in tangents, out tangents (`count` each),
    // ease in, ease out and the flag bits.
    const float* records() const { return m_oRecords.records.data(); }
    int record_count() const { return m_oRecords.count; }
    size_t record_stride() const { return m_oRecords.stride(); }
    // The index of the first key, in list order, at `time`, or -1; over
    // current copies only.
    int first_at(int32_t time) const { return m_oTimes.first_at(time); }
    uint64_t times_copied() const { return m_iTimesCopied; }
    // The steps the searches for keys changed through their objects took,
    // each over a pair of keys: one for a key that kept its place.
    uint64_t keys_stepped() const { return m_oTimes.stepped; }

    // Copies every key's time, and its record when `count` is 0 to 4 and
    // every key is a value key of that count; the keys tell this index's
    // record from then on.
    void copy_all(const KeysC& keys, int count);
    // Copies again the times (and records) of the keys changed through their
    // objects since the copies, when the record names them all and they are
    // few; the copies are then current.
    void catch_up(const KeysC& keys, int count);
    // Copies again the keys of the ranges: they hold every key changed since
    // the copies.
    void copy_ranges(const KeysC& keys, int count, const RangeC* ranges, int range_count);
    // `keys` has a new key at `index`, at `time`, after the keys at that time,
    // over current sorted copies: the key tells the record, and is copied.
    void insert(const KeysC& keys, int count, size_t index, int32_t time);
    // The key at `index` left (`keys` is without it): it tells the record no
    // more.
    void erase(const KeysC& keys, AnimKeyC* key, size_t index);
    // The key leaves the track's keys.
    void untell(AnimKeyC* key) { key->untell_edits_to(&m_oEdits); }
    // The keys tell the record no more; what the record listed is forgotten.
    void untell_all(const KeysC& keys);
    // The record's lists may name keys that went: they are forgotten, and
    // the next preparation prepares the whole track.
    void forget_edits();
    void clear();

    // The tangents of every key were computed from what the objects hold now.
    void prepared_all();
    // The tangents of the keys changed since the last preparation were.
    void prepared_changed() { m_iPrepared = m_oEdits.count(); }
    // Some key changed through its object since the last preparation.
    bool edited_since_prepared() const { return m_oEdits.count() != m_iPrepared; }
    // Every key so changed is known (else the whole track is prepared next).
    bool changed_known() const { return m_bUnpreparedKnown; }
    // How many such keys are listed, some maybe twice.
    size_t changed_count() const;
    // Calls `f` with each listed key so changed; false once `f` is.
    template <typename F>
    bool each_changed(F&& f) const
    {
        for (const AnimKeyC* key : m_aUnprepared) {
            if (!f(key))
                return false;
        }
        int count = 0;
        const AnimKeyC* const* listed = m_oEdits.listed(count);
        for (int k = 0; k < count; ++k) {
            if (!f(listed[k]))
                return false;
        }
        return true;
    }
    // The ranges were prepared and copied again: every key listed is.
    void copied_prepared(const KeysC& keys, int count, const RangeC* ranges, int range_count);

private:
    // A copy of the key objects' times, with the count of neighbours out of
    // order, so that the index knows whether stepping forward from a segment
    // finds what a search finds.
    struct TimesC {
        std::vector<int32_t> at;
        size_t descents = 0;
        mutable uint64_t stepped = 0;

        size_t size() const { return at.size(); }
        const int32_t* data() const { return at.data(); }
        bool sorted() const { return descents == 0; }
        int first_at(int32_t time) const;
        // The index of `key` among `keys`, whose times these are but for the
        // keys moved since (`key` now at `time`): searched outward from where
        // `time` lies, so a key that kept its place is found at once and one
        // that moved past others after as many steps. -1 when not there.
        int index_near(int32_t time, const AnimKeyC* key, const KeysC& keys) const;
        void clear();
        void assign(const KeysC& keys);
        void set(size_t index, int32_t time);
        // Into sorted times, where a search for `time` ends: they stay
        // sorted, so there is no descent to count.
        void insert_in_order(size_t index, int32_t time);
        void erase(size_t index);

    private:
        // The indices sorted by time, then by index, kept in step with every
        // change (a shift over the keys a moved time passes); while the
        // times are in order, 0, 1, 2, ...
        std::vector<int32_t> by_time;
        // 1 when keys `index` and `index + 1` are out of order.
        size_t descent(size_t index) const { return index + 1 < at.size() && at[index] > at[index + 1] ? 1 : 0; }
        // Where `time` goes among the times in order: the first place whose
        // time is not earlier.
        size_t place_of(int32_t time) const;
        size_t index_at_place(size_t place) const { return sorted() ? place : size_t(by_time[place]); }
    };

    // What evaluation reads of each value key of one component count, one
    // record per key, so the two keys of a segment lie in one or two lines.
    // Empty (used 0) when some key is of another class or count.
    struct RecordsC {
        int count = 0;
        int used = 0;
        std::vector<float> records;

        size_t stride() const { return 3u * size_t(count) + 3u; }
        // Exactly `keys` keys, not yet written.
        void resize(size_t keys);
        // A slot for a key at `index`, not yet written; the keys from there
        // on move up one.
        void insert_slot(size_t index);
        void erase_slot(size_t index);
    };

    // Copies key `index` into its record; false when no record can hold it
    // (a key of another class or count).
    bool copy_record(const KeysC& keys, size_t index);
    // Starts the record's list again, its keys kept for the next preparation
    // when they changed since the last.
    void restart_record(size_t keys);

    bool m_bKeeps;
    TimesC m_oTimes;
    RecordsC m_oRecords;
    // Where the keys tell their edits; the counts at which the copies were
    // last made and the tangents last all computed.
    AnimKeyEditsC m_oEdits;
    uint64_t m_iCopied = 0;
    uint64_t m_iPrepared = 0;
    uint64_t m_iTimesCopied = 0;
    // Keys changed through their objects since the last preparation that the
    // record no longer lists (the copies caught up with them). While not
    // known, some such key may be missing here, and the next preparation
    // prepares the whole track.
    std::vector<const AnimKeyC*> m_aUnprepared;
    bool m_bUnpreparedKnown = true;
};
