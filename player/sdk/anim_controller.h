#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "player/sdk/doc_kind.h"
#include "player/sdk/anim_key.h"
#include "player/sdk/anim_key_index.h"
#include "player/sdk/doc_object.h"

class ColorC;
class FileHandleC;
class Vec2fC;
class Vec3fC;

// The key track of one animated parameter: keys sorted by time, a value
// type with its component count, and what happens before the first key
// (start mode) and after the last (end mode).
//
// A track loaded from a document holds its value keys packed, with no object
// per key; the first call that hands out or edits a key (get_key, find_key,
// add_key, del_key, sort_keys, a snapshot, prepare under an undo recorder)
// turns them into key objects, which stay from then on. That switch is an
// edit: it happens on the document's editing thread, as every edit does.
// Evaluation reads either form and changes neither.
class AnimControllerC : public DocKindC<AnimControllerC, DocObjectI> {
public:
    enum Type {
        TYPE_NONE = 0,
        TYPE_INT = 1,
        TYPE_FLOAT = 2,
        TYPE_VECTOR2 = 3,
        TYPE_VECTOR3 = 4,
        TYPE_COLOR = 5,
        TYPE_FILE = 6,
    };
    // Out-of-range modes; any other value holds the end key.
    enum Mode {
        MODE_HOLD = 1,
        MODE_REPEAT = 2,
        MODE_CYCLE = 3,  // repeats, and makes the end key's tangents cyclic
    };
    static constexpr int MAX_COMPONENTS = 4;
    static constexpr uint32_t CHUNK_HEADER = 0x1000;
    static constexpr uint32_t CHUNK_FLOAT_KEY = 0x2000;
    static constexpr uint32_t CHUNK_FILE_KEY = 0x3000;

    AnimControllerC() = default;
    // Snapshot shell of `source`.
    explicit AnimControllerC(DocObjectI* source);
    ~AnimControllerC() override;
    AnimControllerC(const AnimControllerC&) = delete;
    AnimControllerC& operator=(const AnimControllerC&) = delete;

    static AnimControllerC* create(int type);
    // Component count a track type implies; -1 for an unknown type.
    static int component_count_of(int type);

    AnimControllerC* create() override;
    DocObjectI* create_from(DocObjectI* source) override;
    int save(ChunkWriterI* writer) override;
    int load(ChunkFileReaderC* reader) override;

    virtual int get_key_count() const { return key_count(); }
    // Null outside the list.
    virtual AnimKeyC* get_key(int index) const;
    // The key leaves the list; an undo recorder takes it over, else it is
    // released. An index outside the list is ignored.
    virtual void del_key(int index);
    virtual AnimKeyC* find_key(int time) const;
    // A key holding the track's value at `time`, sorted in and prepared.
    virtual AnimKeyC* add_key(int time);
    virtual void set_start_ort(int mode) { m_iStartMode = mode; }
    virtual void set_end_ort(int mode) { m_iEndMode = mode; }
    virtual int get_start_ort() const { return m_iStartMode; }
    virtual int get_end_ort() const { return m_iEndMode; }
    virtual void sort_keys();
    // Computes the tangents of the keys.
    virtual void prepare();
    // The same as prepare() when the keys were prepared before and only `key`
    // was added or had its value changed since: recomputes the keys whose
    // tangents read it, and the end keys.
    void prepare_key(const AnimKeyC* key);
    // File-link value: the file and the local time inside it.
    virtual void get_step_value(FileHandleC*& handle, int& local_time, int time) const;
    virtual ColorC* get_color(ColorC* out, int time) const;
    virtual Vec3fC* get_vector3(Vec3fC* out, int time) const;
    virtual Vec2fC* get_vector2(Vec2fC* out, int time) const;
    virtual void get_float(float& out, int time) const;
    // The first component truncated towards zero.
    virtual void get_int(int& out, int time) const;
    // Writes get_component_count() floats.
    virtual void get_values(float* out, int time) const;
    virtual int get_first_time() const;
    virtual int get_last_time() const;
    virtual int get_type() const { return m_iType; }
    // Also sets the component count, unless the type is unknown.
    virtual void set_type(int type);
    virtual int get_component_count() const { return m_iCount; }
    // How often every key's time was copied again (after a sort, a
    // preparation, a copy, or more edits through the objects than the
    // record names): each is a pass over the keys, which a drag that moves
    // one key at a time never needs.
    uint64_t times_copied() const { return m_oIndex.times_copied(); }
    // The steps taken to find keys changed through their objects since the
    // times were copied: one a key that kept its place, not one a key of
    // the track.
    uint64_t keys_stepped() const { return m_oIndex.keys_stepped(); }

private:
    class LoadRulesC;
    struct ObjectViewC;
    template <int N>
    struct PackedViewC;
    template <int N>
    struct MirrorViewC;

    // Room that is written before it is read: growing it does not zero it.
    template <typename T>
    struct RoomAllocatorC : std::allocator<T> {
        template <typename U>
        struct rebind {
            using other = RoomAllocatorC<U>;
        };
        RoomAllocatorC() = default;
        template <typename U>
        RoomAllocatorC(const RoomAllocatorC<U>&) noexcept
        {
        }
        template <typename U>
        void construct(U* at) noexcept
        {
            ::new (static_cast<void*>(at)) U;
        }
    };
    template <typename T>
    using RoomC = std::vector<T, RoomAllocatorC<T>>;

