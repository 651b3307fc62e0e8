// The mirror of a track's key objects: their times and the fields evaluation
// reads, laid out as packed keys, kept in step by the track's own edits.
#include <algorithm>

#include "player/sdk/anim_controller.h"
#include "player/sdk/anim_key.h"
#include "player/sdk/anim_key_views.h"

void AnimControllerC::PackedKeysC::insert_slot(size_t index)
{
    const size_t n = size_t(count);
    times.insert(times.begin() + std::ptrdiff_t(index), 0);
    flags.insert(flags.begin() + std::ptrdiff_t(index), 0);
    values.insert(values.begin() + std::ptrdiff_t(index * 3u * n), 3u * n, 0.0f);
    shape.insert(shape.begin() + std::ptrdiff_t(index * 5u), 5u, 0.0f);
    ++used;
}

void AnimControllerC::PackedKeysC::erase_slot(size_t index)
{
    const size_t n = size_t(count);
    times.erase(times.begin() + std::ptrdiff_t(index));
    flags.erase(flags.begin() + std::ptrdiff_t(index));
    values.erase(values.begin() + std::ptrdiff_t(index * 3u * n), values.begin() + std::ptrdiff_t((index + 1) * 3u * n));
    shape.erase(shape.begin() + std::ptrdiff_t(index * 5u), shape.begin() + std::ptrdiff_t((index + 1) * 5u));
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
    // Evaluation tests the low flag bits only.
    m_oMirror.flags[index] = static_cast<uint8_t>(key->get_flags());
    float* fields = m_oMirror.values.data() + index * 3u * size_t(n);
    for (int c = 0; c < n; ++c) {
        fields[c] = key->value_at(c);
        fields[n + c] = key->in_tangent_at(c);
        fields[2 * n + c] = key->out_tangent_at(c);
    }
    float* shape = m_oMirror.shape.data() + index * 5u;
    shape[0] = key->get_ease_in();
    shape[1] = key->get_ease_out();
    shape[2] = key->get_tension();
    shape[3] = key->get_continuity();
    shape[4] = key->get_bias();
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
        m_oMirror = PackedKeysC{};
        return;
    }
    m_oMirror.count = m_iCount;
    m_oMirror.times.resize(n);
    m_oMirror.flags.resize(n);
    m_oMirror.values.resize(n * 3u * size_t(m_iCount));
    m_oMirror.shape.resize(n * 5u);
    for (size_t i = 0; i < n; ++i) {
        if (!mirror_key(i)) {
            m_oMirror = PackedKeysC{};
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
            m_oMirror = PackedKeysC{};
            return;
        }
    }
    m_iMirrored = edits;
}
