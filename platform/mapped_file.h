#pragma once
// Read-only views of whole files, for readers that walk a file's bytes in
// place instead of copying them. A view stays safe to read when another
// program cuts the file while it is mapped: the pages it lost read as zeros
// and the view tells it was cut, so a reader can fail instead of crashing.
#include <cstddef>
#include <cstdint>

struct MappedFile;

// Null when the file cannot be opened or mapped (the caller then reads it
// as before). An empty file gives a view of no bytes.
MappedFile* map_file(const char* path);
const uint8_t* mapped_file_data(const MappedFile* file);
size_t mapped_file_size(const MappedFile* file);
// Whether the file lost bytes since it was mapped: a read found a page it no
// longer had, or it is shorter now. Asks the system each time: for the ends
// of large steps, not for every read.
bool mapped_file_was_cut(const MappedFile* file);
void unmap_file(MappedFile* file);
