#include "player/sdk/anim_controller.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "player/sdk/anim_key.h"
#include "player/sdk/doc_ownership.h"
#include "player/sdk/anim_key_maker.h"
#include "player/sdk/anim_key_views.h"
#include "player/sdk/chunk_fields.h"
#include "player/sdk/color.h"
#include "player/sdk/tick_math.h"
#include "player/sdk/undo_recorder.h"
#include "player/sdk/vec2f.h"
#include "player/sdk/vec3f.h"

using anim_track::CHUNK_VERSION;
using anim_track::key_time;
using anim_track::repeats;
using anim_track::TangentRulesC;
using anim_track::VALUE_KEY_VERSION;

namespace {

// Keys this close to a changed key (or to an end) read its tangents or values.
constexpr int PREPARE_REACH = 4;
// Segments that evaluation steps forward before it searches.
constexpr int FORWARD_REACH = 8;

// ease (u, a, b): reshapes u in [0, 1]; a shapes the start, b the end.
float ease(float u, float a, float b)
{
    if (u == 0.0f || u == 1.0f)
        return u;
    const float s = a + b;
    if (s > 1.0f) {
        a = a / s;
        b = b / s;
    }
    if (s == 0.0f)
        return u;
    const float k = 1.0f / (2.0f - a - b);
    if (u < a)
        return k * u * u / a;
    if (u < 1.0f - b)
        return k * (2.0f * u - a);
    return 1.0f - k * (1.0f - u) * (1.0f - u) / b;
}

// The value over one segment, of the kind AnimKeyC::segment_between gives;
// `e` is the eased share of the segment gone by.
constexpr int COMPONENTS = AnimControllerC::MAX_COMPONENTS;

// Step: the earlier key's value holds until the next key.
void step_segment(const float p0[COMPONENTS], float out[COMPONENTS]) { std::copy_n(p0, COMPONENTS, out); }

// Linear: straight from one value to the next.
void linear_segment(const float p0[COMPONENTS], const float p1[COMPONENTS], float e, float out[COMPONENTS])
{
    for (int c = 0; c < COMPONENTS; ++c)
        out[c] = p0[c] + e * (p1[c] - p0[c]);
}

// Smooth: the cubic from the earlier value along its out tangent `m0` to the
// later one along its in tangent `m1`.
void smooth_segment(const float p0[COMPONENTS], const float p1[COMPONENTS], const float m0[COMPONENTS],
                    const float m1[COMPONENTS], float e, float out[COMPONENTS])
{
    const float e2 = e * e;
    const float e3 = e2 * e;
    const float h00 = 2.0f * e3 - 3.0f * e2 + 1.0f;
    const float h01 = -2.0f * e3 + 3.0f * e2;
    const float h10 = e3 - 2.0f * e2 + e;
    const float h11 = e3 - e2;
    for (int c = 0; c < COMPONENTS; ++c)
        out[c] = h00 * p0[c] + h01 * p1[c] + h10 * m0[c] + h11 * m1[c];
}

// Keys whose evaluation fields a search fetches ahead: few enough lines.
constexpr int PREFETCH_KEYS = 48;

}  // namespace

void AnimControllerC::prefetch_fields(int first, int count) const
{
    const auto lines = [](const void* from, size_t bytes) {
        const char* at = static_cast<const char*>(from);
        for (size_t b = 0; b < bytes; b += 64)
            __builtin_prefetch(at + b);
        __builtin_prefetch(at + bytes - 1);
    };
    // Within the keys there are: a probe's neighbour on each side at most.
    const size_t lo = size_t(first > 0 ? first - 1 : 0);
    const size_t span = std::min(size_t(first) + size_t(count) + 1, size_t(key_count())) - lo;
    if (span == 0)
        return;
    // Both forms keep what evaluation reads in one record per key.
    if (packed()) {
        lines(m_oPacked.records.data() + lo * m_oPacked.stride(), span * m_oPacked.stride() * sizeof(float));
    } else if (m_oIndex.records_whole(m_aKeys.size(), m_iCount)) {
        lines(m_oIndex.records() + lo * m_oIndex.record_stride(), span * m_oIndex.record_stride() * sizeof(float));
    }
}

