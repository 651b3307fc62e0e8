// The copies a track keeps of its key objects, and the one rule of when they
// are current.
#include "player/sdk/anim_key_index.h"

#include <algorithm>
#include <cstring>

#include "player/sdk/anim_key_views.h"

void AnimKeyIndexC::RecordsC::resize(size_t keys) { records.resize(keys * stride()); }

void AnimKeyIndexC::RecordsC::insert_slot(size_t index)
{
    records.insert(records.begin() + std::ptrdiff_t(index * stride()), stride(), 0.0f);
    ++used;
}

void AnimKeyIndexC::RecordsC::erase_slot(size_t index)
{
    records.erase(records.begin() + std::ptrdiff_t(index * stride()),
                  records.begin() + std::ptrdiff_t((index + 1) * stride()));
    --used;
}

size_t AnimKeyIndexC::TimesC::place_of(int32_t time) const
{
    if (sorted())
        return size_t(std::lower_bound(at.begin(), at.end(), time) - at.begin());
    return size_t(std::lower_bound(by_time.begin(), by_time.end(), time,
                                   [this](int32_t i, int32_t t) { return at[size_t(i)] < t; }) -
                  by_time.begin());
}

int AnimKeyIndexC::TimesC::first_at(int32_t time) const
{
    const size_t place = place_of(time);
    if (place == at.size())
        return -1;
    const size_t i = index_at_place(place);
    return at[i] == time ? static_cast<int>(i) : -1;
}

int AnimKeyIndexC::TimesC::index_near(int32_t time, const AnimKeyC* key, const KeysC& keys) const
{
    const size_t n = at.size();
    const size_t place = place_of(time);
    for (size_t d = 0; d < n; ++d) {
        const bool after = place + d < n;
        const bool before = d < place;
        if (!after && !before)
            break;
        ++stepped;
        if (after && keys[index_at_place(place + d)] == key)
            return static_cast<int>(index_at_place(place + d));
        if (before && keys[index_at_place(place - 1 - d)] == key)
            return static_cast<int>(index_at_place(place - 1 - d));
    }
    return -1;
}

void AnimKeyIndexC::TimesC::clear()
{
    at.clear();
    by_time.clear();
    descents = 0;
}

void AnimKeyIndexC::TimesC::assign(const KeysC& keys)
{
    const size_t n = keys.size();
    at.resize(n);
    descents = 0;
    for (size_t i = 0; i < n; ++i) {
        at[i] = anim_track::key_time(keys[i]);
        descents += i > 0 && at[i - 1] > at[i] ? 1 : 0;
    }
    by_time.resize(n);
    for (size_t i = 0; i < n; ++i)
        by_time[i] = static_cast<int32_t>(i);
    if (!sorted()) {
        std::stable_sort(by_time.begin(), by_time.end(),
                         [this](int32_t a, int32_t b) { return at[size_t(a)] < at[size_t(b)]; });
    }
}

void AnimKeyIndexC::TimesC::set(size_t index, int32_t time)
{
    if (at[index] == time)
        return;
    // The key's place by time moves over the keys its time passes: a shift
    // of those, not a new sort.
    const int32_t i = static_cast<int32_t>(index);
    const auto before = [this](int32_t a, std::pair<int32_t, int32_t> b) {
        return at[size_t(a)] != b.first ? at[size_t(a)] < b.first : a < b.second;
    };
    const auto from = std::lower_bound(by_time.begin(), by_time.end(), std::pair(at[index], i), before);
    const bool later = time > at[index];
    // Only the pairs on either side of the key change.
    const size_t first = index > 0 ? index - 1 : index;
    descents -= descent(first) + (first != index ? descent(index) : 0);
    at[index] = time;
    descents += descent(first) + (first != index ? descent(index) : 0);
    if (later)
        std::rotate(from, from + 1, std::lower_bound(from + 1, by_time.end(), std::pair(time, i), before));
    else
        std::rotate(std::lower_bound(by_time.begin(), from, std::pair(time, i), before), from, from + 1);
}

