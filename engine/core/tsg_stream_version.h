#pragma once

#include <cstddef>
#include <cstdint>

// Version of a scene stream; compared by major x 100 + minor.
class TsgStreamVersion {
public:
    constexpr TsgStreamVersion() = default;
    constexpr TsgStreamVersion(std::int32_t iMajor, std::int32_t iMinor) : m_iMajor(iMajor), m_iMinor(iMinor) {}

    // The version of a file header of at least 21 bytes: (-1, -1) unless the
    // first 20 bytes are not NUL, byte 20 is NUL, the text begins with
    // "Orvan3D Version " and the last four characters read as "%1d.%2d" into
    // a valid version.
    static TsgStreamVersion FromHeader(const std::uint8_t* pHeader, std::size_t uSize);

    constexpr std::int32_t GetMajor() const { return m_iMajor; }
    constexpr std::int32_t GetMinor() const { return m_iMinor; }
    constexpr std::int32_t GetValue() const { return m_iMajor * 100 + m_iMinor; }
    constexpr bool IsValid() const { return m_iMajor > 0 && m_iMajor < 10 && m_iMinor >= 0 && m_iMinor < 100; }

    friend constexpr bool operator==(const TsgStreamVersion& a, const TsgStreamVersion& b) { return a.GetValue() == b.GetValue(); }
    friend constexpr bool operator!=(const TsgStreamVersion& a, const TsgStreamVersion& b) { return a.GetValue() != b.GetValue(); }
    friend constexpr bool operator<(const TsgStreamVersion& a, const TsgStreamVersion& b) { return a.GetValue() < b.GetValue(); }
    friend constexpr bool operator<=(const TsgStreamVersion& a, const TsgStreamVersion& b) { return a.GetValue() <= b.GetValue(); }
    friend constexpr bool operator>(const TsgStreamVersion& a, const TsgStreamVersion& b) { return a.GetValue() > b.GetValue(); }
    friend constexpr bool operator>=(const TsgStreamVersion& a, const TsgStreamVersion& b) { return a.GetValue() >= b.GetValue(); }

private:
    std::int32_t m_iMajor = -1;
    std::int32_t m_iMinor = -1;
};