AnimControllerC::AnimControllerC(DocObjectI* source) : m_oIndex(source == nullptr) { set_source(source); }

AnimControllerC::~AnimControllerC()
{
    drop_keys();
    if (m_pKeyBlock)
        m_pKeyBlock->drop();
}

// A snapshot's keys tell the live track, and may outlive this track.
void AnimControllerC::drop_keys()
{
    m_oIndex.untell_all(m_aKeys);
    for (AnimKeyC* key : m_aKeys)
        DataObjectI::release(key);
    m_aKeys.clear();
    m_oIndex.clear();
    m_oPacked = PackedKeysC{};
}

FloatAnimKeyC* AnimControllerC::make_value_key()
{
    if (!m_pKeyBlock || m_pKeyBlock->get_free() == 0) {
        if (m_pKeyBlock)
            m_pKeyBlock->drop();
        // Blocks grow with the track, up to the size a load makes.
        m_pKeyBlock = FloatKeyBlockC::create(std::clamp(key_count(), 1, anim_track::MAX_BLOCK_KEYS));
    }
    return m_pKeyBlock->add(m_iCount);
}

AnimControllerC* AnimControllerC::create(int type)
{
    auto* track = new AnimControllerC();
    track->set_type(type);
    return track;
}

int AnimControllerC::component_count_of(int type)
{
    static constexpr int counts[] = {0, 1, 1, 2, 3, 4, 0};
    return type >= TYPE_NONE && type <= TYPE_FILE ? counts[type] : -1;
}

AnimControllerC* AnimControllerC::create() { return new AnimControllerC(); }

DocObjectI* AnimControllerC::create_from(DocObjectI* source) { return new AnimControllerC(source); }

void AnimControllerC::take_from(const AnimControllerC& track, bool copying)
{
    const doc_ownership::Take take = doc_ownership::how(*this, track, copying);
    if (take == doc_ownership::Take::NOTHING)
        return;
    m_iStartMode = track.m_iStartMode;
    m_iEndMode = track.m_iEndMode;
    if (take == doc_ownership::Take::COPY) {
        m_iCount = track.m_iCount;
        m_iType = track.m_iType;
    } else {
        set_type(track.m_iType);
    }
    // Packed keys are copied as they are: the copy makes its objects when it
    // is asked for them. Shared keys must be objects, the pointers taken.
    PackedKeysC packed;
    if (take == doc_ownership::Take::SHARE)
        track.make_key_objects();
    else
        packed = track.m_oPacked;
    // The other's keys are taken before this track lets go of its own: the
    // other may be a snapshot of this track, sharing them.
    std::vector<AnimKeyC*> keys = doc_ownership::take_parts(take, m_aKeys, track.m_aKeys);
    // Only the keys that go stop telling this track: an undo of one key
    // costs a pass over the lists, not a visit to every key besides.
    doc_ownership::let_go_of_dropped(m_aKeys, keys, [this](AnimKeyC* key) {
        m_oIndex.untell(key);
        doc_ownership::let_go(*this, key);
    });
    // The lists may name keys that went; the keys are prepared whole next,
    // as the ties are not known.
    m_oIndex.forget_edits();
    m_aKeys = std::move(keys);
    m_oPacked = std::move(packed);
    m_iTies = -1;
    // The mirror's room is kept: it is written whole again.
    mirror_keys();
}

