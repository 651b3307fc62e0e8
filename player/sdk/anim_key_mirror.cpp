// The mirror of a track's key objects: their times and the fields evaluation
// reads, kept in step by the track's own edits.
#include <algorithm>
#include <cstring>

#include "player/sdk/anim_controller.h"
#include "player/sdk/anim_key.h"
#include "player/sdk/anim_key_views.h"

void AnimControllerC::MirrorKeysC::resize(size_t keys)
{
    times.resize(keys);
    records.resize(keys * stride());
}

void AnimControllerC::MirrorKeysC::insert_slot(size_t index)
{
    times.insert(times.begin() + std::ptrdiff_t(index), 0);
    records.insert(records.begin() + std::ptrdiff_t(index * stride()), stride(), 0.0f);
    ++used;
}

void AnimControllerC::MirrorKeysC::erase_slot(size_t index)
{
    times.erase(times.begin() + std::ptrdiff_t(index));
    records.erase(records.begin() + std::ptrdiff_t(index * stride()),
                  records.begin() + std::ptrdiff_t((index + 1) * stride()));
    --used;
}

bool AnimControllerC::mirror_key(size_t index) const
{
    const FloatAnimKeyC* key = m_aKeys[index]->as_value_key();
    const int n = m_oMirror.count;
    if (!key || key->get_component_count() != n)
        return false;
    m_oMirror.times[index] = key->get_time();
    // The search copy stays equal to the mirror's times, so a search over
    // either gives the same key.
    if (m_aTimes.size() == m_aKeys.size())
        m_aTimes[index] = key->get_time();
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

void AnimControllerC::mirror_keys() const
{
    // Counted before the objects are read: an edit meanwhile leaves the
    // mirror behind, never ahead.
    const uint64_t edits = AnimKeyC::edit_count();
    const size_t n = m_aKeys.size();
    m_aTimes.resize(n);
    for (size_t i = 0; i < n; ++i)
        m_aTimes[i] = anim_track::key_time(m_aKeys[i]);
    m_oMirror.used = 0;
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
    m_iMirrored = edits;
}

void AnimControllerC::mirror_range(int first, int last, const AnimKeyC* edited)
{
    // A mirror that was dropped stays so until the next whole mirroring.
    if (m_oMirror.used == 0 || size_t(m_oMirror.used) != m_aKeys.size() || m_oMirror.count != m_iCount)
        return;
    if (!AnimKeyC::edited_only(edited, m_iMirrored)) {
        mirror_keys();
        return;
    }
    const uint64_t edits = AnimKeyC::edit_count();
    for (int i = first; i <= last; ++i) {
        if (!mirror_key(size_t(i))) {
            m_oMirror = MirrorKeysC{};
            return;
        }
    }
    m_iMirrored = edits;
}
