#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

// The conversion of 8-bit samples under an embedded colour profile to sRGB,
// for the profiles a picture file may carry in place of a named colour
// space: a grey profile with its tone curve, or an RGB profile with three
// tone curves and three colorants, both to an XYZ connection space. The
// samples go through their curves to linear light, through the colorants
// and the inverse of sRGB's colorants (both relative to D50) to linear sRGB,
// and through sRGB's curve back to 8 bits.
class IccToSrgb {
public:
    // False, keeping nothing, for a profile of any other kind (lookup-table
    // profiles, a Lab connection space, other colour spaces or classes) and
    // for one whose header, tag table or tags do not fit its bytes.
    bool read(const std::uint8_t* pBytes, std::size_t uSize);

    // 1 for a grey profile, 3 for an RGB profile, 0 before a read succeeds.
    int channels() const { return m_iChannels; }

    // Writes the three sRGB bytes of one pixel of `channels()` samples.
    void convert(const int* pSamples, std::uint8_t* pOut) const;

private:
    int m_iChannels = 0;
    // Each channel's 8-bit sample in linear light.
    std::array<std::array<float, 256>, 3> m_aLinear{};
    // Linear device values to linear sRGB, row after row.
    std::array<float, 9> m_aToSrgb{};
};
