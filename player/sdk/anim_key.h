#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "player/sdk/anim_key_edits.h"
#include "player/sdk/doc_object.h"

class FileHandleC;
class FileAnimKeyC;
class FloatAnimKeyC;
class FloatKeyBlockC;

// One key: a time in ticks and flags. Active ranges use it directly; key
// tracks use FloatAnimKeyC and FileAnimKeyC.
class AnimKeyC : public DocObjectI {
public:
    enum Flags {
        FLAG_SELECTED = 1,  // never stored
        FLAG_LINEAR = 2,
        FLAG_SMOOTH = 4,
        FLAG_STEP = 8,
        FLAG_FILE = 16,
    };
    // How the segment from a key to the next runs, by their flag bits: step
    // over linear over smooth. A step key holds its value to the next key;
    // else a linear key before a linear or step key runs straight; else the
    // segment is the cubic along the two keys' tangents.
    enum class Segment { STEP, LINEAR, SMOOTH };
    static Segment segment_between(int flags, int next_flags)
    {
        if (flags & FLAG_STEP)
            return Segment::STEP;
        if ((flags & FLAG_LINEAR) && (next_flags & (FLAG_LINEAR | FLAG_STEP)))
            return Segment::LINEAR;
        return Segment::SMOOTH;
    }
    // Whether preparation makes a key's tangents by the smooth rules: its
    // smooth bit, whatever other bits it has.
    static bool is_smooth(int flags) { return (flags & FLAG_SMOOTH) != 0; }

    AnimKeyC() = default;
    AnimKeyC(int time, int flags) : m_iFlags(flags), m_iTime(time) {}
    // Snapshot shell of `source`.
    explicit AnimKeyC(DocObjectI* source);

    AnimKeyC* create() override;
    DocObjectI* create_from(DocObjectI* source) override;
    void copy(const DocObjectI* other) override;
    void restore(const DocObjectI* other) override;
    // Raw data inside the caller's chunk: version 2, time, flags byte.
    int save(ChunkWriterI* writer) override;
    int load(ChunkFileReaderC* reader) override;

    virtual int get_time() const { return m_iTime; }
    virtual void set_time(int time) { set_field(m_iTime, time); }
    virtual void set_flags(int flags) { set_field(m_iFlags, flags); }
    virtual void add_flags(int flags) { set_field(m_iFlags, m_iFlags | flags); }
    virtual void del_flags(int flags) { set_field(m_iFlags, m_iFlags & ~flags); }
    virtual void toggle_flags(int flags) { set_field(m_iFlags, m_iFlags ^ flags); }
    virtual int get_flags() const { return m_iFlags; }

    // The record the key's edits go to from now on, or none.
    void tell_edits_to(AnimKeyEditsC* record);
    // Lets go of `record` when the key's edits go there.
    void untell_edits_to(const AnimKeyEditsC* record)
    {
        if (m_oEdits.record == record)
            tell_edits_to(nullptr);
    }
    bool tells_edits_to(const AnimKeyEditsC* record) const { return m_oEdits.record == record; }

    // The key as its value or file class, or null: the class test of the
    // evaluation path, without a dynamic_cast.
    inline const FloatAnimKeyC* as_value_key() const;
    inline FloatAnimKeyC* as_value_key();
    inline const FileAnimKeyC* as_file_key() const;

protected:
    enum Kind : uint8_t { KIND_PLAIN, KIND_VALUE, KIND_FILE };

    void note_edit() const
    {
        if (m_oEdits.record)
            m_oEdits.record->note(this);
    }
    template <typename T>
    void set_field(T& field, T value)
    {
        field = value;
        note_edit();
    }

    int m_iFlags = 0;
    int m_iTime = 0;
    Kind m_eKind = KIND_PLAIN;  // set by the constructors of the key classes

private:
    friend class AnimKeyEditsC;

