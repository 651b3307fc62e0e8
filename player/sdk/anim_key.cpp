/*
 * Copies, stores, loads and frees the keys of animation tracks. A saved key starts with a version
 * byte, and each loader decides from that byte whether it reads the rest or leaves the key as it
 * was. Code here that changes a time, a flag or a value ends in note_edit(), which passes the key
 * to the edit record it is tied to, if any, so that a track can bring its copied times and fields
 * up to date. Value keys may live in a shared block: releasing one runs its destructor and drops
 * one reference, and the last reference frees the block.
 */
#include "player/sdk/anim_key.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "player/sdk/chunk_fields.h"
#include "player/sdk/file_handle.h"

namespace {

constexpr uint8_t KEY_VERSION = 2;

// Keeps the low eight bits without the selection bit: flags 3 (selected and linear) are stored as
// 2.
uint8_t stored_flags(int flags) { return static_cast<uint8_t>(flags & ~AnimKeyC::FLAG_SELECTED); }

}  // namespace

void AnimKeyC::tell_edits_to(AnimKeyEditsC* record)
{
    // With the same record the key keeps its place in that record's list, so an edit already
    // listed stays listed.
    if (m_oEdits.record == record)
        return;
    m_oEdits.record = record;
    // The list position belongs to the old record's count and would mean nothing to the new one.
    m_oEdits.listed_from = EditsRef::UNLISTED;
}

// AnimKeyC

AnimKeyC::AnimKeyC(DocObjectI* source) { set_source(source); }

AnimKeyC* AnimKeyC::create() { return new AnimKeyC(); }

DocObjectI* AnimKeyC::create_from(DocObjectI* source) { return new AnimKeyC(source); }

// An object that is no key leaves this one unchanged. The kind is not copied, since the
// constructor fixes it for the class.
void AnimKeyC::copy(const DocObjectI* other)
{
    if (const auto* key = dynamic_cast<const AnimKeyC*>(other)) {
        m_iTime = key->m_iTime;
        m_iFlags = key->m_iFlags;
        note_edit();
    }
}

// The qualified call keeps to this class's fields even when the object is of a derived class with
// its own copy().
void AnimKeyC::restore(const DocObjectI* other) { AnimKeyC::copy(other); }

int AnimKeyC::save(ChunkWriterI* writer)
{
    ChunkFieldWriterC out(writer);
    out(KEY_VERSION)(m_iTime)(stored_flags(m_iFlags));
    return out.result();
}

int AnimKeyC::load(ChunkFileReaderC* reader)
{
    ChunkFieldReaderC in(reader);
    uint8_t version = 0;
    in(version);
    if (in.result() != CHUNK_OK)
        return in.result();
    if (version == 1) {
        // Older keys carried values that ranges never used.
        uint8_t count = 0;
        in(count);
        in.skip(count * 4u);
    } else if (version != 2) {
        // Any other version counts as success and leaves the key unchanged.
        return CHUNK_OK;
    }
    uint8_t flags = static_cast<uint8_t>(m_iFlags);
    in(m_iTime)(flags);
    if (in.result() == CHUNK_OK)
        m_iFlags = flags;
    // Noted even after a failed read, because the time may have been read before the flags failed.
    note_edit();
    return in.result();
}

// FloatAnimKeyC

FloatAnimKeyC::FloatAnimKeyC(DocObjectI* source) : FloatAnimKeyC(0) { set_source(source); }

FloatAnimKeyC* FloatAnimKeyC::create(int component_count) { return new FloatAnimKeyC(component_count); }

FloatAnimKeyC* FloatAnimKeyC::create() { return new FloatAnimKeyC(0); }

void FloatAnimKeyC::release()
{
    if (!let_go_of_hold())
        return;
    // Read before the destructor runs, as the pointer is a member of the key.
    FloatKeyBlockC* block = m_oBlock.block;
    if (!block) {
        delete this;
        return;
    }
    // Blocks hold keys of exactly this class.
    this->FloatAnimKeyC::~FloatAnimKeyC();
    // Comes last: it may free the memory the key stood in.
    block->drop();
}

DocObjectI* FloatAnimKeyC::create_from(DocObjectI* source) { return new FloatAnimKeyC(source); }

