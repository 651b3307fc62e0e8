/*
 * Tests the version header and the file form of a scene stream. The version tests parse headers
 * from memory and compare the resulting values. The fixture tests work in a temporary folder: they
 * save a scene and load it back, then feed files with bad headers or bad records to LoadFromFile.
 * A file is the 21-byte header followed by the same records that a buffer holds, so the record
 * builder is reused for the damaged ones.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/tsg_smart_data_container.h"
#include "engine/core/tsg_stream.h"
#include "engine/core/tsg_stream_version.h"
#include "tsg_stream_bytes.h"

namespace {

// Pads a text with zeros to at least 21 bytes. A 20-character header thus gets its NUL at byte 20,
// while a longer text is kept whole and puts a character there.
std::vector<std::uint8_t> headerBytes(const std::string& sText)
{
    std::vector<std::uint8_t> aBytes(sText.begin(), sText.end());
    aBytes.resize(std::max<std::size_t>(aBytes.size(), 21), 0);
    return aBytes;
}

TEST(TsgStreamVersion, HeaderTable)
{
    struct Case {
        const char* sHeader;  // the 21 bytes, zero-padded
        int iValue;           // -101 for refused
    };
    const Case aCases[] = {
        {"Orvan3D Version 1.06", 106},
        {"Orvan3D Version 9.99", 999},
        {"Orvan3D Version 1.00", 100},
        {"Orvan3D Version 0.99", -101},  // major 0
        {"Orvan3D Version 1.6", -101},   // 19 characters before the NUL
        {"Orvan3D version 1.06", -101},
        {"Orvan3D Version 1-06", -101},
        {"Orvan3D Version a.06", -101},
        {"Orvan3D Version 1.-1", -101},
        {"Orvan3D Version 10.6", -101},  // one digit of major, then no dot
    };
    for (const Case& c : aCases) {
        const auto aBytes = headerBytes(c.sHeader);
        // The value is major * 100 + minor, so 1.06 gives 106 and 9.99 gives 999.
        EXPECT_EQ(TsgStreamVersion::FromHeader(aBytes.data(), aBytes.size()).GetValue(), c.iValue) << c.sHeader;
    }
    // Byte 20 must be the NUL.
    auto aLong = headerBytes("Orvan3D Version 1.06X");
    EXPECT_FALSE(TsgStreamVersion::FromHeader(aLong.data(), aLong.size()).IsValid());
    auto aShort = headerBytes("Orvan3D Version 1.06");
    // The bytes are good, but a size of 20 leaves the NUL outside the header, so it must be
    // refused.
    EXPECT_FALSE(TsgStreamVersion::FromHeader(aShort.data(), 20).IsValid());
}

TEST(TsgStreamVersion, ComparesByMajorTimesHundredPlusMinor)
{
    const TsgStreamVersion v100(1, 0);
    const TsgStreamVersion v103(1, 3);
    const TsgStreamVersion v106(1, 6);
    EXPECT_TRUE(v100 < v103);
    EXPECT_TRUE(v103 <= v103);
    EXPECT_TRUE(v106 > v103);
    EXPECT_TRUE(v106 >= v106);
    EXPECT_TRUE(v100 != v103);
    // Equality looks at the value alone: 0 * 100 + 106 equals 1 * 100 + 6. Validity looks at the
    // parts, so major 0 and minor 100 are refused below.
    EXPECT_TRUE(TsgStreamVersion(0, 106) == v106);  // same value
    EXPECT_FALSE(TsgStreamVersion(0, 106).IsValid());
    EXPECT_FALSE(TsgStreamVersion(1, 100).IsValid());
    EXPECT_TRUE(TsgStreamVersion(9, 99).IsValid());
}

// Gives each test a folder of its own and removes it afterwards, also when an assertion has ended
// the test early.
class TsgStreamFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The test's name is part of the path, so tests of one run do not share a folder.
        m_dir = std::filesystem::temp_directory_path() /
                ("tsg_stream_file_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }
    std::string Write(const char* sName, const std::vector<std::uint8_t>& aBytes)
    {
        const std::string sPath = (m_dir / sName).string();
        // The temporary stream closes at the end of this statement, so the file is complete before
        // its path is returned.
        std::ofstream(sPath, std::ios::binary).write(reinterpret_cast<const char*>(aBytes.data()),
                                                      static_cast<std::streamsize>(aBytes.size()));
        return sPath;
    }
    std::filesystem::path m_dir;
};

TEST_F(TsgStreamFile, SavedFileCarriesTheHeaderAndLoadsBack)
{
    const std::string sPath = (m_dir / "scene.tsg").string();
    {
        auto* pC = new TsgSmartIntDataContainer(3);
        pC->GetArray() = {4, 5, 6};
        pC->SetName("indices");
        // The saving stream ends with this block; the checks further down see what came back from
        // the file.
        TsgStream stream;
        stream.Insert(pC);
        ASSERT_TRUE(stream.SaveToFile(sPath.c_str()));
    }
    std::ifstream file(sPath, std::ios::binary);
    std::vector<char> aBytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_GE(aBytes.size(), 21u);
    // Comparing 21 bytes includes the literal's own NUL, so the terminator in the file is checked
    // along with the 20 characters.
    EXPECT_EQ(std::memcmp(aBytes.data(), "Orvan3D Version 1.06", 21), 0);

    TsgStream stream;
    ASSERT_TRUE(stream.LoadFromFile(sPath.c_str()));
    EXPECT_EQ(stream.GetVersion().GetValue(), 106);
    ASSERT_EQ(stream.GetObjectCount(), 1);
    auto* pC = TsgObject::CastTo<TsgSmartIntDataContainer>(stream.GetObjectAt(0));
    ASSERT_NE(pC, nullptr);
    EXPECT_STREQ(pC->GetName(), "indices");
    EXPECT_EQ(pC->GetArray(), (std::vector<std::int32_t>{4, 5, 6}));
}

TEST_F(TsgStreamFile, RefusedFiles)
{
    // One stream takes all the loads in turn, so each result must replace the version left by the
    // load before it.
    TsgStream stream;
    EXPECT_FALSE(stream.LoadFromFile((m_dir / "missing").string().c_str()));
    EXPECT_FALSE(stream.LoadFromFile(nullptr));
    EXPECT_FALSE(stream.LoadFromFile(m_dir.string().c_str()));  // a folder

    // Exactly 20 bytes: refused before the header is read.
    std::vector<std::uint8_t> aTwenty(20, 'x');
    EXPECT_FALSE(stream.LoadFromFile(Write("twenty", aTwenty).c_str()));
    // -101 is the value of version (-1, -1): -1 * 100 - 1.
    EXPECT_EQ(stream.GetVersion().GetValue(), -101);

    EXPECT_FALSE(stream.LoadFromFile(Write("old", headerBytes("Orvan3D Version 0.99")).c_str()));
    EXPECT_EQ(stream.GetVersion(), TsgStreamVersion(-1, -1));

    // A later version is accepted and kept for the classes' version tests.
    EXPECT_TRUE(stream.LoadFromFile(Write("new", headerBytes("Orvan3D Version 9.99")).c_str()));
    EXPECT_EQ(stream.GetVersion(), TsgStreamVersion(9, 99));
    // A header with no records after it is a valid, empty scene.
    EXPECT_EQ(stream.GetObjectCount(), 0);

    // A good header followed by a cut record fails.
    auto aCut = headerBytes("Orvan3D Version 1.06");
    StreamBytes record;
    // The record announces 2 elements, which need 8 bytes, but only 4 follow.
    record.TopLevel().Object("TsgSmartIntDataContainer", 1).I32(2).I32(1);
    aCut.insert(aCut.end(), record.bytes().begin(), record.bytes().end());
    EXPECT_FALSE(stream.LoadFromFile(Write("cut", aCut).c_str()));
}

TEST_F(TsgStreamFile, UnwritablePathFailsAndWritesNothing)
{
    TsgStream stream;
    stream.Insert(new TsgSmartIntDataContainer);
    // The parent folders do not exist; saving must report failure and must not create them.
    EXPECT_FALSE(stream.SaveToFile((m_dir / "no" / "such" / "folder.tsg").string().c_str()));
    EXPECT_FALSE(std::filesystem::exists(m_dir / "no"));
}

}  // namespace