    // The record of the key's track; a copy of the key is in no track. The
    // start of the record's list the key is in, if any: a list starts where
    // the count stood, and the count moves on with each edit listed.
    struct EditsRef {
        static constexpr uint64_t UNLISTED = ~uint64_t{0};
        AnimKeyEditsC* record = nullptr;
        mutable uint64_t listed_from = UNLISTED;
        EditsRef() = default;
        EditsRef(const EditsRef&) {}
        EditsRef& operator=(const EditsRef&) { return *this; }
    };
    EditsRef m_oEdits;
};

// Key of value tracks: one to four float components with their in and out
// tangents, ease in and out, and tension, continuity and bias.
class FloatAnimKeyC final : public AnimKeyC {
public:
    static constexpr int MAX_COMPONENTS = 4;

    // A linear key of `component_count` components (cut to 0 to 4), all zero.
    explicit FloatAnimKeyC(int component_count = 0)
        : AnimKeyC(0, FLAG_LINEAR),
          m_iCount(component_count < 0 ? 0 : component_count > MAX_COMPONENTS ? MAX_COMPONENTS : component_count)
    {
        m_eKind = KIND_VALUE;
    }
    explicit FloatAnimKeyC(DocObjectI* source);
    static FloatAnimKeyC* create(int component_count);

    FloatAnimKeyC* create() override;
    // A key made in a block goes back to it; the block is freed with its
    // last key.
    void release() override;
    DocObjectI* create_from(DocObjectI* source) override;
    void copy(const DocObjectI* other) override;
    void restore(const DocObjectI* other) override;
    int save(ChunkWriterI* writer) override;
    int load(ChunkFileReaderC* reader) override;
    // load() over a stored key held whole in `size` bytes at `data`; false,
    // with the key untouched, when the bytes are not one whole record (load()
    // then reads what there is field by field).
    bool load_record(const uint8_t* data, uint32_t size);

    virtual float get_ease_in() const { return m_fEaseIn; }
    virtual float get_ease_out() const { return m_fEaseOut; }
    virtual float get_tension() const { return m_fTension; }
    virtual float get_continuity() const { return m_fContinuity; }
    virtual float get_bias() const { return m_fBias; }
    virtual void set_ease_in(float value) { set_field(m_fEaseIn, value); }
    virtual void set_ease_out(float value) { set_field(m_fEaseOut, value); }
    virtual void set_tension(float value) { set_field(m_fTension, value); }
    virtual void set_continuity(float value) { set_field(m_fContinuity, value); }
    virtual void set_bias(float value) { set_field(m_fBias, value); }
    // The array operations copy exactly the key's component count.
    virtual void get_value(float* out) const;
    virtual void set_value(const float* values);
    virtual void get_in_tangent(float* out) const;
    virtual void set_in_tangent(const float* values);
    virtual void get_out_tangent(float* out) const;
    virtual void set_out_tangent(const float* values);

    int get_component_count() const { return m_iCount; }
    // Component i of the values or tangents; 0 beyond the key's count, so
    // keys of different counts can be combined.
    float value_at(int i) const { return i < m_iCount ? m_aValues[i] : 0.0f; }
    float in_tangent_at(int i) const { return i < m_iCount ? m_aValues[m_iCount + i] : 0.0f; }
    float out_tangent_at(int i) const { return i < m_iCount ? m_aValues[2 * m_iCount + i] : 0.0f; }
    // Writes through these are not counted as edits: only a track's own
    // tangent rules use them, and the track copies what they wrote.
    float* in_tangents() { return m_aValues + m_iCount; }
    float* out_tangents() { return m_aValues + 2 * m_iCount; }

protected:
    friend class FloatKeyBlockC;

    void take_fields(const FloatAnimKeyC& other);
    // The stored fields after the version and count bytes.
    void take_record(const uint8_t* at, int count);

    // The block the key was made in; a copy of the key is not in it.
    struct BlockRef {
        FloatKeyBlockC* block = nullptr;
        BlockRef() = default;
        BlockRef(const BlockRef&) {}
        BlockRef& operator=(const BlockRef&) { return *this; }
    };