// The count and the whole array go together, because the count sets where the tangents start: with
// 3 components they are at 3 and 6. The block and the edit record stay this key's own.
void FloatAnimKeyC::take_fields(const FloatAnimKeyC& other)
{
    m_iTime = other.m_iTime;
    m_iFlags = other.m_iFlags;
    m_iCount = other.m_iCount;
    m_fEaseIn = other.m_fEaseIn;
    m_fEaseOut = other.m_fEaseOut;
    m_fTension = other.m_fTension;
    m_fContinuity = other.m_fContinuity;
    m_fBias = other.m_fBias;
    std::copy_n(other.m_aValues, 3 * MAX_COMPONENTS, m_aValues);
    note_edit();
}

void FloatAnimKeyC::copy(const DocObjectI* other)
{
    // From another class of key only the time and flags can be taken; the values stay.
    if (const auto* key = dynamic_cast<const FloatAnimKeyC*>(other))
        take_fields(*key);
    else
        AnimKeyC::copy(other);
}

void FloatAnimKeyC::restore(const DocObjectI* other) { FloatAnimKeyC::copy(other); }

void FloatAnimKeyC::get_value(float* out) const { std::copy_n(m_aValues, m_iCount, out); }

void FloatAnimKeyC::set_value(const float* values)
{
    std::copy_n(values, m_iCount, m_aValues);
    note_edit();
}

void FloatAnimKeyC::get_in_tangent(float* out) const
{
    std::copy_n(m_aValues + m_iCount, m_iCount, out);
}

void FloatAnimKeyC::set_in_tangent(const float* values)
{
    std::copy_n(values, m_iCount, m_aValues + m_iCount);
    note_edit();
}

void FloatAnimKeyC::get_out_tangent(float* out) const
{
    std::copy_n(m_aValues + 2 * m_iCount, m_iCount, out);
}

void FloatAnimKeyC::set_out_tangent(const float* values)
{
    std::copy_n(values, m_iCount, m_aValues + 2 * m_iCount);
    note_edit();
}

// Tangents are not stored. A key of 3 components takes 2 + 12 + 25 = 39 bytes.
int FloatAnimKeyC::save(ChunkWriterI* writer)
{
    ChunkFieldWriterC out(writer);
    out(KEY_VERSION)(static_cast<uint8_t>(m_iCount));
    for (int i = 0; i < m_iCount; ++i)
        out(m_aValues[i]);
    out(m_iTime)(stored_flags(m_iFlags));
    out(m_fEaseIn)(m_fEaseOut)(m_fTension)(m_fContinuity)(m_fBias);
    return out.result();
}

// The caller has checked that count * 4 + 25 bytes are there. Fields are copied with memcpy
// because those after the flags byte need not be aligned.
void FloatAnimKeyC::take_record(const uint8_t* at, int count)
{
    const auto take = [&at](auto& field) {
        std::memcpy(&field, at, sizeof field);
        at += sizeof field;
    };
    // Values beyond the key's count are skipped; at most four are kept, each
    // copied on its own rather than by a call.
    const int kept = std::min(count, m_iCount);
    for (int i = 0; i < kept; ++i)
        std::memcpy(&m_aValues[i], at + 4 * i, 4);
    // Steps over all stored values, not just those kept: with 4 stored and a key of 3, 12 bytes
    // are copied and 16 passed. With fewer stored than the key has, its remaining values stay.
    at += size_t(count) * 4u;
    uint8_t flags;
    take(m_iTime);
    take(flags);
    take(m_fEaseIn);
    take(m_fEaseOut);
    take(m_fTension);
    take(m_fContinuity);
    take(m_fBias);
    m_iFlags = flags;
    note_edit();
}

bool FloatAnimKeyC::load_record(const uint8_t* data, uint32_t size)
{
    // The size test comes first, so that size - 2 below cannot wrap around.
    if (size < 2 || data[0] > KEY_VERSION)
        return false;
    const int count = data[1];
    if (size - 2 < count * 4u + 4u + 1u + 5u * 4u)
        return false;
    take_record(data + 2, count);
    return true;
}

