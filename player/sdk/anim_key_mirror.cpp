// The mirror of a track's key objects: their times and the fields evaluation
// reads, kept in step by the track's own edits.
#include <algorithm>
#include <cstring>

#include "player/sdk/anim_controller.h"
#include "player/sdk/anim_key.h"
#include "player/sdk/anim_key_views.h"

void AnimControllerC::MirrorKeysC::resize(size_t keys) { records.resize(keys * stride()); }

void AnimControllerC::MirrorKeysC::insert_slot(size_t index)
{
    records.insert(records.begin() + std::ptrdiff_t(index * stride()), stride(), 0.0f);
    ++used;
}

void AnimControllerC::MirrorKeysC::erase_slot(size_t index)
{
    records.erase(records.begin() + std::ptrdiff_t(index * stride()),
                  records.begin() + std::ptrdiff_t((index + 1) * stride()));
    --used;
}

size_t AnimControllerC::KeyTimesC::place_of(int32_t time) const
{
    if (sorted())
        return size_t(std::lower_bound(at.begin(), at.end(), time) - at.begin());
    return size_t(std::lower_bound(by_time.begin(), by_time.end(), time,
                                   [this](int32_t i, int32_t t) { return at[size_t(i)] < t; }) -
                  by_time.begin());
}

int AnimControllerC::KeyTimesC::first_at(int32_t time) const
{
    const size_t place = place_of(time);
    if (place == at.size())
        return -1;
    const size_t i = index_at_place(place);
    return at[i] == time ? static_cast<int>(i) : -1;
}

int AnimControllerC::KeyTimesC::index_near(int32_t time, const AnimKeyC* key, const std::vector<AnimKeyC*>& keys) const
{
    const size_t n = at.size();
    const size_t place = place_of(time);
    for (size_t d = 0; d < n; ++d) {
        const bool after = place + d < n;
        const bool before = d < place;
        if (!after && !before)
            break;
        if (after && keys[index_at_place(place + d)] == key)
            return static_cast<int>(index_at_place(place + d));
        if (before && keys[index_at_place(place - 1 - d)] == key)
            return static_cast<int>(index_at_place(place - 1 - d));
    }
    return -1;
}

void AnimControllerC::KeyTimesC::clear()
{
    at.clear();
    by_time.clear();
    descents = 0;
}

void AnimControllerC::KeyTimesC::assign(const std::vector<AnimKeyC*>& keys)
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

void AnimControllerC::KeyTimesC::set(size_t index, int32_t time)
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

void AnimControllerC::KeyTimesC::insert_in_order(size_t index, int32_t time)
{
    at.insert(at.begin() + std::ptrdiff_t(index), time);
    by_time.push_back(static_cast<int32_t>(by_time.size()));
}

void AnimControllerC::KeyTimesC::erase(size_t index)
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

bool AnimControllerC::mirror_key(size_t index) const
{
    const FloatAnimKeyC* key = m_aKeys[index]->as_value_key();
    const int n = m_oMirror.count;
    if (!key || key->get_component_count() != n)
        return false;
    float* record = m_oMirror.records.data() + index * m_oMirror.stride();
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

void AnimControllerC::untell_keys() const
{
    for (AnimKeyC* key : m_aKeys)
        key->untell_edits_to(&m_oEdits);
    // The lists may name keys that go now. The keys are dropped or all taken
    // afresh, and keys taken afresh are prepared whole.
    m_oEdits.restart();
    m_aUnprepared.clear();
    m_bUnpreparedKnown = true;
}

void AnimControllerC::restart_record() const
{
    int count = 0;
    const AnimKeyC* const* listed = m_oEdits.listed(count);
    if (m_oEdits.count() != m_iPrepared && m_bUnpreparedKnown) {
        // Beyond this many the whole track is prepared anyway.
        if (m_aUnprepared.size() + size_t(count) > m_aKeys.size() / 8 + 8) {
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

void AnimControllerC::mirror_keys() const
{
    m_oMirror.used = 0;
    // A snapshot's keys are the live track's: they tell it, not the snapshot,
    // so the snapshot keeps no copies and reads its objects.
    if (m_pSource) {
        m_oTimes.clear();
        m_oMirror = MirrorKeysC{};
        return;
    }
    // Counted before the objects are read: an edit meanwhile leaves the
    // copies behind, never ahead.
    const uint64_t edits = m_oEdits.count();
    const size_t n = m_aKeys.size();
    m_oTimes.assign(m_aKeys);
    ++m_iTimesCopied;
    m_iMirrored = edits;
    // Edits before the copies need not be listed for the copies any more.
    restart_record();
    bool records = n != 0 && m_iType != TYPE_FILE && m_iCount >= 0 && m_iCount <= MAX_COMPONENTS;
    if (records) {
        m_oMirror.count = m_iCount;
        m_oMirror.resize(n);
    }
    // One visit to each key: it tells this track from now on (no edit comes
    // between the count and here), and is copied.
    for (size_t i = 0; i < n; ++i) {
        m_aKeys[i]->tell_edits_to(&m_oEdits);
        records = records && mirror_key(i);
    }
    if (records)
        m_oMirror.used = static_cast<int>(n);
    else
        m_oMirror = MirrorKeysC{};
}

void AnimControllerC::mirror_ranges(const KeyRange* ranges, int range_count) const
{
    if (m_pSource || m_oTimes.size() != m_aKeys.size())
        return;
    // The ranges hold every key the record lists since the last preparation,
    // and the copies are never older than that preparation (each one that
    // prepares copies too, or leaves the keys packed), so the ranges hold
    // every key changed since the copies.
    const uint64_t edits = m_oEdits.count();
    // A mirror that was dropped stays so until the next whole mirroring.
    bool records = m_oMirror.used != 0 && size_t(m_oMirror.used) == m_aKeys.size() && m_oMirror.count == m_iCount;
    for (int k = 0; k < range_count; ++k) {
        for (int i = ranges[k].first; i <= ranges[k].last; ++i) {
            m_oTimes.set(size_t(i), anim_track::key_time(m_aKeys[size_t(i)]));
            if (records && !mirror_key(size_t(i))) {
                m_oMirror = MirrorKeysC{};
                records = false;
            }
        }
    }
    m_iMirrored = edits;
}
