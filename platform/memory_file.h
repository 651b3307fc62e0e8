#pragma once
// A file that exists only in memory, holding a copy of some bytes, for calls
// that take a file name (the system loader): nothing is written to disk.
#include <cstddef>

#include "platform/win_types.h"

struct MemoryFile;

// Null when the file cannot be made or filled. name is only a label.
MemoryFile* create_memory_file(LPCSTR name, LPCVOID data, size_t size);
// Replaces the file's bytes with these; the path stays the same.
bool rewrite_memory_file(MemoryFile* file, LPCVOID data, size_t size);
// A path that opens the file while it exists.
LPCSTR memory_file_path(const MemoryFile* file);
// Ends the file; what is mapped from it stays valid.
void close_memory_file(MemoryFile* file);
