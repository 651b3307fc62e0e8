/*
 * Puts bytes behind a reader that comes either from a temporary file or from memory, and hands it
 * out as a ChunkFileReaderC, so test code is the same for both. The result of opening is kept, not
 * asserted, which lets a test check an open that fails.
 */
#pragma once
// Opens the same bytes through either chunk reader, so a test can hold both
// to the same answers.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "player/sdk/chunk_reader.h"

enum class ReaderKind { File, Memory };

inline const char* kind_name(ReaderKind kind) { return kind == ReaderKind::File ? "file" : "memory"; }

// A reader over `bytes`; the file reader reads a temporary copy that is
// removed with this object. The memory reader reads `bytes` in place.
class OpenedReader {
public:
    OpenedReader(ReaderKind kind, const std::vector<uint8_t>& bytes)
    {
        if (kind == ReaderKind::File) {
            // The counter keeps apart the files of several readers opened in one test: the first
            // may end in _0.dmo, the next in _1.dmo.
            static int s_iCounter = 0;
            // gtest gives null here outside a running test, so a file reader has to be made inside
            // one.
            const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
            std::string name = std::string(info->test_suite_name()) + "." + info->name();
            // Names of parameterized tests hold slashes, which a path would take for directories:
            // "Both/Reader.Opens/0" becomes "Both_Reader.Opens_0".
            for (char& c : name)
                if (c == '/')
                    c = '_';
            m_sPath = ::testing::TempDir() + "dusk_" + name + "_" + std::to_string(s_iCounter++) +
                      ".dmo";
            std::FILE* f = std::fopen(m_sPath.c_str(), "wb");
            EXPECT_NE(f, nullptr) << m_sPath;
            if (f) {
                if (!bytes.empty()) {
                    EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
                }
                std::fclose(f);
            }
            m_pReader = std::make_unique<ChunkFileReaderC>();
            m_iOpen = m_pReader->open(m_sPath.c_str(), DOCUMENT_SIGNATURE,
                                      DOCUMENT_SIGNATURE_LENGTH);
        } else {
            auto reader = std::make_unique<MemChunkReaderC>();
            // data() of an empty vector may be null, so empty input gets a valid address with
            // length 0. Otherwise the vector's own memory is used, and it must outlive this object
            // unchanged.
            static const uint8_t s_empty = 0;
            m_iOpen = reader->open_memory(bytes.empty() ? &s_empty : bytes.data(),
                                          uint32_t(bytes.size()), DOCUMENT_SIGNATURE,
                                          DOCUMENT_SIGNATURE_LENGTH);
            m_pReader = std::move(reader);
        }
    }
    ~OpenedReader()
    {
        // The reader goes before its file is removed, because Windows refuses to delete a file
        // that is still open.
        m_pReader.reset();
        if (!m_sPath.empty())
            std::remove(m_sPath.c_str());
    }

    ChunkFileReaderC& reader() { return *m_pReader; }
    int open_result() const { return m_iOpen; }
    const std::string& path() const { return m_sPath; }

private:
    std::unique_ptr<ChunkFileReaderC> m_pReader;
    std::string m_sPath;
    int m_iOpen = -1;
};

inline const ReaderKind kBothReaders[] = {ReaderKind::File, ReaderKind::Memory};