    // Value keys of one component count: what evaluation, prepare, save and
    // the key objects need of each. The arrays may have room for more keys
    // than there are.
    struct PackedKeysC {
        int count = 0;
        int used = 0;
        RoomC<int32_t> times;
        // Per key what evaluation reads, as the mirror holds it: the values,
        // the in tangents, the out tangents (count each), ease in, ease out
        // and the flag bits, so the two keys of a segment lie in one or two
        // lines.
        RoomC<float> records;
        // Per key: tension, continuity, bias; only preparing reads them.
        RoomC<float> shape;

        size_t stride() const { return 3u * size_t(count) + 3u; }

        // Room for `keys` keys in all.
        void make_room(size_t keys);
        // No room beyond the keys.
        void fit();
    };

    int key_count() const { return m_oPacked.used == 0 ? static_cast<int>(m_aKeys.size()) : m_oPacked.used; }
    bool packed() const { return m_oPacked.used != 0; }
    int time_at(int index) const;
    // Packed keys become key objects; no-op when there are none.
    void make_key_objects() const;
    // Calls `f` with a view of the packed keys.
    template <typename F>
    void with_packed(F&& f) const;
    // Calls `f` with a view of the mirror.
    template <typename F>
    void with_mirror(F&& f) const;
    // Calls `f` with the rules of prepare() over the keys, in their form.
    template <typename F>
    void with_rules(int n, int start_mode, int end_mode, int64_t span, F&& f);
    int load_chunks(ChunkFileReaderC* reader, LoadRulesC& rules);
    void drop_keys();
    friend class DocKindC<AnimControllerC, DocObjectI>;
    // Copy and restore: `track`'s modes, type and keys, shared or copied as
    // the ownership rule says.
    void take_from(const AnimControllerC& track, bool copying);
    // The key times, and the fields evaluation reads, copied again beside
    // the key objects after the objects changed; the keys tell the index's
    // record of their edits from then on.
    void mirror_keys() const { m_oIndex.copy_all(m_aKeys, m_iType == TYPE_FILE ? -1 : m_iCount); }
    // The copied times hold what every key object holds now.
    bool times_current() const { return m_oIndex.current(m_aKeys.size()); }
    // The copied records hold what every key object holds now.
    bool mirror_current() const { return m_oIndex.records_current(m_aKeys.size(), m_iCount); }
    // Key times a search takes as they are: packed, or copied and current.
    const int32_t* trusted_times() const;
    // The first key later than `time` over the key objects themselves.
    int upper_key_of_objects(int64_t time) const;
    // A fresh value key of the track's count, made in the track's block.
    FloatAnimKeyC* make_value_key();
    // The value at `time`, always into four floats whatever the count.
    void evaluate(float out[MAX_COMPONENTS], int time) const;
    int key_in_effect(int time) const;
    void prepare_around(int index);
    // The first key later than `time`.
    int upper_key(int64_t time) const;
    // Asks for what evaluation reads of keys [first - 1, first + count].
    void prefetch_fields(int first, int count) const;
    // The segment [i, i + 1] holding `time`, given first < time < last.
    int segment_at(int64_t time) const;
    // Prepares the keys of [first, last] in the order of prepare().
    using KeyRange = AnimKeyIndexC::RangeC;
    void prepare_ranges(const KeyRange* ranges, int range_count);
    // Where `key` is, found by its time; -1 when a search does not find it
    // (keys out of order).
    int index_of(const AnimKeyC* key) const;
    void count_ties();
    // Lists or unlists the pair (index - 1, index) as a tie.
    void update_tie(int index);
    // Applies the out-of-range modes: the key to use, or -1 with `time`
    // moved into the key span when the modes repeat it.
    int out_of_range_key(int64_t& time) const;

    // At most one of the two holds keys.
    mutable std::vector<AnimKeyC*> m_aKeys;
    // The keys' times and what evaluation reads of them, copied beside the
    // objects, with the record of the edits made through them since.
    mutable AnimKeyIndexC m_oIndex;
    // Where add_key makes its value keys: blocks, as a load makes them.
    FloatKeyBlockC* m_pKeyBlock = nullptr;
    mutable PackedKeysC m_oPacked;
    int m_iStartMode = MODE_HOLD;
    int m_iEndMode = MODE_HOLD;
    int m_iCount = 0;
    int m_iType = TYPE_NONE;
    // Neighbouring keys not strictly in time order (at one time, or moved out
    // of order by a caller), or -1 when not known. Their tangents depend on
    // the span of the whole track. May count more than there are, never
    // fewer.
    int m_iTies = -1;
    // Where they are, while known: each the second key of its pair, in order.
    std::vector<int> m_aTies;
    // prepare_around's ranges, kept for their room.
    std::vector<KeyRange> m_aRanges;
    // prepare_around's changed keys, kept for their room.
    std::vector<int> m_aChanged;
    int64_t m_iPreparedSpan = 0;
    // The segment of the last evaluation: playback asks for nearby times.
    mutable std::atomic<int> m_iSegment{0};
};