int AnimControllerC::save(ChunkWriterI* writer)
{
    ChunkFieldWriterC out(writer);
    writer->begin_chunk(CHUNK_HEADER, CHUNK_VERSION);
    out(static_cast<uint8_t>(m_iCount))(static_cast<uint8_t>(m_iType));
    out(static_cast<uint8_t>(m_iStartMode))(static_cast<uint8_t>(m_iEndMode));
    writer->end_chunk();
    if (packed()) {
        // What FloatAnimKeyC::save writes for each.
        with_packed([&](const auto& keys) {
            for (int i = 0; i < m_oPacked.used; ++i) {
                writer->begin_chunk(CHUNK_FLOAT_KEY, CHUNK_VERSION);
                const auto key = keys.key(i);
                out(VALUE_KEY_VERSION)(static_cast<uint8_t>(key.get_component_count()));
                for (int c = 0; c < key.get_component_count(); ++c)
                    out(key.fields[c]);
                out(key.time)(static_cast<uint8_t>(key.flags & ~AnimKeyC::FLAG_SELECTED));
                out(key.get_ease_in())(key.get_ease_out())(key.get_tension())(key.get_continuity())(key.get_bias());
                writer->end_chunk();
            }
        });
        return out.result();
    }
    for (AnimKeyC* key : m_aKeys) {
        // The chunk follows the key's class, so that a load reads it back
        // with the same class whatever its flags say.
        const bool file_key = key->as_file_key() != nullptr;
        writer->begin_chunk(file_key ? CHUNK_FILE_KEY : CHUNK_FLOAT_KEY, CHUNK_VERSION);
        out.note(key->save(writer));
        writer->end_chunk();
    }
    return out.result();
}


AnimKeyC* AnimControllerC::get_key(int index) const
{
    make_key_objects();
    return index >= 0 && static_cast<size_t>(index) < m_aKeys.size() ? m_aKeys[index] : nullptr;
}

void AnimControllerC::del_key(int index)
{
    AnimKeyC* key = get_key(index);
    if (!key)
        return;
    // The whole track is prepared next, as the ties are not known.
    m_aKeys.erase(m_aKeys.begin() + index);
    m_oIndex.erase(m_aKeys, key, size_t(index));
    m_iTies = -1;
    if (m_pUndo)
        m_pUndo->record_event(key, UndoRecorderI::EVENT_REMOVED);
    else
        key->release();
}

AnimKeyC* AnimControllerC::find_key(int time) const
{
    make_key_objects();
    m_oIndex.catch_up(m_aKeys, m_iCount);
    // More keys changed through their objects than the record names: the
    // times are copied again, once, and searched until the next such edits.
    if (!times_current())
        mirror_keys();
    // The first key, in list order, at `time`: over keys in order, the
    // first a search finds at `time` or later.
    if (times_current()) {
        const int i = m_oIndex.first_at(time);
        return i >= 0 ? m_aKeys[size_t(i)] : nullptr;
    }
    // A snapshot keeps no copies (its keys tell the live track): it reads
    // the objects, which may be out of order.
    const auto it = std::find_if(m_aKeys.begin(), m_aKeys.end(), [time](const AnimKeyC* key) { return key->get_time() == time; });
    return it != m_aKeys.end() ? *it : nullptr;
}

AnimKeyC* AnimControllerC::add_key(int time)
{
    make_key_objects();
    AnimKeyC* key;
    if (m_iType == TYPE_FILE) {
        auto* file_key = new FileAnimKeyC();
        const int index = key_in_effect(time);
        if (const auto* current = index >= 0 ? m_aKeys[index]->as_file_key() : nullptr) {
            file_key->set_file(current->get_file());
            file_key->set_time_scale(current->get_time_scale());
        }
        file_key->set_flags(AnimKeyC::FLAG_FILE);
        key = file_key;
    } else {
        FloatAnimKeyC* value_key = make_value_key();
        float values[MAX_COMPONENTS];
        evaluate(values, time);
        value_key->set_value(values);
        value_key->set_flags(m_iType == TYPE_INT ? AnimKeyC::FLAG_STEP : AnimKeyC::FLAG_SMOOTH);
        key = value_key;
    }
    key->set_time(time);
    m_oIndex.catch_up(m_aKeys, m_iCount);
    if (!times_current() || !m_oIndex.sorted()) {
        // Keys a caller may have moved out of order: appended, all sorted
        // and prepared (which copies them all, the new key told).
        m_aKeys.push_back(key);
        sort_keys();
        prepare();
        if (m_pUndo)
            m_pUndo->record_event(key, UndoRecorderI::EVENT_ADDED);
        return key;
    }
    // After the keys at the same time, where a stable sort puts it. A tie
    // with the key before it is listed when the track prepares around it.
    const int index = upper_key(time);
    m_aKeys.insert(m_aKeys.begin() + index, key);
    for (int& at : m_aTies)
        at += at >= index ? 1 : 0;
    m_oIndex.insert(m_aKeys, m_iCount, size_t(index), time);
    prepare_around(index);
    if (m_pUndo)
        m_pUndo->record_event(key, UndoRecorderI::EVENT_ADDED);
    return key;
}

