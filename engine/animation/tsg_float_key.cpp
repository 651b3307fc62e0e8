/*
 * Converts animation keys to and from a little-endian byte record shared by the chunk and the
 * stream paths. Saving builds the record with Encode; loading reads as many bytes as
 * GetStreamedSize gives and passes them to Decode. Derived keys append their data to the base
 * record, so their three methods must agree on the layout. The weight count is not part of the
 * record: the caller has to pass the same one for loading as for saving.
 */
#include "engine/animation/tsg_float_key.h"

#include <cstring>

#include "engine/core/tsg_stream.h"
#include "player/sdk/chunk_reader.h"
#include "player/sdk/chunk_writer.h"

namespace {
// pValue must point to 4 bytes. memcpy takes the bits of a float or an integer alike, and the
// shifts fix the byte order on any host: the integer 1 becomes 01 00 00 00.
void Put(std::vector<std::uint8_t>& aOut, const void* pValue)
{
    std::uint32_t u = 0;
    std::memcpy(&u, pValue, 4);
    for (int i = 0; i < 4; ++i) {
        aOut.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
    }
}

template <class T>
T Get(const std::uint8_t* pData)
{
    // Each byte is widened to unsigned first, since shifting a promoted signed int by 24 could
    // reach its sign bit.
    const std::uint32_t u = static_cast<std::uint32_t>(pData[0]) | (static_cast<std::uint32_t>(pData[1]) << 8) |
                            (static_cast<std::uint32_t>(pData[2]) << 16) |
                            (static_cast<std::uint32_t>(pData[3]) << 24);
    T value;
    std::memcpy(&value, &u, 4);
    return value;
}

std::size_t WeightBytes(int iWeightCount)
{
    // A negative count gives 0 and not a wrapped size; 3 weights take 12 bytes.
    return iWeightCount > 0 ? static_cast<std::size_t>(iWeightCount) * 4 : 0;
}
}  // namespace

void TsgFloatKey::Encode(std::vector<std::uint8_t>& aOut, int) const
{
    Put(aOut, &m_iTime);
    // This order is the record's layout and must match apFields in Decode.
    for (const float* p : {&m_fTension, &m_fContinuity, &m_fBias, &m_fInA, &m_fInB, &m_fOutA, &m_fOutB}) {
        Put(aOut, p);
    }
}

void TsgFloatKey::Decode(const std::uint8_t* pData, int)
{
    m_iTime = Get<std::int32_t>(pData);
    float* apFields[] = {&m_fTension, &m_fContinuity, &m_fBias, &m_fInA, &m_fInB, &m_fOutA, &m_fOutB};
    // The fields follow the 4-byte time, so i = 6 reads bytes 28 to 31.
    for (int i = 0; i < 7; ++i) {
        *apFields[i] = Get<float>(pData + 4 + 4 * i);
    }
    NoteEdit();
}

int TsgFloatKey::SaveChunk(ChunkWriterI* pWriter, int iWeightCount) const
{
    std::vector<std::uint8_t> aRecord;
    Encode(aRecord, iWeightCount);
    return pWriter->write(aRecord.data(), static_cast<std::uint32_t>(aRecord.size()));
}

int TsgFloatKey::LoadChunk(ChunkFileReaderC* pReader, int iWeightCount)
{
    if (iWeightCount < 0) {
        return CHUNK_ERROR;
    }
    std::vector<std::uint8_t> aRecord(GetStreamedSize(iWeightCount));
    const int iResult = pReader->read(aRecord.data(), static_cast<std::uint32_t>(aRecord.size()));
    // On a failed read the key keeps its old values and the caller gets the reader's result.
    if (iResult == CHUNK_OK) {
        Decode(aRecord.data(), iWeightCount);
    }
    return iResult;
}

void TsgFloatKey::Save(TsgStream& stream, int iWeightCount) const
{
    std::vector<std::uint8_t> aRecord;
    Encode(aRecord, iWeightCount);
    stream.WriteBytes(aRecord.data(), aRecord.size());
}

bool TsgFloatKey::Load(TsgStream& stream, TsgStreamLink*, int iWeightCount)
{
    if (iWeightCount < 0) {
        stream.SetError();
        return false;
    }
    std::vector<std::uint8_t> aRecord(GetStreamedSize(iWeightCount));
    if (!stream.ReadBytes(aRecord.data(), aRecord.size())) {
        stream.SetError();
        return false;
    }
    // Reached only with a whole record, so a failed load leaves the key unchanged.
    Decode(aRecord.data(), iWeightCount);
    return true;
}

std::size_t TsgFloatIndexKey::GetStreamedSize(int) const
{
    return BASE_RECORD_SIZE + 4;
}

void TsgFloatIndexKey::Encode(std::vector<std::uint8_t>& aOut, int iWeightCount) const
{
    TsgFloatKey::Encode(aOut, iWeightCount);
    Put(aOut, &m_iTargetIndex);
}

void TsgFloatIndexKey::Decode(const std::uint8_t* pData, int iWeightCount)
{
    TsgFloatKey::Decode(pData, iWeightCount);
    m_iTargetIndex = Get<std::int32_t>(pData + BASE_RECORD_SIZE);
}

float TsgFloatTcbKey::GetWeight(int iIndex) const
{
    // Returning 0 out of range lets Encode ask for more weights than the key holds.
    return iIndex >= 0 && iIndex < GetWeightCount() ? m_afWeights[static_cast<std::size_t>(iIndex)] : 0.0f;
}

void TsgFloatTcbKey::SetWeight(int iIndex, float fValue)
{
    if (iIndex >= 0 && iIndex < GetWeightCount()) {
        m_afWeights[static_cast<std::size_t>(iIndex)] = fValue;
    }
}

std::size_t TsgFloatTcbKey::GetStreamedSize(int iWeightCount) const
{
    return BASE_RECORD_SIZE + WeightBytes(iWeightCount);
}

void TsgFloatTcbKey::Encode(std::vector<std::uint8_t>& aOut, int iWeightCount) const
{
    TsgFloatKey::Encode(aOut, iWeightCount);
    // Exactly the owner's count: missing weights are written as 0.
    for (int i = 0; i < iWeightCount; ++i) {
        const float f = GetWeight(i);
        Put(aOut, &f);
    }
}

void TsgFloatTcbKey::Decode(const std::uint8_t* pData, int iWeightCount)
{
    TsgFloatKey::Decode(pData, iWeightCount);
    // The key takes the caller's count, whatever it held before; a negative count leaves it empty.
    m_afWeights.assign(WeightBytes(iWeightCount) / 4, 0.0f);
    for (std::size_t i = 0; i < m_afWeights.size(); ++i) {
        m_afWeights[i] = Get<float>(pData + BASE_RECORD_SIZE + 4 * i);
    }
}
