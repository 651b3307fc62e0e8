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
        m_track.m_iPreparedSpan = span;
        m_track.m_iPrepared = m_track.m_oEdits.count();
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
            for (int j = first; j <= last; ++j) {
                r.middle_rule(j);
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
    bool packing = key_count() == 0 && !m_pUndo;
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
                        // Locals, none of them captured, so that the byte
                        // stores of the records leave them in registers.
                        PackedRowsC rows = rows_of();
                        const uint8_t* p = at;
                        uint32_t rest = left;
                        uint32_t bytes = size;
                        size_t k = size_t(keys.used);
                        int64_t last = last_time;
                        bool ordered = in_order;
                        // The rules hear of the keys a batch at a time: whether
                        // each was later than the one before it.
                        bool later = true;
                        for (;;) {
                            __builtin_prefetch(p + 1024);
                            if (k == rows.room) {
                                keys.used = int(k);
                                keys.make_room(k + 1);
                                rows = rows_of();
                            }
                            if (!pack_record<N>(rows, k, p + CHUNK_HEADER_BYTES, bytes)) {
                                whole = false;
                                break;
                            }
                            const int32_t time = rows.times[k];
                            later = later && time > last;
                            ordered = ordered && time >= last;
                            last = time;
                            ++k;
                            if (k % KEYS_TOLD_AT_ONCE == 0) {
                                keys.used = int(k);
                                rules.key_added(later, keys.used);
                                later = true;
                            }
                            p += CHUNK_HEADER_BYTES + bytes;
                            rest -= CHUNK_HEADER_BYTES + bytes;
                            if (rest < CHUNK_HEADER_BYTES)
                                break;
                            const uint32_t whole_size = u32_at(p + 8);
                            if (whole_size < CHUNK_HEADER_BYTES || whole_size > rest || u32_at(p) != CHUNK_FLOAT_KEY ||
                                u32_at(p + 4) != CHUNK_VERSION)
                                break;
                            bytes = whole_size - CHUNK_HEADER_BYTES;
                        }
                        // Told again of keys it heard of: nothing to do.
                        keys.used = int(k);
                        rules.key_added(later, keys.used);
                        at = p;
                        left = rest;
                        size = bytes;
                        last_time = last;
                        in_order = ordered;
                    };
                    with_count(keys.count, pack_keys);
                    if (at != first)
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
    if (in_order)
        m_iTies = -1;
    else
        sort_keys();
    return CHUNK_OK;
}

