// JPEG-2000 decodes: a 1024 x 1024 RGB picture in 1, 16 or 256 tiles (the
// walk over its tile-parts before the codec runs grows with their number;
// the decode is the floor), the same picture under an embedded RGB colour
// profile (the conversion to sRGB beside the named sRGB floor), and a file
// declaring 16384 x 1024 in 64 tiles that holds one of them, which fails,
// beside the decode of that one tile as a picture of its own.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <utility>

#include "plugins/images/jp2_decode.h"
#include "tests/plugins/images/icc_profiles.h"
#include "tests/plugins/images/jp2_boxes.h"
#include "tests/plugins/images/picture_files.h"

namespace {

using icc_profiles::Bytes;

int sample(int x, int y, int c) { return (x * 3 + y * 5 + c * 70 + ((x * y) >> 6)) & 0xFF; }

// A JP2 file around a codestream, its colour named sRGB or given by a
// profile.
Bytes boxed(const Bytes& code, std::uint32_t side, const Bytes* profile)
{
    return jp2_boxes::jp2_around(code, side, side, 3,
                                 profile != nullptr ? jp2_boxes::embedded(*profile)
                                                    : jp2_boxes::enumerated(jp2_boxes::SRGB));
}

Bytes codestream(int side, int tile_side)
{
    picture_files::Jp2Options options;
    options.box = false;
    options.tile_side = tile_side;
    return picture_files::jp2_file(side, side, 3, sample, options);
}

void decode(benchmark::State& state, const Bytes& file, bool succeeds)
{
    for (auto _ : state) {
        DecodedImage image;
        if (decode_jp2(file.data(), file.size(), image) != succeeds)
            state.SkipWithError("unexpected result");
        benchmark::DoNotOptimize(image.m_aPixels.data());
    }
}

void BM_Jp2Tiles(benchmark::State& state)
{
    const Bytes file = codestream(1024, int(state.range(0)));
    decode(state, file, true);
}
BENCHMARK(BM_Jp2Tiles)->Arg(1024)->Arg(256)->Arg(64)->Unit(benchmark::kMillisecond);

void BM_Jp2NamedSrgb(benchmark::State& state)
{
    const Bytes file = boxed(codestream(1024, 256), 1024, nullptr);
    decode(state, file, true);
}
BENCHMARK(BM_Jp2NamedSrgb)->Unit(benchmark::kMillisecond);

void BM_Jp2Profile(benchmark::State& state)
{
    const Bytes profile = icc_profiles::rgb_profile(icc_profiles::srgb_curve());
    const Bytes file = boxed(codestream(1024, 256), 1024, &profile);
    decode(state, file, true);
}
BENCHMARK(BM_Jp2Profile)->Unit(benchmark::kMillisecond);

// One 512 x 512 tile of a picture declared 16384 x 1024: SIZ's Xsiz and
// Ysiz rewritten.
void BM_Jp2OneTileOf64(benchmark::State& state)
{
    Bytes code = codestream(512, 512);
    const std::uint8_t siz[] = {0xFF, 0x51};
    const size_t at = size_t(std::search(code.begin(), code.end(), std::begin(siz), std::end(siz)) - code.begin()) + 6;
    for (const auto& [offset, value] : {std::pair<size_t, std::uint32_t>{0, 16384}, {4, 1024}})
        for (int i = 0; i < 4; ++i)
            code.at(at + offset + i) = std::uint8_t(value >> (24 - 8 * i));
    decode(state, code, false);
}
BENCHMARK(BM_Jp2OneTileOf64)->Unit(benchmark::kMicrosecond);

void BM_Jp2TheOneTileAlone(benchmark::State& state)
{
    const Bytes file = codestream(512, 512);
    decode(state, file, true);
}
BENCHMARK(BM_Jp2TheOneTileAlone)->Unit(benchmark::kMillisecond);

}  // namespace
