/*
 * Assembles one message and sends it first to the reader's error list, when a reader is given,
 * then to the debug output; a null kind counts as empty text.
 */
#include "player/sdk/load_failure.h"

#include "platform/debug_output.h"
#include "player/sdk/chunk_reader.h"

namespace {

constexpr size_t MAX_NAME_SHOWN = 200;

}  // namespace

void report_load_failure(ChunkFileReaderC* reader, const char* kind, const std::string& file,
                         const std::string& reason)
{
    std::string line = kind ? kind : "";
    if (!file.empty())
        line += " '" + file.substr(0, MAX_NAME_SHOWN) + "'";
    line += ": " + reason;
    if (reader)
        reader->add_error(("- " + line).c_str());
    OutputDebugStringA((line + "\n").c_str());
}