    // The values, then the in tangents, then the out tangents, each of the
    // key's count.
    float m_aValues[3 * MAX_COMPONENTS] = {};
    int m_iCount = 0;
    float m_fEaseIn = 0.0f;
    float m_fEaseOut = 0.0f;
    float m_fTension = 0.0f;
    float m_fContinuity = 0.0f;
    float m_fBias = 0.0f;
    BlockRef m_oBlock;
};

// Value keys made together (a track's load), in one allocation with stable
// addresses. The maker holds one reference while it adds keys, each key one
// until it is released, wherever it went (an undo recorder, say), so the
// block outlives its track when it has to.
class FloatKeyBlockC {
public:
    // A block for up to `capacity` keys (at least 1), held by the caller.
    static FloatKeyBlockC* create(int capacity);
    // A new key of `component_count` components, as FloatAnimKeyC(count)
    // makes it; null when the block is full.
    inline FloatAnimKeyC* add(int component_count);
    int get_free() const { return m_iCapacity - m_iUsed; }
    // One holder fewer; the last one frees the block.
    void drop();

private:
    FloatKeyBlockC(int capacity) : m_iCapacity(capacity), m_iRefs(1) {}
    // The key slots follow the counters.
    static constexpr size_t header_size()
    {
        return (sizeof(FloatKeyBlockC) + alignof(FloatAnimKeyC) - 1) / alignof(FloatAnimKeyC) *
               alignof(FloatAnimKeyC);
    }
    FloatAnimKeyC* slots()
    {
        return reinterpret_cast<FloatAnimKeyC*>(reinterpret_cast<uint8_t*>(this) + header_size());
    }

    int m_iCapacity;
    int m_iUsed = 0;
    int m_iRefs;
};

FloatAnimKeyC* FloatKeyBlockC::add(int component_count)
{
    if (m_iUsed == m_iCapacity)
        return nullptr;
    auto* key = new (slots() + m_iUsed) FloatAnimKeyC(component_count);
    ++m_iUsed;
    ++m_iRefs;
    key->m_oBlock.block = this;
    return key;
}

// Key of file-link tracks: a file with the time offset and scale into it.
class FileAnimKeyC : public AnimKeyC {
public:
    FileAnimKeyC();
    explicit FileAnimKeyC(DocObjectI* source);

    FileAnimKeyC* create() override;
    DocObjectI* create_from(DocObjectI* source) override;
    void copy(const DocObjectI* other) override;
    void restore(const DocObjectI* other) override;
    int save(ChunkWriterI* writer) override;
    int load(ChunkFileReaderC* reader) override;

    // A track copies only a file key's time: it reads these from the key
    // itself, so they need not be counted as edits.
    virtual void set_file(FileHandleC* file) { m_pFile = file; }
    virtual FileHandleC* get_file() const { return m_pFile; }
    virtual void set_time_scale(float scale) { m_fTimeScale = scale; }
    virtual float get_time_scale() const { return m_fTimeScale; }
    virtual void set_time_offset(int offset) { m_iTimeOffset = offset; }
    virtual int get_time_offset() const { return m_iTimeOffset; }

protected:
    int m_iTimeOffset = 0;
    float m_fTimeScale = 1.0f;
    // Filled by the document reader's file patches after the last chunk, so
    // the key must stay where it is once loaded.
    FileHandleC* m_pFile = nullptr;
};

const FloatAnimKeyC* AnimKeyC::as_value_key() const
{
    return m_eKind == KIND_VALUE ? static_cast<const FloatAnimKeyC*>(this) : nullptr;
}

FloatAnimKeyC* AnimKeyC::as_value_key()
{
    return m_eKind == KIND_VALUE ? static_cast<FloatAnimKeyC*>(this) : nullptr;
}

const FileAnimKeyC* AnimKeyC::as_file_key() const
{
    return m_eKind == KIND_FILE ? static_cast<const FileAnimKeyC*>(this) : nullptr;
}