void AnimKeyIndexC::TimesC::insert_in_order(size_t index, int32_t time)
{
    at.insert(at.begin() + std::ptrdiff_t(index), time);
    by_time.push_back(static_cast<int32_t>(by_time.size()));
}

void AnimKeyIndexC::TimesC::erase(size_t index)
{
    if (index > 0)
        descents -= descent(index - 1);
    descents -= descent(index);
    at.erase(at.begin() + std::ptrdiff_t(index));
    if (index > 0)
        descents += descent(index - 1);
    const int32_t gone = static_cast<int32_t>(index);
    by_time.erase(std::find(by_time.begin(), by_time.end(), gone));
    for (int32_t& i : by_time)
        i -= i > gone ? 1 : 0;
}

bool AnimKeyIndexC::copy_record(const KeysC& keys, size_t index)
{
    const FloatAnimKeyC* key = keys[index]->as_value_key();
    const int n = m_oRecords.count;
    if (!key || key->get_component_count() != n)
        return false;
    float* record = m_oRecords.records.data() + index * m_oRecords.stride();
    for (int c = 0; c < n; ++c) {
        record[c] = key->value_at(c);
        record[n + c] = key->in_tangent_at(c);
        record[2 * n + c] = key->out_tangent_at(c);
    }
    record[3 * n] = key->get_ease_in();
    record[3 * n + 1] = key->get_ease_out();
    const uint32_t flags = static_cast<uint32_t>(key->get_flags());
    std::memcpy(record + 3 * n + 2, &flags, sizeof flags);
    return true;
}

void AnimKeyIndexC::clear()
{
    m_oTimes.clear();
    m_oRecords = RecordsC{};
}

void AnimKeyIndexC::forget_edits()
{
    m_oEdits.restart();
    m_aUnprepared.clear();
    m_bUnpreparedKnown = true;
}

void AnimKeyIndexC::untell_all(const KeysC& keys)
{
    // A snapshot's keys tell the live track, and may outlive the snapshot.
    if (!m_bKeeps)
        return;
    for (AnimKeyC* key : keys)
        untell(key);
    // The keys are dropped or all taken afresh, and keys taken afresh are
    // prepared whole.
    forget_edits();
}

void AnimKeyIndexC::prepared_all()
{
    m_iPrepared = m_oEdits.count();
    m_aUnprepared.clear();
    m_bUnpreparedKnown = true;
}

size_t AnimKeyIndexC::changed_count() const
{
    int count = 0;
    m_oEdits.listed(count);
    return m_aUnprepared.size() + size_t(count);
}

void AnimKeyIndexC::restart_record(size_t keys)
{
    int count = 0;
    const AnimKeyC* const* listed = m_oEdits.listed(count);
    if (edited_since_prepared() && m_bUnpreparedKnown) {
        // Beyond this many the whole track is prepared anyway.
        if (m_aUnprepared.size() + size_t(count) > keys / 8 + 8) {
            m_aUnprepared.clear();
            m_bUnpreparedKnown = false;
        } else {
            for (int k = 0; k < count; ++k) {
                if (m_aUnprepared.empty() || m_aUnprepared.back() != listed[k])
                    m_aUnprepared.push_back(listed[k]);
            }
        }
    }
    m_oEdits.restart();
}

void AnimKeyIndexC::copy_all(const KeysC& keys, int count)
{
    m_oRecords.used = 0;
    if (!m_bKeeps) {
        clear();
        return;
    }
    // Counted before the objects are read: an edit meanwhile leaves the
    // copies behind, never ahead.
    const uint64_t edits = m_oEdits.count();
    const size_t n = keys.size();
    m_oTimes.assign(keys);
    ++m_iTimesCopied;
    m_iCopied = edits;
    // Edits before the copies need not be listed for the copies any more.
    restart_record(n);
    bool records = n != 0 && count >= 0 && count <= FloatAnimKeyC::MAX_COMPONENTS;
    if (records) {
        m_oRecords.count = count;
        m_oRecords.resize(n);
    }
    // One visit to each key: it tells this index from now on (no edit comes
    // between the count and here), and is copied.
    for (size_t i = 0; i < n; ++i) {
        keys[i]->tell_edits_to(&m_oEdits);
        records = records && copy_record(keys, i);
    }
    if (records)
        m_oRecords.used = static_cast<int>(n);
    else
        m_oRecords = RecordsC{};
}