void AnimControllerC::sort_keys()
{
    make_key_objects();
    const auto earlier = [](const AnimKeyC* a, const AnimKeyC* b) { return a->get_time() < b->get_time(); };
    // Loaded keys are stored in order already.
    if (!std::is_sorted(m_aKeys.begin(), m_aKeys.end(), earlier))
        std::stable_sort(m_aKeys.begin(), m_aKeys.end(), earlier);
    mirror_keys();
    m_iTies = -1;
}

void AnimControllerC::count_ties()
{
    m_aTies.clear();
    const int n = key_count();
    for (int i = 1; i < n; ++i) {
        if (time_at(i - 1) >= time_at(i))
            m_aTies.push_back(i);
    }
    m_iTies = static_cast<int>(m_aTies.size());
}

void AnimControllerC::update_tie(int index)
{
    if (index < 1 || index >= key_count())
        return;
    const bool tie = time_at(index - 1) >= time_at(index);
    const auto at = std::lower_bound(m_aTies.begin(), m_aTies.end(), index);
    const bool listed = at != m_aTies.end() && *at == index;
    if (tie && !listed)
        m_aTies.insert(at, index);
    else if (!tie && listed)
        m_aTies.erase(at);
    m_iTies = static_cast<int>(m_aTies.size());
}

void AnimControllerC::prepare()
{
    const int n = key_count();
    if (n < 2 || m_iType == TYPE_FILE)
        return;

    std::vector<UndoRecorderI*> previous;
    if (m_pUndo) {
        // Each key's edit is recorded.
        make_key_objects();
        for (AnimKeyC* key : m_aKeys)
            previous.push_back(key->begin_edit(m_pUndo));
    }

    const KeyRange all{0, n - 1};
    prepare_ranges(&all, 1);
    count_ties();
    m_iPreparedSpan = static_cast<int64_t>(time_at(n - 1)) - time_at(0);
    m_oIndex.prepared_all();

    for (size_t i = 0; i < previous.size(); ++i)
        m_aKeys[i]->set_undo(previous[i]);
    if (!packed())
        mirror_keys();
}

