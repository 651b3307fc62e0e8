#pragma once
// The files the build's content tool wrote.
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

inline std::string content_path(const char* file) { return std::string(DUSK_CONTENT_DIR) + "/" + file; }

// The whole file; empty when it cannot be read.
inline std::vector<uint8_t> read_content_file(const char* file)
{
    std::ifstream in(content_path(file), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
