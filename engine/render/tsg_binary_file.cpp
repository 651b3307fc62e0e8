/*
 * Reads whole files into memory and takes typed values from a byte buffer, and gathers output
 * bytes to write in one go. The typed reads all go through ReadBytes, whose error flag sticks:
 * after one failure each later read fails too, so a caller can check once at the end.
 */
#include "engine/render/tsg_binary_file.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

struct FileCloser {
    void operator()(std::FILE* p) const { std::fclose(p); }
};

}  // namespace

bool TsgBinaryInput::ReadFile(const char* sPath, std::vector<std::uint8_t>& aOut)
{
    aOut.clear();
    if (sPath == nullptr) {
        return false;
    }
    std::unique_ptr<std::FILE, FileCloser> pFile(std::fopen(sPath, "rb"));
    if (!pFile) {
        return false;
    }
    std::uint8_t aChunk[4096];
    std::size_t uRead = 0;
    while ((uRead = std::fread(aChunk, 1, sizeof(aChunk), pFile.get())) > 0) {
        aOut.insert(aOut.end(), aChunk, aChunk + uRead);
    }
    // fread returns 0 both at the end and on failure; ferror tells them apart. After a failure
    // aOut may hold part of the file.
    return std::ferror(pFile.get()) == 0;
}

bool TsgBinaryInput::ReadBytes(void* pOut, std::size_t uSize)
{
    // Comparing with the bytes left avoids a sum that could overflow. The output is zeroed on
    // failure, so the typed reads return 0.
    if (m_bError || uSize > GetBytesLeft()) {
        m_bError = true;
        std::memset(pOut, 0, uSize);
        return false;
    }
    if (uSize > 0) {
        std::memcpy(pOut, m_pData + m_uPosition, uSize);
    }
    m_uPosition += uSize;
    return true;
}

std::int32_t TsgBinaryInput::ReadI32()
{
    std::int32_t iValue = 0;
    ReadBytes(&iValue, 4);
    return iValue;
}

std::uint32_t TsgBinaryInput::ReadU32()
{
    std::uint32_t uValue = 0;
    ReadBytes(&uValue, 4);
    return uValue;
}

float TsgBinaryInput::ReadF32()
{
    float fValue = 0.0f;
    ReadBytes(&fValue, 4);
    return fValue;
}

std::uint32_t TsgBinaryInput::ReadCount(std::size_t uElementSize)
{
    const std::uint32_t uCount = ReadU32();
    // Dividing cannot overflow as a product could: with 40 bytes left and 12 per element, 3 passes
    // and 4 is refused before anyone allocates for it.
    if (m_bError || (uElementSize > 0 && uCount > GetBytesLeft() / uElementSize)) {
        m_bError = true;
        return 0;
    }
    return uCount;
}

void TsgBinaryOutput::WriteBytes(const void* pData, std::size_t uSize)
{
    const auto* p = static_cast<const std::uint8_t*>(pData);
    m_aBytes.insert(m_aBytes.end(), p, p + uSize);
}

bool TsgBinaryOutput::WriteFile(const char* sPath) const
{
    if (sPath == nullptr) {
        return false;
    }
    std::unique_ptr<std::FILE, FileCloser> pFile(std::fopen(sPath, "wb"));
    if (!pFile) {
        return false;
    }
    const bool bWritten = std::fwrite(m_aBytes.data(), 1, m_aBytes.size(), pFile.get()) == m_aBytes.size();
    // Closing flushes buffered data and can fail, so its result counts. release() keeps the
    // deleter from closing twice.
    return std::fclose(pFile.release()) == 0 && bWritten;
}
