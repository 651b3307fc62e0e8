/*
 * Saves the host data of the objects in one stream and loads it into another stream that was built
 * separately. Records are matched by an object's position and class, so the receiving scene has to
 * be built in the same order before loading. Both helpers wrap the records in an outer chunk, and
 * reaching the end of that chunk is how a complete load reports success.
 */
#include <gtest/gtest.h>

#include "engine/core/tsg_smart_data_container.h"
#include "engine/core/tsg_stream.h"
#include "player/document/mem_chunk_writer.h"
#include "player/sdk/chunk_reader.h"
#include "tsg_test_controller.h"

namespace {

// A controller with one word of host data, as the Kiro controllers and
// CgFX states keep theirs.
class HostWordController : public TsgTestController {
public:
    explicit HostWordController(std::int32_t iWord) : m_iWord(iWord) {}
    // Passes on the writer's result, as the load does with the reader's; a short read can reach
    // the caller of LoadHostChunks in this way.
    int SaveHostData(ChunkWriterI* pWriter) override { return pWriter->write(&m_iWord, 4); }
    int LoadHostData(ChunkFileReaderC* pReader) override { return pReader->read(&m_iWord, 4); }
    std::int32_t m_iWord;
};

// The calls give a length of 4, so the terminating zero is not part of the signature.
constexpr char SIGNATURE[] = "HOST";

std::vector<std::uint8_t> saveHostChunks(TsgStream& stream)
{
    MemChunkWriterC writer;
    EXPECT_EQ(writer.open(SIGNATURE, 4), 0);
    // Encloses the host records, since the loading side reads until the surrounding chunk ends.
    writer.begin_chunk(0x2001, 1);
    EXPECT_EQ(stream.SaveHostChunks(&writer), 0);
    writer.end_chunk();
    EXPECT_EQ(writer.close(), 0);
    return writer.bytes();
}

int loadHostChunks(TsgStream& stream, const std::vector<std::uint8_t>& aBytes)
{
    MemChunkReaderC reader;
    EXPECT_EQ(reader.open_memory(aBytes.data(), static_cast<std::uint32_t>(aBytes.size()), SIGNATURE, 4), 0);
    // Enters the enclosing chunk first; LoadHostChunks starts inside it.
    EXPECT_EQ(reader.open_chunk(), 0);
    return stream.LoadHostChunks(&reader);
}

// Two controllers of one class hold different words, so a mix-up of their positions would show as
// 22 and 11. Just the owner is inserted; the controllers are reached through it.
TEST(TsgHostChunks, HostDataOfEveryRegisteredObjectRoundTrips)
{
    TsgStream source;
    auto* pOwner = new TsgSmartIntDataContainer;
    pOwner->AttachController(new HostWordController(11));
    pOwner->AttachController(new HostWordController(22));
    source.Insert(pOwner);
    const std::vector<std::uint8_t> aBytes = saveHostChunks(source);

    TsgStream target;
    auto* pOwner2 = new TsgSmartIntDataContainer;
    auto* pA = new HostWordController(0);
    auto* pB = new HostWordController(0);
    pOwner2->AttachController(pA);
    pOwner2->AttachController(pB);
    target.Insert(pOwner2);
    EXPECT_EQ(loadHostChunks(target, aBytes), CHUNK_END);  // the enclosing chunk's end
    EXPECT_EQ(pA->m_iWord, 11);
    EXPECT_EQ(pB->m_iWord, 22);
    // The list of registered objects is needed during the load alone and has to be empty
    // afterwards.
    EXPECT_TRUE(target.GetRegistration().empty());
}

// A record that finds no matching object is passed over without an error: the load still runs to
// the end of the chunk, and the lone controller keeps its 5 instead of taking the saved 11.
TEST(TsgHostChunks, ChunksOfAnotherClassOrPositionAreSkipped)
{
    TsgStream source;
    auto* pOwner = new TsgSmartIntDataContainer;
    pOwner->AttachController(new HostWordController(11));
    source.Insert(pOwner);
    const std::vector<std::uint8_t> aBytes = saveHostChunks(source);

    // Position 0 is a container in the saved scene but a controller here;
    // position 1 names no object here.
    TsgStream target;
    auto* pLone = new HostWordController(5);
    target.Insert(pLone);
    EXPECT_EQ(loadHostChunks(target, aBytes), CHUNK_END);
    EXPECT_EQ(pLone->m_iWord, 5);
}

TEST(TsgHostChunks, AShortHostRecordStopsTheLoadWithItsError)
{
    // The saved controller wrote no word; the loading one wants four bytes.
    TsgStream source;
    auto* pOwner = new TsgSmartIntDataContainer;
    pOwner->AttachController(new TsgTestController);
    source.Insert(pOwner);
    const std::vector<std::uint8_t> aBytes = saveHostChunks(source);

    TsgStream target;
    auto* pOwner2 = new TsgSmartIntDataContainer;
    auto* pController = new HostWordController(3);
    pOwner2->AttachController(pController);
    target.Insert(pOwner2);
    const int iResult = loadHostChunks(target, aBytes);
    // The exact error code is left open; it just has to differ from both results that mean the
    // load went well.
    EXPECT_NE(iResult, CHUNK_OK);
    EXPECT_NE(iResult, CHUNK_END);
    // The registration is cleared on the failing path too, so a stopped load leaves no list
    // behind.
    EXPECT_TRUE(target.GetRegistration().empty());
}

}  // namespace
