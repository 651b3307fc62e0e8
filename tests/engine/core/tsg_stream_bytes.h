/*
 * Builds scene stream bytes in memory through chained calls. Every writer ends in Raw, which
 * appends the value's bytes as they lie in memory.
 */
#pragma once
// Hand-made scene stream bytes for tests of the reader.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

class StreamBytes {
public:
    StreamBytes& I32(std::int32_t iValue) { return Raw(&iValue, 4); }
    StreamBytes& U32(std::uint32_t uValue) { return Raw(&uValue, 4); }
    StreamBytes& F32(float fValue) { return Raw(&fValue, 4); }
    StreamBytes& U8(std::uint8_t uValue) { return Raw(&uValue, 1); }
    StreamBytes& Str(const std::string& sText)
    {
        // Text is a 4-byte length followed by its characters, without a terminating NUL.
        I32(static_cast<std::int32_t>(sText.size()));
        return Raw(sText.data(), sText.size());
    }
    StreamBytes& TopLevel() { return Str("Top Level"); }
    // Class name and TsgObject part of a record.
    StreamBytes& Object(const std::string& sClass, std::uint32_t uAddress, const std::string& sName = "",
                        std::uint32_t uId = 7, std::uint32_t uFirstController = 0, std::uint8_t uFlag = 0)
    {
        // This order is the record layout: class name, address, object name, flag, id, first
        // controller. The caller appends the class's own fields next.
        Str(sClass).U32(uAddress).Str(sName).U8(uFlag).U32(uId);
        return U32(uFirstController);
    }
    StreamBytes& Raw(const void* pData, std::size_t uSize)
    {
        const auto* p = static_cast<const std::uint8_t*>(pData);
        m_aBytes.insert(m_aBytes.end(), p, p + uSize);
        return *this;
    }
    // The pointer is valid only until the next append, which may reallocate the vector.
    const std::uint8_t* data() const { return m_aBytes.data(); }
    std::int32_t size() const { return static_cast<std::int32_t>(m_aBytes.size()); }
    const std::vector<std::uint8_t>& bytes() const { return m_aBytes; }

private:
    std::vector<std::uint8_t> m_aBytes;
};