void AnimKeyIndexC::catch_up(const KeysC& keys, int count)
{
    if (!m_bKeeps || current(keys.size()) || m_oTimes.size() != keys.size())
        return;
    const AnimKeyC* const* listed;
    int edited;
    if (!m_oEdits.edited_since(m_iCopied, listed, edited))
        return;
    // So many that copying every time costs less than finding each.
    if (size_t(edited) * 16 > keys.size())
        return;
    const uint64_t edits = m_oEdits.count();
    bool records = records_whole(keys.size(), count);
    for (int k = 0; k < edited; ++k) {
        const int32_t time = anim_track::key_time(listed[k]);
        const int at = m_oTimes.index_near(time, listed[k], keys);
        if (at < 0)
            return;
        m_oTimes.set(size_t(at), time);
        if (records && !copy_record(keys, size_t(at))) {
            m_oRecords = RecordsC{};
            records = false;
        }
    }
    m_iCopied = edits;
    restart_record(keys.size());
}

void AnimKeyIndexC::copy_ranges(const KeysC& keys, int count, const RangeC* ranges, int range_count)
{
    if (!m_bKeeps || m_oTimes.size() != keys.size())
        return;
    // The ranges hold every key the record lists since the last preparation,
    // and the copies are never older than that preparation (each one that
    // prepares copies too, or leaves the keys packed), so the ranges hold
    // every key changed since the copies.
    const uint64_t edits = m_oEdits.count();
    // Records that were dropped stay so until the next whole copy.
    bool records = records_whole(keys.size(), count);
    for (int k = 0; k < range_count; ++k) {
        for (int i = ranges[k].first; i <= ranges[k].last; ++i) {
            m_oTimes.set(size_t(i), anim_track::key_time(keys[size_t(i)]));
            if (records && !copy_record(keys, size_t(i))) {
                m_oRecords = RecordsC{};
                records = false;
            }
        }
    }
    m_iCopied = edits;
}

void AnimKeyIndexC::copied_prepared(const KeysC& keys, int count, const RangeC* ranges, int range_count)
{
    copy_ranges(keys, count, ranges, range_count);
    // Every key the record listed was prepared and copied again.
    if (m_iCopied == m_iPrepared)
        m_oEdits.restart();
    m_aUnprepared.clear();
}

void AnimKeyIndexC::insert(const KeysC& keys, int count, size_t index, int32_t time)
{
    if (m_bKeeps)
        keys[index]->tell_edits_to(&m_oEdits);
    if (m_oTimes.size() + 1 == keys.size())
        m_oTimes.insert_in_order(index, time);
    // The new key's setters were not counted: its slot is filled here, and
    // whether the copies are current stays the record's to say.
    if (records_whole(keys.size() - 1, count)) {
        m_oRecords.insert_slot(index);
        if (!copy_record(keys, index))
            m_oRecords = RecordsC{};
    } else {
        m_oRecords = RecordsC{};
    }
}

void AnimKeyIndexC::erase(const KeysC& keys, AnimKeyC* key, size_t index)
{
    // The key may go before the track: no list may name it.
    untell(key);
    m_oEdits.restart();
    m_aUnprepared.clear();
    if (m_oTimes.size() == keys.size() + 1)
        m_oTimes.erase(index);
    if (records_whole(keys.size() + 1, m_oRecords.count))
        m_oRecords.erase_slot(index);
    else
        m_oRecords = RecordsC{};
}
