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

int AnimControllerC::KeyTimesC::first_at(int32_t time) const
{
    const int n = static_cast<int>(at.size());
    if (sorted()) {
        const int i = static_cast<int>(std::lower_bound(at.begin(), at.end(), time) - at.begin());
        return i < n && at[size_t(i)] == time ? i : -1;
    }
    if (by_time.size() != at.size()) {
        by_time.resize(at.size());
        for (int i = 0; i < n; ++i)
            by_time[size_t(i)] = i;
        std::sort(by_time.begin(), by_time.end(),
                  [this](int32_t a, int32_t b) { return at[size_t(a)] != at[size_t(b)] ? at[size_t(a)] < at[size_t(b)] : a < b; });
    }
    const auto it = std::lower_bound(by_time.begin(), by_time.end(), time,
                                     [this](int32_t i, int32_t t) { return at[size_t(i)] < t; });
    return it != by_time.end() && at[size_t(*it)] == time ? *it : -1;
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
    by_time.clear();
    descents = 0;
    for (size_t i = 0; i < n; ++i) {
        at[i] = anim_track::key_time(keys[i]);
        descents += i > 0 && at[i - 1] > at[i] ? 1 : 0;
    }
}

void AnimControllerC::KeyTimesC::set(size_t index, int32_t time)
{
    if (at[index] != time && by_time.size() == at.size()) {
        // The key moves within the indices by time: a shift, not a new sort.
        const auto before = [this](int32_t a, std::pair<int32_t, int32_t> b) {
            return at[size_t(a)] != b.first ? at[size_t(a)] < b.first : a < b.second;
        };
        const int32_t i = static_cast<int32_t>(index);
        by_time.erase(std::lower_bound(by_time.begin(), by_time.end(), std::pair(at[index], i), before));
        by_time.insert(std::lower_bound(by_time.begin(), by_time.end(), std::pair(time, i), before), i);
    }
    // Only the pairs on either side of the key change.
    const size_t before = index > 0 ? index - 1 : index;
    descents -= descent(before) + (before != index ? descent(index) : 0);
    at[index] = time;
    descents += descent(before) + (before != index ? descent(index) : 0);
    if (sorted())
        by_time.clear();
}

void AnimControllerC::KeyTimesC::insert_in_order(size_t index, int32_t time)
{
    at.insert(at.begin() + std::ptrdiff_t(index), time);
}

void AnimControllerC::KeyTimesC::erase(size_t index)
{
    by_time.clear();
    if (index > 0)
        descents -= descent(index - 1);
    descents -= descent(index);
    at.erase(at.begin() + std::ptrdiff_t(index));
    if (index > 0)
        descents += descent(index - 1);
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
    // The list may name keys that go now.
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
    for (AnimKeyC* key : m_aKeys)
        key->tell_edits_to(&m_oEdits);
    // Counted before the objects are read: an edit meanwhile leaves the
    // copies behind, never ahead.
    const uint64_t edits = m_oEdits.count();
    const size_t n = m_aKeys.size();
    m_oTimes.assign(m_aKeys);
    m_iMirrored = edits;
    // Edits before the copies need not be listed any more: a preparation
    // that began before them finds its start lies before the list's, and
    // prepares the whole track.
    m_oEdits.restart();
    if (n == 0 || m_iType == TYPE_FILE || m_iCount < 0 || m_iCount > MAX_COMPONENTS) {
        m_oMirror = MirrorKeysC{};
        return;
    }
    m_oMirror.count = m_iCount;
    m_oMirror.resize(n);
    for (size_t i = 0; i < n; ++i) {
        if (!mirror_key(i)) {
            m_oMirror = MirrorKeysC{};
            return;
        }
    }
    m_oMirror.used = static_cast<int>(n);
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
