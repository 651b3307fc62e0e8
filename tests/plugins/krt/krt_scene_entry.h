#pragma once
// A document entry of the KRT importer that holds one scene stream as it
// stands: the "scene" header chunk, then the stream in its data chunk.

#include <cstdint>
#include <vector>

#include "tests/player/sdk/chunk_fixture.h"

inline std::vector<uint8_t> krt_scene_entry(const std::vector<uint8_t>& aStream)
{
    ChunkFixtureC fixture;
    fixture.begin(0x1000, 104).text("scene");
    for (int i = 0; i < 4; ++i)
        fixture.i32(0);
    fixture.end();
    fixture.begin(0x2000, 104).put(static_cast<uint32_t>(aStream.size()));
    fixture.writer()->write(aStream.data(), static_cast<uint32_t>(aStream.size()));
    fixture.end();
    return fixture.finish();
}