void AnimControllerC::prepare_around(int index)
{
    const int n = key_count();
    if (n < 2 || m_iType == TYPE_FILE)
        return;
    const int64_t span = static_cast<int64_t>(time_at(n - 1)) - time_at(0);
    // Under an undo recorder every key is recorded, as prepare() does.
    if (m_pUndo || m_iTies < 0 || n <= 4 * PREPARE_REACH || index < 0 || index >= n) {
        prepare();
        return;
    }
    // The key at `index`, and every key changed through its object since the
    // last preparation: their neighbours are prepared too, so the track ends
    // as prepare() leaves it. Too many of them, or one a search does not
    // find, and the whole track is.
    std::vector<int>& changed = m_aChanged;
    changed.assign(1, index);
    if (!packed() && m_oIndex.edited_since_prepared()) {
        if (!m_oIndex.changed_known() || m_oIndex.changed_count() > size_t(n) / (2 * PREPARE_REACH + 2)) {
            prepare();
            return;
        }
        const auto add = [&](const AnimKeyC* key) {
            if (key == m_aKeys[size_t(index)])
                return true;
            const int at = index_of(key);
            changed.push_back(at);
            return at >= 0;
        };
        if (!m_oIndex.each_changed(add)) {
            prepare();
            return;
        }
    }
    // A changed key not strictly between its neighbours' times (moved onto
    // or past one through its object) makes a tie with that neighbour, and
    // one moved away unmakes it.
    for (int at : changed) {
        update_tie(at);
        update_tie(at + 1);
    }
    // The end keys are recomputed every time, since the rules there read
    // tangents that a later rule writes.
    std::vector<KeyRange>& ranges = m_aRanges;
    ranges.clear();
    ranges.push_back({0, PREPARE_REACH - 1});
    ranges.push_back({n - PREPARE_REACH, n - 1});
    const auto around = [&](int first, int last) {
        ranges.push_back({std::max(first - PREPARE_REACH, 0), std::min(last + PREPARE_REACH, n - 1)});
    };
    for (int at : changed)
        around(at, at);
    // The two keys of a tie take the span into their tangents: a new span
    // reaches them wherever they are. So many ties that their keys are most
    // of the track, and the whole track is prepared.
    if (span != m_iPreparedSpan && !m_aTies.empty()) {
        if (m_aTies.size() > size_t(n) / (2 * PREPARE_REACH + 2)) {
            prepare();
            return;
        }
        for (int at : m_aTies)
            around(at - 1, at);
    }
    std::sort(ranges.begin(), ranges.end(), [](const KeyRange& a, const KeyRange& b) { return a.first < b.first; });
    size_t merged = 0;
    for (size_t k = 0; k < ranges.size(); ++k) {
        if (merged > 0 && ranges[k].first <= ranges[merged - 1].last + 1)
            ranges[merged - 1].last = std::max(ranges[merged - 1].last, ranges[k].last);
        else
            ranges[merged++] = ranges[k];
    }
    prepare_ranges(ranges.data(), int(merged));
    m_iPreparedSpan = span;
    m_oIndex.prepared_changed();
    if (!packed())
        m_oIndex.copied_prepared(m_aKeys, m_iCount, ranges.data(), int(merged));
}

void AnimControllerC::prepare_key(const AnimKeyC* key)
{
    const int index = key ? index_of(key) : -1;
    if (index >= 0)
        prepare_around(index);
    else
        prepare();
}

int AnimControllerC::index_of(const AnimKeyC* key) const
{
    const int n = static_cast<int>(m_aKeys.size());
    int index = upper_key(static_cast<int64_t>(key->get_time()) - 1);
    while (index < n && m_aKeys[size_t(index)] != key && m_aKeys[size_t(index)]->get_time() == key->get_time())
        ++index;
    return index < n && m_aKeys[size_t(index)] == key ? index : -1;
}

// The one place a live object writes into parts its snapshots may share
// (see doc_ownership.h): the tangents of the key objects.
void AnimControllerC::prepare_ranges(const KeyRange* ranges, int range_count)
{
    const int n = key_count();
    const int64_t span = static_cast<int64_t>(time_at(n - 1)) - time_at(0);
    with_rules(n, m_iStartMode, m_iEndMode, span, [&](const auto& r) {
        // Calls `rule` for the keys of the ranges within [lo, hi], in order.
        auto each = [&](int lo, int hi, auto&& rule) {
            for (int k = 0; k < range_count; ++k) {
                const int last = std::min(hi, ranges[k].last);
                for (int i = std::max(lo, ranges[k].first); i <= last; ++i)
                    rule(i);
            }
        };
        const bool first_key = ranges[0].first == 0;
        const bool last_key = ranges[range_count - 1].last == n - 1;

        if (n == 2 && r.smooth(0) && r.smooth(1)) {
            TangentRulesC::two_keys(r.key(0), r.key(1));
            return;
        }
        if (range_count == 1 && first_key && last_key && n > 2) {
            // The whole track, with the results of the passes below. Middle
            // rules read only values: they go first, then the first rule
            // (which reads key 1's in tangent) and the start and end rules
            // (which read their neighbours' tangents).
            r.middle_rules(1, n - 2);
            r.first_rule();
            for (int j = 1; j <= n; ++j) {
                const int i = j - 1;
                if (i <= n - 2)
                    r.start_rule(i);
                if (i > 0)
                    r.end_rule(i);
            }
            r.last_rule();
            return;
        }
        for (int k = 0; k < range_count; ++k)
            r.middle_rules(std::max(1, ranges[k].first), std::min(n - 2, ranges[k].last));
        each(0, n - 2, [&](int i) { r.start_rule(i); });
        if (first_key)
            r.first_rule();
        each(1, n - 1, [&](int i) { r.end_rule(i); });
        if (last_key)
            r.last_rule();
    });
}

