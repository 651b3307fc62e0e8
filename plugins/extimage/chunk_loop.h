#pragma once
#include <cstdint>
#include "player/sdk/chunk_fields.h"

// Reads the chunks of the current level: every chunk of `version` goes to
// read(id), which returns 0 for one it does not know; others are skipped.
// Ends on the enclosing chunk's end (0) or the first failure (its code).
template <typename Read>
int load_versioned_chunks(ChunkFileReaderC* reader, uint32_t version, Read&& read)
{
    int result;
    while ((result = reader->open_chunk()) == CHUNK_OK) {
        int loaded = CHUNK_OK;
        if (reader->get_chunk_version() == version)
            loaded = read(reader->get_chunk_id());
        if (chunk_load_failed(loaded))
            return loaded;
        result = reader->close_chunk();
        if (chunk_load_failed(result))
            return result;
    }
    return result == CHUNK_END ? CHUNK_OK : result;
}
