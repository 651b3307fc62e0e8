// Every input of every fuzz corpus the tree holds, read each way a stream
// fuzz target reads one (as it is, after its mode byte, and as records built
// from it) and as a scene stream: whatever loads saves, loads back and saves
// the same bytes. A loaded scene's save is what a document stores of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/tsg_stream.h"
#include "tests/engine/core/stream_fuzz_target.h"

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> corpusInputs()
{
    std::vector<fs::path> aInputs;
    for (const auto& entry : fs::recursive_directory_iterator(DUSK_TESTS_DIR)) {
        const fs::path& p = entry.path();
        if (entry.is_regular_file() && p.parent_path().parent_path().filename() == "corpus") {
            aInputs.push_back(p);
        }
    }
    std::sort(aInputs.begin(), aInputs.end());
    return aInputs;
}

void exerciseNothing(TsgStream&) {}

TEST(TsgCorpusRoundTrip, EveryCorpusInputThatLoadsSavesWhatLoadsBackTheSame)
{
    const std::vector<fs::path> aInputs = corpusInputs();
    ASSERT_GT(aInputs.size(), 20u) << "the corpora under " << DUSK_TESTS_DIR;
    const stream_fuzz::Target target{"corpus", {}, 80, exerciseNothing, false, nullptr, nullptr};
    int iLoaded = 0;
    for (const fs::path& path : aInputs) {
        std::ifstream file(path, std::ios::binary);
        const std::vector<std::uint8_t> aInput{std::istreambuf_iterator<char>(file), {}};
        if (aInput.empty()) {
            continue;
        }
        const std::vector<std::vector<std::uint8_t>> aReadings = {
            aInput, {aInput.begin() + 1, aInput.end()}, stream_fuzz::streamOf(target, aInput.data(), aInput.size())};
        for (std::size_t i = 0; i < aReadings.size(); ++i) {
            SCOPED_TRACE(path.string() + " reading " + std::to_string(i));
            const std::vector<std::uint8_t>& aStream = aReadings[i];
            TsgStream stream;
            if (!stream.LoadFromBuffer(0, static_cast<std::int32_t>(aStream.size()), aStream.data()) ||
                stream.GetObjectCount() == 0) {
                continue;
            }
            ++iLoaded;
            // As the player takes a loaded scene before a document saves it.
            stream.RegisterTopLevel();
            stream.Prepare();
            stream.ClearRegistration();
            const char* sFault = saveFault(stream);
            EXPECT_EQ(sFault, nullptr) << sFault;
        }
    }
    EXPECT_GT(iLoaded, 20) << "corpus inputs that load as scene streams";
}

}  // namespace
