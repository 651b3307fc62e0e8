/*
 * Tests mapping a file into memory and reading it through the view, including a file that shrinks
 * while it is mapped. Each test writes its own file, maps it, compares size and bytes, and unmaps
 * it before removing it. A missing file, a directory and a null path give null, whereas an empty
 * file gives a valid view of size 0.
 */
#include "platform/mapped_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

std::string write_file(const std::string& name, const std::vector<uint8_t>& bytes)
{
    const std::string path = ::testing::TempDir() + "dusk_mapped_" + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    if (f) {
        // An empty vector may have a null data pointer, so fwrite is skipped and the file stays
        // empty.
        if (!bytes.empty()) {
            EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
        }
        std::fclose(f);
    }
    return path;
}

std::vector<uint8_t> pattern(size_t size)
{
    std::vector<uint8_t> bytes(size);
    // i * 13 repeats every 256 bytes, so the shifted term is added to tell neighbouring pages
    // apart: byte 0 is 1 and byte 4096 is 2.
    for (size_t i = 0; i < size; ++i)
        bytes[i] = uint8_t(i * 13 + (i >> 12) + 1);
    return bytes;
}

TEST(MappedFile, GivesTheFilesBytesInPlace)
{
    // Not a multiple of 4096: the last page holds 993 bytes, which tests a partly filled page.
    const std::vector<uint8_t> bytes = pattern(300001);
    const std::string path = write_file("whole", bytes);
    MappedFile* file = map_file(path.c_str());
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(mapped_file_size(file), bytes.size());
    EXPECT_EQ(std::vector<uint8_t>(mapped_file_data(file), mapped_file_data(file) + bytes.size()), bytes);
    EXPECT_FALSE(mapped_file_was_cut(file));
    unmap_file(file);
    std::remove(path.c_str());
}

TEST(MappedFile, EmptyMissingAndOtherFiles)
{
    const std::string empty = write_file("empty", {});
    MappedFile* file = map_file(empty.c_str());
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(mapped_file_size(file), 0u);
    unmap_file(file);
    std::remove(empty.c_str());
    EXPECT_EQ(map_file((::testing::TempDir() + "dusk_mapped_missing").c_str()), nullptr);
    EXPECT_EQ(map_file(::testing::TempDir().c_str()), nullptr);
    EXPECT_EQ(map_file(nullptr), nullptr);
    unmap_file(nullptr);
}

TEST(MappedFile, AFileCutWhileMappedReadsZerosPastItsNewEndAndSaysSo)
{
    const std::vector<uint8_t> bytes = pattern(1 << 20);
    const std::string path = write_file("cut", bytes);
    MappedFile* file = map_file(path.c_str());
    ASSERT_NE(file, nullptr);
    const size_t kept = 100000;
    std::filesystem::resize_file(path, kept);
    // Volatile makes the compiler perform the reads, which have to reach the mapping after the
    // file has changed.
    const volatile uint8_t* data = mapped_file_data(file);
    // Past the new end: the pages are gone from the file, and read as zeros.
    uint32_t sum = 0;
    // Starts a page further on because the page holding the new end still exists: 100000 lies in
    // page 24 and 104096 in page 25. One read per page is enough.
    for (size_t i = kept + 4096; i < bytes.size(); i += 4096)
        sum += data[i];
    EXPECT_EQ(sum, 0u);
    // Asked after the loop has touched the lost pages.
    EXPECT_TRUE(mapped_file_was_cut(file));
    // What the file still has is as it was.
    for (size_t i = 0; i < kept; i += 997)
        ASSERT_EQ(data[i], bytes[i]) << i;
    unmap_file(file);
    // A view made after the cut knows nothing of it.
    MappedFile* again = map_file(path.c_str());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(mapped_file_size(again), kept);
    EXPECT_FALSE(mapped_file_was_cut(again));
    unmap_file(again);
    std::remove(path.c_str());
}

}  // namespace
