/*
 * Turns a rotation key into its 44-byte little-endian record and back, for chunk files and the
 * scene stream alike. Encode and Decode walk the same eleven four-byte fields, and the chunk and
 * stream pairs only move the finished buffer. The inner points, axis and angle are not in the
 * record, so the owning track has to run Prepare once its keys are loaded.
 */
#include "engine/animation/tsg_quat_key.h"

#include <cstring>

#include "engine/core/tsg_stream.h"
#include "player/sdk/chunk_reader.h"
#include "player/sdk/chunk_writer.h"

namespace {
// Shifts the low byte out first, so the record does not depend on the host's byte order: an i32 of
// 258 becomes 2, 1, 0, 0.
void Put(std::uint8_t*& p, const void* pValue)
{
    std::uint32_t u = 0;
    std::memcpy(&u, pValue, 4);
    for (int i = 0; i < 4; ++i) {
        *p++ = static_cast<std::uint8_t>(u >> (8 * i));
    }
}

template <class T>
void Get(const std::uint8_t*& p, T& value)
{
    const std::uint32_t u = static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                            (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
    // Copies the bit pattern, so floats and integers share one path; T has to be four bytes wide.
    std::memcpy(&value, &u, 4);
    p += 4;
}
}  // namespace

void TsgQuatKey::Encode(std::uint8_t* p) const
{
    for (const void* pField : {static_cast<const void*>(&m_kValue.w), static_cast<const void*>(&m_kValue.x),
                               static_cast<const void*>(&m_kValue.y), static_cast<const void*>(&m_kValue.z),
                               static_cast<const void*>(&m_iTime), static_cast<const void*>(&m_fEaseIn),
                               static_cast<const void*>(&m_fEaseOut), static_cast<const void*>(&m_fTension),
                               static_cast<const void*>(&m_fContinuity), static_cast<const void*>(&m_fBias),
                               static_cast<const void*>(&m_iSpins)}) {
        Put(p, pField);
    }
}

void TsgQuatKey::Decode(const std::uint8_t* p)
{
    Get(p, m_kValue.w);
    Get(p, m_kValue.x);
    Get(p, m_kValue.y);
    Get(p, m_kValue.z);
    Get(p, m_iTime);
    Get(p, m_fEaseIn);
    Get(p, m_fEaseOut);
    Get(p, m_fTension);
    Get(p, m_fContinuity);
    Get(p, m_fBias);
    Get(p, m_iSpins);
    NoteEdit();
}

int TsgQuatKey::SaveChunk(ChunkWriterI* pWriter) const
{
    std::uint8_t aRecord[RECORD_SIZE];
    Encode(aRecord);
    return pWriter->write(aRecord, RECORD_SIZE);
}

int TsgQuatKey::LoadChunk(ChunkFileReaderC* pReader)
{
    std::uint8_t aRecord[RECORD_SIZE] = {};
    const int iResult = pReader->read(aRecord, RECORD_SIZE);
    // A failed read leaves the key's earlier fields as they were.
    if (iResult == CHUNK_OK) {
        Decode(aRecord);
    }
    return iResult;
}

void TsgQuatKey::Save(TsgStream& stream) const
{
    std::uint8_t aRecord[RECORD_SIZE];
    Encode(aRecord);
    stream.WriteBytes(aRecord, RECORD_SIZE);
}

bool TsgQuatKey::Load(TsgStream& stream)
{
    std::uint8_t aRecord[RECORD_SIZE] = {};
    if (!stream.ReadBytes(aRecord, RECORD_SIZE)) {
        stream.SetError();
        return false;
    }
    Decode(aRecord);
    return true;
}