int AnimControllerC::upper_key(int64_t time) const
{
    if (const int32_t* times = trusted_times()) {
        // std::upper_bound's steps, so that keys a caller moved out of order
        // give the key they always gave. Once the keys left lie within a few
        // lines of times, the fields of all of them are fetched while the
        // last probes run: evaluation then finds its two keys in the cache.
        int first = 0;
        int len = key_count();
        bool fetched = false;
        while (len > 0) {
            if (!fetched && len <= PREFETCH_KEYS) {
                fetched = true;
                prefetch_fields(first, len);
            }
            const int half = len >> 1;
            const int middle = first + half;
            if (time < times[middle]) {
                len = half;
            } else {
                first = middle + 1;
                len = len - half - 1;
            }
        }
        return first;
    }
    return upper_key_of_objects(time);
}

int AnimControllerC::upper_key_of_objects(int64_t time) const
{
    const auto it = std::upper_bound(m_aKeys.begin(), m_aKeys.end(), time,
                                     [](int64_t t, const AnimKeyC* key) { return t < key->get_time(); });
    return static_cast<int>(it - m_aKeys.begin());
}

int AnimControllerC::segment_at(int64_t time) const
{
    const int n = key_count();
    const int cached = m_iSegment.load(std::memory_order_relaxed);
    // Playback moves forward by a few keys a frame: step there from the last
    // segment over the contiguous times, where the last search or step left
    // them in the cache. A seek anywhere else pays one probe for it. Only
    // over times in order does the step end where the search does (packed
    // times always are); keys moved out of order are searched every time.
    const int32_t* times = trusted_times();
    if (times && (packed() || m_oIndex.sorted()) && cached >= 0 && cached < n - 1 && times[cached] <= time &&
        time < times[std::min(cached + FORWARD_REACH, n - 1)]) {
        int i = cached;
        while (time >= times[i + 1])
            ++i;
        if (i != cached)
            m_iSegment.store(i, std::memory_order_relaxed);
        return i;
    }
    const int found = upper_key(time) - 1;
    m_iSegment.store(found, std::memory_order_relaxed);
    return found;
}

int AnimControllerC::key_in_effect(int time) const
{
    const int n = key_count();
    if (n == 0)
        return -1;
    if (time_at(0) >= time)
        return 0;
    if (time >= time_at(n - 1))
        return n - 1;
    return segment_at(time);
}

int AnimControllerC::out_of_range_key(int64_t& time) const
{
    const int n = key_count();
    const int64_t first = time_at(0);
    const int64_t last = time_at(n - 1);
    const int64_t span = last - first;
    // Keys all at one time leave no span to repeat: hold the end key.
    if (time < first) {
        if (!repeats(m_iStartMode) || span <= 0)
            return 0;
        time = last + (time - first) % span;
    } else if (time >= last) {
        if (!repeats(m_iEndMode) || span <= 0)
            return n - 1;
        time = first + (time - first) % span;
    }
    return -1;
}

