// Loading a key track: value keys packed straight from their chunks, and
// the tangent rules run while the keys are still in the cache.
#include <algorithm>
#include <cstring>

#include "player/sdk/anim_controller.h"
#include "player/sdk/anim_key.h"
#include "player/sdk/anim_key_maker.h"
#include "player/sdk/anim_key_views.h"
#include "player/sdk/chunk_fields.h"
#include "player/sdk/chunk_reader.h"
#include "player/sdk/undo_recorder.h"

using anim_track::CHUNK_HEADER_BYTES;
using anim_track::CHUNK_VERSION;
using anim_track::KeyMakerC;
using anim_track::VALUE_KEY_VERSION;
using anim_track::with_count;

namespace {

// Where packed keys are written: the arrays' rows, raw, so that the loop's
// byte stores cannot make it reload them.
struct PackedRowsC {
    int32_t* times;
    float* records;
    float* shape;
    size_t room;
};

// How many packed keys the load-time rules are told of at once.
constexpr size_t KEYS_TOLD_AT_ONCE = 64;

uint32_t u32_at(const uint8_t* at)
{
    uint32_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

// The record FloatAnimKeyC::load_record reads, with its answers, written as
// key `k` of N components; false, with nothing written, when the bytes are
// not one whole record.
template <size_t N>
[[gnu::always_inline]] inline bool pack_record(const PackedRowsC& rows, size_t k, const uint8_t* data, uint32_t size)
{
    if (size < 2 || data[0] > VALUE_KEY_VERSION)
        return false;
    const int stored = data[1];
    if (size - 2 < stored * 4u + 4u + 1u + 5u * 4u)
        return false;
    const uint8_t* at = data + 2;
    // Values beyond the track's count are skipped, missing ones are zero;
    // the tangents start at zero.
    float* fields = rows.records + k * (3u * N + 3u);
    if (size_t(stored) == N) {
        // What the track's own keys store: one copy (a track of no
        // components has no value rows to copy to).
        if constexpr (N > 0)
            std::memcpy(fields, at, 4 * N);
    } else {
        for (size_t i = 0; i < N; ++i) {
            float value = 0.0f;
            if (i < size_t(stored))
                std::memcpy(&value, at + 4 * i, 4);
            fields[i] = value;
        }
    }
    for (size_t i = N; i < 3 * N; ++i)
        fields[i] = 0.0f;
    at += size_t(stored) * 4u;
    std::memcpy(&rows.times[k], at, 4);
    // Ease in and out beside the values; tension, continuity and bias apart.
    std::memcpy(fields + 3 * N, at + 5, 2 * sizeof(float));
    std::memcpy(&rows.shape[3 * k], at + 13, 3 * sizeof(float));
    const uint32_t flags = at[4];
    std::memcpy(fields + 3 * N + 2, &flags, sizeof flags);
    return true;
}

// Where a run of packed keys stands: the next chunk (its data `bytes` long,
// its header checked), the end of the open chunk's bytes, the keys packed,
// and what the keys so far were.
struct PackCursorC {
    const uint8_t* p;
    const uint8_t* end;
    uint32_t bytes;
    size_t k;
    int64_t last;
    bool later;    // each key of the batch later than the one before it
    bool ordered;  // no key earlier than the one before it
};

uint64_t u64_at(const uint8_t* at)
{
    uint64_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

// A chunk's id and version as one word.
constexpr uint64_t KEY_CHUNK = AnimControllerC::CHUNK_FLOAT_KEY | uint64_t(CHUNK_VERSION) << 32;

// What next_key_bytes gives when no value key's chunk is next.
constexpr uint32_t NO_KEY = UINT32_MAX;

// The data size of the value key's chunk at `p` within `end` (0 for one with
// no data); NO_KEY when there is none (no whole header, another chunk, or a
// size beyond the bytes left).
[[gnu::always_inline]] inline uint32_t next_key_bytes(const uint8_t* p, const uint8_t* end)
{
    const size_t rest = size_t(end - p);
    if (rest < CHUNK_HEADER_BYTES)
        return NO_KEY;
    const uint32_t whole_size = u32_at(p + 8);
    if (u64_at(p) != KEY_CHUNK || whole_size < CHUNK_HEADER_BYTES || whole_size > rest)
        return NO_KEY;
    return whole_size - CHUNK_HEADER_BYTES;
}

// Notes a packed key's time against the one before it: `later` falls at a
// key not later than it, `ordered` at one earlier.
[[gnu::always_inline]] inline void note_key_time(int32_t time, int64_t& last, bool& later, bool& ordered)
{
    if (time <= last) {
        later = false;
        ordered &= time == last;
    }
    last = time;
}

// How a run of keys ended.
enum class RunEndC { STOP, CHUNKS_END, OTHER_RECORD };

// Packs the keys that store exactly the track's count, from the cursor up to
// key `stop`. Apart from the track and from other records, so the loop's
// state stays in registers.
template <size_t N>
[[gnu::noinline]] RunEndC pack_run(const PackedRowsC& rows, size_t stop, PackCursorC& at)
{
    // The data of a record of the track's count: version, count, values,
    // time, flags, ease in and out, tension, continuity, bias.
    constexpr uint32_t OWN_RECORD = uint32_t(2 + 4 * N + 25);
    constexpr size_t OWN_CHUNK = CHUNK_HEADER_BYTES + OWN_RECORD;
    // The chunk's size, the record's version and count, as the 6 bytes after
    // the id and version hold them.
    constexpr uint64_t OWN_HEAD = uint64_t(OWN_CHUNK) | uint64_t(VALUE_KEY_VERSION) << 32 | uint64_t(N) << 40;
    constexpr uint64_t HEAD_BYTES = (uint64_t(1) << 48) - 1;
    constexpr size_t STRIDE = 3 * N + 3;
    const uint8_t* p = at.p;
    const uint8_t* const end = at.end;
    int64_t last = at.last;
    bool later = at.later;
    bool ordered = at.ordered;
    int32_t* times = rows.times + at.k;
    int32_t* const times_stop = rows.times + stop;
    float* fields = rows.records + at.k * STRIDE;
    float* shape = rows.shape + 3 * at.k;
    bool own = true;
    while (times != times_stop) {
        if (size_t(end - p) < OWN_CHUNK || u64_at(p) != KEY_CHUNK || (u64_at(p + 8) & HEAD_BYTES) != OWN_HEAD) {
            own = false;
            break;
        }
        __builtin_prefetch(p + 1024);
        const uint8_t* data = p + CHUNK_HEADER_BYTES;
        const uint8_t* rest = data + 2 + 4 * N;
        if constexpr (N > 0)
            std::memcpy(fields, data + 2, 4 * N);
        // The tangents start at zero.
        std::memset(fields + N, 0, 8 * N);
        int32_t time;
        std::memcpy(&time, rest, 4);
        *times = time;
        // Ease in and out beside the values; tension, continuity and bias apart.
        std::memcpy(fields + 3 * N, rest + 5, 2 * sizeof(float));
        std::memcpy(shape, rest + 13, 3 * sizeof(float));
        const uint32_t flags = rest[4];
        std::memcpy(fields + 3 * N + 2, &flags, sizeof flags);
        note_key_time(time, last, later, ordered);
        ++times;
        fields += STRIDE;
        shape += 3;
        p += OWN_CHUNK;
    }
    // Unmoved, the cursor keeps the size it came with (a key's chunk).
    if (p != at.p) {
        at.p = p;
        at.bytes = next_key_bytes(p, end);
    }
    at.k = size_t(times - rows.times);
    at.last = last;
    at.later = later;
    at.ordered = ordered;
    if (at.bytes == NO_KEY)
        return RunEndC::CHUNKS_END;
    return own ? RunEndC::STOP : RunEndC::OTHER_RECORD;
}

// Packs the one key at the cursor, of any record FloatAnimKeyC reads;
// false, with nothing written, when its bytes are not one whole record.
template <size_t N>
bool pack_other(const PackedRowsC& rows, PackCursorC& at, bool& more)
{
    if (!pack_record<N>(rows, at.k, at.p + CHUNK_HEADER_BYTES, at.bytes))
        return false;
    note_key_time(rows.times[at.k], at.last, at.later, at.ordered);
    ++at.k;
    at.p += CHUNK_HEADER_BYTES + at.bytes;
    at.bytes = next_key_bytes(at.p, at.end);
    more = at.bytes != NO_KEY;
    return true;
}

}  // namespace

// The tangents of a fresh track's keys worked out while they load, when
// that gives what prepare() gives afterwards: keys strictly in time order (so
// no rule of a middle key needs the span) and no header after the first key.
// Step j can run once key j + 1 is there; the steps run a few keys at a
// time, while those keys are still in the cache. The first key's rule and the
// end rule of key 1 (which reads it) are left with the last two steps for the
// end, where the span and the modes are known.
class AnimControllerC::LoadRulesC {
public:
    LoadRulesC(AnimControllerC& track) : m_track(track), m_bOn(track.key_count() == 0 && !track.m_pUndo) {}

    void header() { m_bOn = m_bOn && m_track.key_count() == 0; }
    void stop() { m_bOn = false; }
    // `later`: the new key is later than the one before it; `count`: the
    // keys there are now.
    void key_added(bool later, int count)
    {
        if (!m_bOn)
            return;
        const int k = count - 1;
        if (k < 1)
            return;
        if (!later) {
            m_bOn = false;
            return;
        }
        if (k - 1 - m_iSteps >= STEPS_AT_ONCE)
            run_steps(k - 1);
    }
    // What the load leaves: the tangents as a load without these steps left
    // them.
    void undo()
    {
        if (m_iSteps == 0)
            return;
        if (m_track.packed()) {
            PackedKeysC& keys = m_track.m_oPacked;
            const size_t count = size_t(keys.count);
            for (size_t k = 0; k < size_t(keys.used); ++k)
                std::fill_n(keys.records.data() + keys.stride() * k + count, 2 * count, 0.0f);
        } else {
            const float zeros[MAX_COMPONENTS] = {};
            for (AnimKeyC* key : m_track.m_aKeys) {
                if (FloatAnimKeyC* value_key = key->as_value_key()) {
                    value_key->set_in_tangent(zeros);
                    value_key->set_out_tangent(zeros);
                }
            }
        }
        m_iSteps = 0;
    }
    // prepare() for the loaded track; true when the steps made it.
    bool finish()
    {
        const int n = m_track.key_count();
        if (m_bOn)
            run_steps(n - 2);
        if (!m_bOn || m_iSteps < 2 || m_track.m_iType == TYPE_FILE) {
            undo();
            return false;
        }
        const int64_t span = static_cast<int64_t>(m_track.time_at(n - 1)) - m_track.time_at(0);
        const int steps = m_iSteps;
        m_track.with_rules(n, m_track.m_iStartMode, m_track.m_iEndMode, span, [steps, n](const auto& r) {
            r.first_rule();
            r.end_rule(1);
            for (int j = steps + 1; j <= n; ++j)
                r.step(j);
            r.last_rule();
        });
        // Strictly in order: no ties.
        m_track.m_iTies = 0;
        m_track.m_aTies.clear();
        m_track.m_iPreparedSpan = span;
        m_track.m_oIndex.prepared_changed();
        return true;
    }

private:
    static constexpr int STEPS_AT_ONCE = 64;

    // Steps up to `last` of a track whose keys up to last + 1 are there.
    void run_steps(int last)
    {
        const int first = std::max(m_iSteps + 1, 1);
        if (last < first)
            return;
        m_track.with_rules(last + 2, 0, 0, 0, [first, last](const auto& r) {
            // Steps first..last: middle rules read only values, so they go
            // first, then the start and end rules that read their tangents.
            r.middle_rules(first, last);
            for (int j = first; j <= last; ++j) {
                r.start_rule(j - 1);
                if (j - 1 >= 2)
                    r.end_rule(j - 1);
            }
        });
        m_iSteps = last;
    }

    AnimControllerC& m_track;
    bool m_bOn;
    int m_iSteps = 0;
};

int AnimControllerC::load(ChunkFileReaderC* reader)
{
    // A load adds to the keys there are, as objects.
    make_key_objects();
    LoadRulesC rules(*this);
    const int result = load_chunks(reader, rules);
    if (result != CHUNK_OK) {
        rules.undo();
        // The keys read so far stay, as objects, as they always have.
        make_key_objects();
        mirror_keys();
        return result;
    }
    if (!rules.finish())
        prepare();
    if (!packed())
        mirror_keys();
    return CHUNK_OK;
}

int AnimControllerC::load_chunks(ChunkFileReaderC* reader, LoadRulesC& rules)
{
    KeyMakerC maker;
    bool reserved = false;
    // A fresh track's value keys are packed while each comes whole in its
    // chunk; from the first that does not, or a header after them, they are
    // objects.
    const bool fresh = key_count() == 0;
    bool packing = fresh && !m_pUndo;
    const auto stop_packing = [&] {
        make_key_objects();
        packing = false;
    };
    // Keys are stored in order: the sort is needed only when they are not.
    bool in_order = true;
    int64_t last_time = key_count() == 0 ? INT64_MIN : time_at(key_count() - 1);
    // Whether the key is later than the one before it.
    const auto note_time = [&](int time) {
        const bool later = time > last_time;
        in_order = in_order && time >= last_time;
        last_time = time;
        return later;
    };
    int result;
    for (;;) {
        // Value keys whole in their chunks: straight from the bytes. Anything
        // else goes through the chunk calls below, which answer it.
        uint32_t id = 0;
        uint32_t version = 0;
        uint32_t size = 0;
        if (m_iType != TYPE_FILE) {
            const uint8_t* data = reader->peek_chunk(id, version, size);
            if (data && id == CHUNK_FLOAT_KEY && version == CHUNK_VERSION) {
                // Bounded by the bytes there are, never by a stored count.
                const auto keys_left = [reader, size] {
                    return reader->get_chunk_bytes_left() / (CHUNK_HEADER_BYTES + size);
                };
                if (packing) {
                    PackedKeysC& keys = m_oPacked;
                    if (keys.used == 0)
                        keys.count = std::clamp(m_iCount, 0, MAX_COMPONENTS);
                    if (!reserved) {
                        keys.make_room(keys_left());
                        reserved = true;
                    }
                    // This key and those after it while they come whole in
                    // their chunks, for the track's count, walked here from
                    // the bytes left in the open chunk with peek_chunk's
                    // checks; the reader moves past them once at the end.
                    const uint8_t* const first = data - CHUNK_HEADER_BYTES;
                    const uint8_t* at = first;
                    uint32_t left = reader->get_chunk_bytes_left();
                    bool whole = true;
                    const auto pack_keys = [&](auto constant) {
                        constexpr size_t N = size_t(decltype(constant)::value);
                        const auto rows_of = [&keys] {
                            return PackedRowsC{keys.times.data(), keys.records.data(), keys.shape.data(),
                                               keys.times.size()};
                        };
                        PackedRowsC rows = rows_of();
                        PackCursorC cursor{at, at + left, size, size_t(keys.used), last_time, true, in_order};
                        // The rules hear of the keys a batch at a time: whether
                        // each was later than the one before it.
                        bool more = true;
                        while (more) {
                            if (cursor.k == rows.room) {
                                keys.used = int(cursor.k);
                                keys.make_room(cursor.k + 1);
                                rows = rows_of();
                            }
                            const size_t batch_end =
                                std::min(rows.room, (cursor.k / KEYS_TOLD_AT_ONCE + 1) * KEYS_TOLD_AT_ONCE);
                            const RunEndC ended = pack_run<N>(rows, batch_end, cursor);
                            if (ended == RunEndC::CHUNKS_END) {
                                more = false;
                            } else if (ended == RunEndC::OTHER_RECORD && !pack_other<N>(rows, cursor, more)) {
                                whole = false;
                                more = false;
                            }
                            if (cursor.k % KEYS_TOLD_AT_ONCE == 0) {
                                keys.used = int(cursor.k);
                                rules.key_added(cursor.later, keys.used);
                                cursor.later = true;
                            }
                        }
                        // Told again of keys it heard of: nothing to do.
                        keys.used = int(cursor.k);
                        rules.key_added(cursor.later, keys.used);
                        at = cursor.p;
                        left = uint32_t(cursor.end - cursor.p);
                        size = cursor.bytes;
                        last_time = cursor.last;
                        in_order = cursor.ordered;
                    };
                    with_count(keys.count, pack_keys);
                    // A run packs its first key, or finds it not one whole
                    // record: whole, it moved past at least one chunk.
                    reader->skip_peeked_chunks(uint32_t(at - first));
                    // The next chunk is not a value key's: the loop answers it.
                    if (whole)
                        continue;
                    // Not one whole record: the chunk calls below answer it.
                    stop_packing();
                } else {
                    if (!reserved) {
                        m_aKeys.reserve(m_aKeys.size() + keys_left());
                        reserved = true;
                    }
                    FloatAnimKeyC* key = maker.make(m_iCount, keys_left);
                    if (key->load_record(data, size)) {
                        m_aKeys.push_back(key);
                        rules.key_added(note_time(key->get_time()), key_count());
                        reader->skip_peeked_chunk(size);
                        continue;
                    }
                    // Not one whole record: the chunk calls below answer it.
                    key->release();
                }
            }
        }
        const uint32_t bytes_left = reader->get_chunk_bytes_left();
        if ((result = reader->open_chunk()) != CHUNK_OK)
            break;
        id = reader->get_chunk_id();
        version = reader->get_chunk_version();
        int loaded = CHUNK_OK;
        if (version == CHUNK_VERSION && id == CHUNK_HEADER) {
            rules.header();
            // The packed keys keep the count they were read with.
            if (packed())
                stop_packing();
            uint8_t header[4] = {};
            loaded = reader->read(header, sizeof(header));
            if (loaded == CHUNK_OK) {
                m_iType = header[1];
                m_iStartMode = header[2];
                m_iEndMode = header[3];
                // The stored count is not trusted beyond what the type holds.
                const int implied = component_count_of(m_iType);
                m_iCount = std::min<int>(header[0], implied >= 0 ? implied : MAX_COMPONENTS);
            }
        } else if (version == CHUNK_VERSION && (id == CHUNK_FLOAT_KEY || id == CHUNK_FILE_KEY)) {
            stop_packing();
            // A track holds only the key class of its type.
            const bool file_track = m_iType == TYPE_FILE;
            if (file_track != (id == CHUNK_FILE_KEY))
                return CHUNK_ERROR;
            const auto keys_left = [&] { return bytes_left / (CHUNK_HEADER_BYTES + reader->get_chunk_size()); };
            AnimKeyC* key = file_track ? static_cast<AnimKeyC*>(new FileAnimKeyC())
                                       : maker.make(m_iCount, keys_left);
            // Owned before it loads: a file key hands out the address of its
            // file field, which must stay valid.
            m_aKeys.push_back(key);
            loaded = key->load(reader);
            const bool later = note_time(key->get_time());
            if (loaded == CHUNK_OK)
                rules.key_added(later, key_count());
            else
                rules.stop();
        }
        if (chunk_load_failed(loaded))
            return loaded;
        result = reader->close_chunk();
        if (chunk_load_failed(result))
            return result;
    }
    if (result != CHUNK_END)
        return result;
    m_oPacked.fit();
    // Keys added to keys there were are sorted with them, which may be out
    // of order.
    if (in_order && fresh)
        m_iTies = -1;
    else
        sort_keys();
    return CHUNK_OK;
}

