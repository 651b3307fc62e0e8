// Copies of the show's own document cut short, loaded as the launcher loads
// a document: each fails, and the box names the chunk that was cut and
// where the data stops.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "content/content_files.h"
#include "tests/content/content_output.h"
#include "tests/content/show_player.h"
#include "tests/player/runtime/cut_document.h"

namespace {

TEST(CutShowDocument, EachCutCopySaysWhichChunkAndWhereItStops)
{
    const std::vector<uint8_t> whole = read_content_file(CONTENT_DEMO_FILE);
    ASSERT_FALSE(whole.empty()) << content_path(CONTENT_DEMO_FILE);
    const std::vector<cut_document::TopChunkS> chunks = cut_document::top_chunks(whole);
    ASSERT_FALSE(chunks.empty());
    ASSERT_EQ(chunks.back().end, whole.size()) << "the layout walk covers the document";
    // In every chunk: inside its header, just after it and at a seeded point
    // of its data; and seeded cuts anywhere.
    std::mt19937 random(8305);
    std::set<uint32_t> cuts;
    for (const cut_document::TopChunkS& c : chunks) {
        cuts.insert(c.start + 1 + static_cast<uint32_t>(random() % 11));
        cuts.insert(c.start + 13);
        cuts.insert(c.start + 12 + static_cast<uint32_t>(random() % (c.end - c.start - 12)));
    }
    for (int i = 0; i < 200; ++i)
        cuts.insert(DOCUMENT_SIGNATURE_LENGTH + 1 + static_cast<uint32_t>(random() % (whole.size() - 15)));
    int loaded = 0;
    for (const uint32_t size : cuts) {
        const std::string line = cut_document::line_for_cut(chunks, size);
        if (line.empty())
            continue;  // between two chunks: nothing was cut
        SCOPED_TRACE(size);
        ++loaded;
        ShowFramePlayerC player;
        testing::internal::CaptureStderr();
        const int result = player.load_document_memory(whole.data(), static_cast<int>(size));
        const std::string report = testing::internal::GetCapturedStderr();
        EXPECT_EQ(result, CHUNK_ERROR);
        EXPECT_EQ(report, "Load Error: Loading file failed.\n\nFollowing error occured:\n" + line + "\n\n");
    }
    EXPECT_GT(loaded, 3 * static_cast<int>(chunks.size()) - 10);
}

}  // namespace
