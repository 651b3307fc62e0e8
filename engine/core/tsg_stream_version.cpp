/*
 * Parses the version out of the fixed 20-character text at the start of a stream. Each failed
 * check gives the default, invalid version.
 */
#include "engine/core/tsg_stream_version.h"

#include <cstdio>
#include <cstring>

namespace {
constexpr char PREFIX[] = "Orvan3D Version ";
constexpr std::size_t PREFIX_LENGTH = sizeof(PREFIX) - 1;  // 16
constexpr std::size_t TEXT_LENGTH = 20;
}  // namespace

TsgStreamVersion TsgStreamVersion::FromHeader(const std::uint8_t* pHeader, std::size_t uSize)
{
    // The size is tested before byte 20 is read.
    if (pHeader == nullptr || uSize < TEXT_LENGTH + 1 || pHeader[TEXT_LENGTH] != 0) {
        return {};
    }
    for (std::size_t i = 0; i < TEXT_LENGTH; ++i) {
        if (pHeader[i] == 0) {
            return {};
        }
    }
    if (std::memcmp(pHeader, PREFIX, PREFIX_LENGTH) != 0) {
        return {};
    }
    // One byte longer than the four characters, so sscanf meets a terminator. "4.05" gives 4 and
    // 5.
    char sNumber[TEXT_LENGTH - PREFIX_LENGTH + 1] = {};
    std::memcpy(sNumber, pHeader + PREFIX_LENGTH, TEXT_LENGTH - PREFIX_LENGTH);
    int iMajor = -1;
    int iMinor = -1;
    if (std::sscanf(sNumber, "%1d.%2d", &iMajor, &iMinor) != 2) {
        return {};
    }
    TsgStreamVersion version(iMajor, iMinor);
    // A text such as "0.50" parses but fails here, because major must be above 0.
    return version.IsValid() ? version : TsgStreamVersion();
}