void AnimControllerC::evaluate(float out[MAX_COMPONENTS], int time) const
{
    std::fill_n(out, MAX_COMPONENTS, 0.0f);
    const int n = key_count();
    if (n == 0)
        return;
    const auto run = [&](const auto& keys) {
        if (n == 1) {
            keys.values_of(0, out);
            return;
        }
        int64_t t = time;
        const int chosen = out_of_range_key(t);
        if (chosen >= 0) {
            keys.values_of(chosen, out);
            return;
        }
        if (keys.time(0) >= t) {
            keys.values_of(0, out);
            return;
        }
        if (keys.time(n - 1) <= t) {
            keys.values_of(n - 1, out);
            return;
        }
        const int i = segment_at(t) + 1;
        float p0[MAX_COMPONENTS];
        float p1[MAX_COMPONENTS];
        keys.values_of(i - 1, p0);
        keys.values_of(i, p1);
        const AnimKeyC::Segment segment = AnimKeyC::segment_between(keys.flag_bits(i - 1), keys.flag_bits(i));
        if (segment == AnimKeyC::Segment::STEP) {
            step_segment(p0, out);
            return;
        }
        const int64_t t0 = keys.time(i - 1);
        const float u = static_cast<float>(t - t0) / static_cast<float>(static_cast<int64_t>(keys.time(i)) - t0);
        const float e = ease(u, keys.ease_out(i - 1), keys.ease_in(i));
        if (segment == AnimKeyC::Segment::LINEAR) {
            linear_segment(p0, p1, e, out);
            return;
        }
        float m0[MAX_COMPONENTS];
        float m1[MAX_COMPONENTS];
        for (int c = 0; c < MAX_COMPONENTS; ++c) {
            m0[c] = keys.out_tangent(i - 1, c);
            m1[c] = keys.in_tangent(i, c);
        }
        smooth_segment(p0, p1, m0, m1, e, out);
    };
    if (packed())
        with_packed(run);
    else if (mirror_current())
        with_mirror(run);
    else
        run(ObjectViewC{m_aKeys.data()});
}

void AnimControllerC::get_step_value(FileHandleC*& handle, int& local_time, int time) const
{
    handle = nullptr;
    local_time = 0;
    // Packed keys are value keys.
    if (m_aKeys.empty() || packed())
        return;
    int64_t t = time;
    int index = 0;
    if (m_aKeys.size() > 1) {
        index = out_of_range_key(t);
        if (index < 0)
            index = key_in_effect(static_cast<int>(t));
    }
    const auto* key = m_aKeys[index]->as_file_key();
    if (!key)
        return;
    handle = key->get_file();
    const int64_t into_key = t + key->get_time_offset() - key->get_time();
    local_time = truncate_to_int(key->get_time_scale() * static_cast<float>(into_key));
}

ColorC* AnimControllerC::get_color(ColorC* out, int time) const
{
    float values[MAX_COMPONENTS];
    evaluate(values, time);
    *out = ColorC(values[0], values[1], values[2], values[3]);
    return out;
}

Vec3fC* AnimControllerC::get_vector3(Vec3fC* out, int time) const
{
    float values[MAX_COMPONENTS];
    evaluate(values, time);
    out->x = values[0];
    out->y = values[1];
    out->z = values[2];
    return out;
}

Vec2fC* AnimControllerC::get_vector2(Vec2fC* out, int time) const
{
    float values[MAX_COMPONENTS];
    evaluate(values, time);
    out->x = values[0];
    out->y = values[1];
    return out;
}

void AnimControllerC::get_float(float& out, int time) const
{
    float values[MAX_COMPONENTS];
    evaluate(values, time);
    out = values[0];
}

void AnimControllerC::get_int(int& out, int time) const
{
    float values[MAX_COMPONENTS];
    evaluate(values, time);
    out = truncate_to_int(values[0]);
}

void AnimControllerC::get_values(float* out, int time) const
{
    float values[MAX_COMPONENTS];
    evaluate(values, time);
    std::copy_n(values, std::clamp(m_iCount, 0, MAX_COMPONENTS), out);
}

int AnimControllerC::get_first_time() const { return key_count() == 0 ? 0 : time_at(0); }

int AnimControllerC::get_last_time() const { return key_count() == 0 ? 0 : time_at(key_count() - 1); }

void AnimControllerC::set_type(int type)
{
    m_iType = type;
    const int count = component_count_of(type);
    if (count >= 0)
        m_iCount = count;
}