int FloatAnimKeyC::load(ChunkFileReaderC* reader)
{
    ChunkFieldReaderC in(reader);
    uint8_t version = 0;
    uint8_t count = 0;
    in(version);
    // A newer version returns the result of reading its byte, which is a success, with the key
    // unchanged.
    if (in.result() != CHUNK_OK || version > KEY_VERSION)
        return in.result();
    in(count);
    if (in.result() != CHUNK_OK)
        return in.result();
    // The rest of the record: the values, time, flags byte and five floats.
    const uint32_t record_size = count * 4u + 4u + 1u + 5u * 4u;
    if (reader->get_chunk_bytes_left() >= record_size) {
        // It fits: one bounded copy, then the fields from it.
        uint8_t record[255 * 4 + 25];
        // The buffer fits the largest count a byte can hold: 255 * 4 + 25 = 1045 bytes.
        const int result = reader->read(record, record_size);
        if (result != CHUNK_OK)
            return result;
        take_record(record, count);
        return CHUNK_OK;
    }
    // Short record: field by field, so the fields read whole keep their values.
    for (int i = 0; i < count; ++i) {
        float value = 0.0f;
        in(value);
        // Surplus values are still read, so that the time after them is found at its place.
        if (i < m_iCount)
            m_aValues[i] = value;
    }
    uint8_t flags = static_cast<uint8_t>(m_iFlags);
    in(m_iTime)(flags)(m_fEaseIn)(m_fEaseOut)(m_fTension)(m_fContinuity)(m_fBias);
    // The flags change only when every field was read; the other fields are written as they come.
    if (in.result() == CHUNK_OK)
        m_iFlags = flags;
    note_edit();
    return in.result();
}

// FloatKeyBlockC

FloatKeyBlockC* FloatKeyBlockC::create(int capacity)
{
    capacity = std::max(capacity, 1);
    // Raw memory for the header and the slots; no key exists in a slot until add() constructs it
    // there.
    void* memory = ::operator new(header_size() + size_t(capacity) * sizeof(FloatAnimKeyC));
    return new (memory) FloatKeyBlockC(capacity);
}

void FloatKeyBlockC::drop()
{
    if (--m_iRefs > 0)
        return;
    // Each key runs its own destructor before dropping its reference, so no live key is left here.
    // The memory came from a plain operator new, so it is returned the same way rather than by a
    // delete expression.
    this->~FloatKeyBlockC();
    ::operator delete(this);
}

// FileAnimKeyC

FileAnimKeyC::FileAnimKeyC() : AnimKeyC(0, FLAG_FILE) { m_eKind = KIND_FILE; }

FileAnimKeyC::FileAnimKeyC(DocObjectI* source) : FileAnimKeyC() { set_source(source); }

FileAnimKeyC* FileAnimKeyC::create() { return new FileAnimKeyC(); }

DocObjectI* FileAnimKeyC::create_from(DocObjectI* source) { return new FileAnimKeyC(source); }

// The base copy notes the edit; the file, offset and scale need no note. The file pointer is
// shared, not duplicated.
void FileAnimKeyC::copy(const DocObjectI* other)
{
    AnimKeyC::copy(other);
    if (const auto* key = dynamic_cast<const FileAnimKeyC*>(other)) {
        m_pFile = key->m_pFile;
        m_iTimeOffset = key->m_iTimeOffset;
        m_fTimeScale = key->m_fTimeScale;
    }
}

void FileAnimKeyC::restore(const DocObjectI* other) { FileAnimKeyC::copy(other); }

int FileAnimKeyC::save(ChunkWriterI* writer)
{
    // The file is stored as the position of its entry in the saved document.
    const int32_t file_index = m_pFile ? m_pFile->get_save_index() : -1;
    ChunkFieldWriterC out(writer);
    out(KEY_VERSION)(m_iTime)(stored_flags(m_iFlags))(m_iTimeOffset)(m_fTimeScale)(file_index);
    return out.result();
}

int FileAnimKeyC::load(ChunkFileReaderC* reader)
{
    ChunkFieldReaderC in(reader);
    uint8_t version = 0;
    in(version);
    // Only the current version is read; any other leaves the key unchanged.
    if (in.result() != CHUNK_OK || version != KEY_VERSION)
        return in.result();
    uint8_t flags = static_cast<uint8_t>(m_iFlags);
    int32_t file_index = -1;
    in(m_iTime)(flags)(m_iTimeOffset)(m_fTimeScale)(file_index);
    // A short record may already have changed the time, offset or scale, but the flags and the
    // file stay as they were.
    if (in.result() == CHUNK_OK) {
        m_iFlags = flags;
        // -1 is "no file": whatever file the key had goes.
        if (file_index == -1)
            m_pFile = nullptr;
        else
            reader->add_file_patch(&m_pFile, file_index);
    }
    // Also after a short record, which may have changed the time.
    note_edit();
    return in.result();
}
