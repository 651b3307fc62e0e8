/*
 * Exercises the passes a stream makes over its object graph: registration, host hooks,
 * preparation, host chunks and string trees. They work on the registration, the list of reachable
 * objects in visiting order. Some passes build and clear that list themselves, while Prepare is
 * called between RegisterTopLevel and ClearRegistration. The small Scene graph, with one object
 * shared by two holders, serves as input throughout.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/tsg_smart_data_container.h"
#include "engine/core/tsg_stream.h"
#include "player/sdk/chunk_writer.h"
#include "tsg_test_objects.h"

namespace {

// Holder a -> b -> c, and a second top-level holder d -> c.
struct Scene {
    // Only a and d are inserted; b and c are reached through links, and c by two paths. The raw
    // pointers are for the tests to look at and own nothing.
    Scene()
    {
        pA = new TsgTestHolder;
        pB = new TsgTestHolder;
        pC = new TsgSmartIntDataContainer(3);
        pD = new TsgTestHolder;
        pA->SetName("a");
        pB->SetName("b");
        pD->SetName("d");
        pA->m_spChild = pB;
        pB->m_spChild = pC;
        pD->m_spChild = pC;
        stream.Insert(pA);
        stream.Insert(pD);
    }
    TsgStream stream;
    TsgTestHolder* pA;
    TsgTestHolder* pB;
    TsgSmartIntDataContainer* pC;
    TsgTestHolder* pD;
};

TEST(TsgStreamPasses, RegistrationVisitsDepthFirstOnceAndClears)
{
    Scene scene;
    scene.stream.RegisterTopLevel();
    // Everything below a comes before d, and c is listed once although d links to it as well.
    const std::vector<TsgObject*> aExpected = {scene.pA, scene.pB, scene.pC, scene.pD};
    EXPECT_EQ(scene.stream.GetRegistration(), aExpected);
    // Saved addresses are positions plus one: c is at index 2 and gets 3, which leaves 0 for null.
    EXPECT_EQ(scene.stream.GetSavedAddress(scene.pC), 3u);
    EXPECT_EQ(scene.stream.GetSavedAddress(nullptr), 0u);
    scene.stream.ClearRegistration();
    EXPECT_TRUE(scene.stream.GetRegistration().empty());
    EXPECT_FALSE(scene.stream.IsRegistered(scene.pA));
}

TEST(TsgStreamPasses, HostHooksAreOredOverEveryReachableObject)
{
    Scene scene;
    scene.pA->m_iValue = 1;
    scene.pB->m_iValue = 4;
    scene.pD->m_iValue = 0;
    // 1 | 4 | 0 is 5. The 4 belongs to b, which is not a top-level object, so the pass must follow
    // links.
    EXPECT_EQ(scene.stream.BindToHost(nullptr), 5);
    EXPECT_TRUE(scene.stream.GetRegistration().empty());
    EXPECT_EQ(scene.stream.ResolveHostFiles(nullptr), 0);
    std::vector<FileHandleC*> aFiles;
    scene.stream.CollectHostFiles(aFiles);
    EXPECT_TRUE(aFiles.empty());
}

TEST(TsgStreamPasses, PrepareRunsTheGeometryStepThenEveryObjectsHook)
{
    // A holder with a buffer-usage step stands in for the geometry classes.
    static std::vector<TsgObject*> s_aPrepared;
    // Static, because a member function of a local class cannot use the test's automatic
    // variables.
    static std::vector<const TsgTestHolder*> s_aOthers;
    class FakeMesh : public TsgTestHolder {
    public:
        void PrepareBufferUsage() override
        {
            // Runs before any object's own preparation.
            EXPECT_EQ(m_iPrepared, 0);
            // Not one of the scene's holders may have been prepared yet, which shows that this
            // step runs for the mesh before the general hook starts.
            for (const TsgTestHolder* p : s_aOthers) {
                EXPECT_EQ(p->m_iPrepared, 0);
            }
            s_aPrepared.push_back(this);
        }
    };
    // Static storage outlives the test body, so entries from a repeated run must be dropped first.
    s_aPrepared.clear();
    Scene scene;
    s_aOthers = {scene.pA, scene.pB, scene.pD};
    auto* pMesh = new FakeMesh;
    // The mesh is linked from b and also inserted as a top-level object, yet the checks below
    // expect it to be prepared exactly once.
    scene.pB->m_pBack = pMesh;
    scene.stream.Insert(pMesh);
    scene.stream.RegisterTopLevel();
    scene.stream.Prepare();
    scene.stream.ClearRegistration();
    // Drops the raw pointers before the scene goes away, as the static vector would otherwise keep
    // them.
    s_aOthers.clear();
    ASSERT_EQ(s_aPrepared.size(), 1u);
    EXPECT_EQ(s_aPrepared[0], pMesh);
    EXPECT_EQ(pMesh->m_iPrepared, 1);
    EXPECT_EQ(scene.pA->m_iPrepared, 1);
    EXPECT_EQ(scene.pD->m_iPrepared, 1);
}

// Logs each chunk call as a line of text, so order and arguments can be compared as one string.
// Setting m_iStringResult makes write_string report a failure.
class RecordingWriter : public ChunkWriterI {
public:
    int open(const char*, int) override { return 0; }
    int close() override { return 0; }
    void begin_chunk(uint32_t id, uint32_t version) override
    {
        m_sLog << "begin " << id << " " << version << "\n";
    }
    void end_chunk() override { m_sLog << "end\n"; }
    int write(const void*, uint32_t uCount) override
    {
        m_sLog << "write " << uCount << "\n";
        return 0;
    }
    int write_string(const char* sText) override
    {
        m_sLog << "string " << sText << "\n";
        return m_iStringResult;
    }
    std::ostringstream m_sLog;
    int m_iStringResult = 0;
};

TEST(TsgStreamPasses, HostChunksAreNumberedByRegistrationPosition)
{
    Scene scene;
    RecordingWriter writer;
    EXPECT_EQ(scene.stream.SaveHostChunks(&writer), 0);
    // Chunk ids are registration positions counted from 0, one less than the saved addresses, and
    // c again appears once.
    EXPECT_EQ(writer.m_sLog.str(),
              "begin 0 100\nstring TsgTestHolder\nend\n"
              "begin 1 100\nstring TsgTestHolder\nend\n"
              "begin 2 100\nstring TsgSmartIntDataContainer\nend\n"
              "begin 3 100\nstring TsgTestHolder\nend\n");
    RecordingWriter failing;
    failing.m_iStringResult = 5;
    // The writer's error code is passed through unchanged, and the registration is cleared on this
    // path too.
    EXPECT_EQ(scene.stream.SaveHostChunks(&failing), 5);
    EXPECT_TRUE(scene.stream.GetRegistration().empty());
}

TEST(TsgStreamPasses, StringTreesOfTheTopLevelObjectsGoToAFile)
{
    Scene scene;
    const std::string sPath =
        (std::filesystem::temp_directory_path() /
         ("tsg_trees_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + ".txt"))
            .string();
    ASSERT_TRUE(scene.stream.SaveStringTrees(sPath.c_str(), 2));
    std::ifstream file(sPath);
    std::string sText((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Removed before the text is compared, so a mismatch does not leave the file behind.
    std::filesystem::remove(sPath);
    // The root's header is the file name; the top-level objects are lazy
    // children, printed with their header only (the holder describes only
    // its TsgObject level).
    EXPECT_EQ(sText, "0:  " + sPath + "\n  1:  TsgObject <a>\n  1:  TsgObject <d>\n");
    EXPECT_FALSE(scene.stream.SaveStringTrees("/no/such/folder/trees.txt", 2));
}

}  // namespace
