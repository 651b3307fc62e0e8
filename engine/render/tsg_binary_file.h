#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Little-endian byte input of a shader file, held in memory. Shader files are
// outside input: a read past the end answers 0 and marks the input failed,
// and counts are checked against the bytes left before anything is sized.
class TsgBinaryInput {
public:
    TsgBinaryInput(const std::uint8_t* pData, std::size_t uSize) : m_pData(pData), m_uSize(uSize) {}

    // The whole file; false when it cannot be opened or read.
    static bool ReadFile(const char* sPath, std::vector<std::uint8_t>& aOut);

    bool ReadBytes(void* pOut, std::size_t uSize);
    std::int32_t ReadI32();
    std::uint32_t ReadU32();
    float ReadF32();
    // A count of elements of the given size that must fit in the bytes left;
    // otherwise the input fails and the answer is 0.
    std::uint32_t ReadCount(std::size_t uElementSize);

    bool HasError() const { return m_bError; }
    void SetError() { m_bError = true; }
    std::size_t GetBytesLeft() const { return m_uSize - m_uPosition; }

private:
    const std::uint8_t* m_pData;
    std::size_t m_uSize;
    std::size_t m_uPosition = 0;
    bool m_bError = false;
};

// Little-endian byte output of a shader file.
class TsgBinaryOutput {
public:
    void WriteBytes(const void* pData, std::size_t uSize);
    void WriteI32(std::int32_t iValue) { WriteBytes(&iValue, 4); }
    void WriteU32(std::uint32_t uValue) { WriteBytes(&uValue, 4); }
    void WriteF32(float fValue) { WriteBytes(&fValue, 4); }

    const std::vector<std::uint8_t>& GetBytes() const { return m_aBytes; }
    // Creates or truncates the file; false when it cannot be written.
    bool WriteFile(const char* sPath) const;

private:
    std::vector<std::uint8_t> m_aBytes;
};
