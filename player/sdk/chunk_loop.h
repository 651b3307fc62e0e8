#pragma once
#include <cstdint>

#include "player/sdk/chunk_fields.h"

// Reads the chunks of the current level: each goes to read(id, version),
// which returns 0 for one it does not know (it is skipped). Ends on the
// enclosing chunk's end (0) or the first failure (its code); at the top level
// the end of the data is answered as it came.
template <typename Read>
int load_chunk_level(ChunkFileReaderC* reader, Read&& read)
{
    int result;
    while ((result = reader->open_chunk()) == CHUNK_OK) {
        const int loaded = read(reader->get_chunk_id(), reader->get_chunk_version());
        if (chunk_load_failed(loaded))
            return loaded;
        result = reader->close_chunk();
        if (chunk_load_failed(result))
            return result;
    }
    return result == CHUNK_END ? CHUNK_OK : result;
}

// The same for a format whose chunks all carry one version: chunks of that
// version go to read(id), others are skipped.
template <typename Read>
int load_versioned_chunks(ChunkFileReaderC* reader, uint32_t version, Read&& read)
{
    return load_chunk_level(reader, [&](uint32_t id, uint32_t chunk_version) -> int {
        return chunk_version == version ? read(id) : int(CHUNK_OK);
    });
}
