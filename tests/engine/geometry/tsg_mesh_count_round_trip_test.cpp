// The shape of a fuzz input that failed: a node with one mesh child that
// claims 80 vertices over one container of 24 positions, written byte by
// byte from the record layouts, with unrelated bytes (an unlinked
// container) making the stream long enough for 80 positions of 12 bytes,
// which its own save is not. What backs the count is its container, not the
// bytes around it, so the load and the load of its save agree: the count is
// clamped to 24 both times and the save saves the same again.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/core/tsg_stream.h"
#include "engine/core/tsg_stream_failure.h"
#include "engine/geometry/tsg_tri_mesh.h"
#include "engine/scene/tsg_node.h"
#include "tests/engine/geometry/allocation_meter.h"
#include "tests/engine/scene/scene_record_bytes.h"

namespace {

constexpr std::uint32_t NODE = 1, MESH = 2, POSITIONS = 3, UNLINKED = 4;
constexpr std::int32_t CLAIM = 80;

StreamBytes& positions(StreamBytes& bytes, std::uint32_t uAddress, int iCount)
{
    bytes.Object("TsgSmartVector3fDataContainer", uAddress).I32(iCount);
    for (int i = 0; i < iCount; ++i) {
        bytes.F32(static_cast<float>(i % 5)).F32(static_cast<float>(i / 5)).F32(0.0f);
    }
    return bytes;
}

// The stream, and where the mesh's vertex quantity sits in it.
StreamBytes claimingMesh(int iUnlinked, std::size_t& uQuantityAt)
{
    StreamBytes bytes;
    bytes.TopLevel();
    nodeFields(bytes, "TsgNode", NODE, 1, {MESH});
    // Object and spatial parts, then the geometry's: vertex quantity, model
    // bound, eight container links, two shaders and two constant sets.
    bytes.Object("TsgTriMesh", MESH, "m");
    spatialFields(bytes);
    uQuantityAt = static_cast<std::size_t>(bytes.size());
    bytes.I32(CLAIM).F32(2).F32(2).F32(0).F32(3);
    bytes.U32(POSITIONS);
    for (int i = 0; i < 11; ++i) {
        bytes.U32(0);
    }
    // The mesh's: triangle quantity, primitive type, indices, groups.
    bytes.I32(0).I32(TsgTriMesh::TRIANGLES).U32(0).U32(0);
    positions(bytes, POSITIONS, 24);
    positions(bytes, UNLINKED, iUnlinked);
    return bytes;
}

std::int32_t quantityAt(const std::vector<std::uint8_t>& aBytes, std::size_t uAt)
{
    std::int32_t i = 0;
    std::memcpy(&i, aBytes.data() + uAt, 4);
    return i;
}

// The mesh under the loaded node, or none.
TsgTriMesh* childMesh(const TsgStream& stream)
{
    auto* pNode = TsgObject::CastTo<TsgNode>(stream.GetObjectAt(0));
    return pNode == nullptr ? nullptr : TsgObject::CastTo<TsgTriMesh>(pNode->GetChild(0).Get());
}

TEST(TsgMeshCountRoundTrip, ACountPastItsContainerLoadsTheSameFromItsOwnSave)
{
    std::size_t uQuantityAt = 0;
    const StreamBytes bytes = claimingMesh(30, uQuantityAt);
    ASSERT_GE(bytes.size(), CLAIM * 12);
    ASSERT_EQ(quantityAt(bytes.bytes(), uQuantityAt), CLAIM);

    TsgStream stream;
    ASSERT_TRUE(stream.LoadFromBuffer(0, bytes.size(), bytes.data())) << TsgLastFailedStreamRecord();
    ASSERT_NE(childMesh(stream), nullptr);
    EXPECT_EQ(childMesh(stream)->GetVertexQuantity(), 24);

    std::vector<std::uint8_t> aSaved;
    ASSERT_TRUE(stream.SaveToBuffer(aSaved));
    ASSERT_LT(aSaved.size(), CLAIM * 12u);
    TsgStream again;
    ASSERT_TRUE(again.LoadFromBuffer(0, static_cast<std::int32_t>(aSaved.size()), aSaved.data()))
        << TsgLastFailedStreamRecord();
    ASSERT_NE(childMesh(again), nullptr);
    EXPECT_EQ(childMesh(again)->GetVertexQuantity(), 24);
    std::vector<std::uint8_t> aResaved;
    ASSERT_TRUE(again.SaveToBuffer(aResaved));
    EXPECT_EQ(aResaved, aSaved);
}

// However many unrelated bytes surround it, the mesh loads as the same.
TEST(TsgMeshCountRoundTrip, UnrelatedBytesDoNotDecideTheCount)
{
    std::vector<std::uint8_t> aFirstSave;
    for (int iUnlinked : {0, 1, 14, 60, 400}) {
        SCOPED_TRACE(iUnlinked);
        std::size_t uQuantityAt = 0;
        const StreamBytes bytes = claimingMesh(iUnlinked, uQuantityAt);
        TsgStream stream;
        ASSERT_TRUE(stream.LoadFromBuffer(0, bytes.size(), bytes.data())) << TsgLastFailedStreamRecord();
        std::vector<std::uint8_t> aSaved;
        ASSERT_TRUE(stream.SaveToBuffer(aSaved));
        if (aFirstSave.empty()) {
            aFirstSave = aSaved;
        }
        EXPECT_EQ(aSaved, aFirstSave);
    }
}

// Claims of 2^24 vertices and triangles over three positions, one index
// triangle and one smoothing group: what the load and its preparation size
// by the counts (the smoothing lists, the normals) stays within a small
// multiple of the stream, as the counts are held to the arrays.
TEST(TsgMeshCountRoundTrip, ClaimsPastTheArraysTakeNoMemoryInTheLoadOrItsPreparation)
{
    constexpr std::int32_t CLAIMS = 1 << 24;
    StreamBytes bytes;
    bytes.TopLevel().Object("TsgTriMesh", MESH, "m");
    spatialFields(bytes);
    bytes.I32(CLAIMS).F32(0).F32(0).F32(0).F32(1).U32(POSITIONS);
    for (int i = 0; i < 11; ++i) {
        bytes.U32(0);
    }
    bytes.I32(CLAIMS).I32(TsgTriMesh::TRIANGLES).U32(5).U32(6);
    positions(bytes, POSITIONS, 3);
    bytes.Object("TsgSmartIntDataContainer", 5).I32(3).I32(0).I32(1).I32(2);
    bytes.Object("TsgSmartIntDataContainer", 6).I32(1).I32(1);
    const int iLive = TsgObject::GetLiveCount();
    std::int64_t iPeak = 0;
    {
        TsgStream stream;
        AllocationMeter::Reset();
        ASSERT_TRUE(stream.LoadFromBuffer(0, bytes.size(), bytes.data()));
        stream.RegisterTopLevel();
        stream.Prepare();
        stream.ClearRegistration();
        iPeak = AllocationMeter::PeakSinceReset();
        auto* pMesh = TsgObject::CastTo<TsgTriMesh>(stream.GetObjectAt(0));
        ASSERT_NE(pMesh, nullptr);
        EXPECT_EQ(pMesh->GetVertexQuantity(), 3);
        EXPECT_EQ(pMesh->GetTriangleQuantity(), 1);
        ASSERT_TRUE(TsgGeometry::IsFilled(pMesh->GetNormalContainer()));
        EXPECT_EQ(pMesh->GetNormalContainer()->GetCount(), 3) << "normals from the one group";
    }
    EXPECT_EQ(TsgObject::GetLiveCount(), iLive);
    EXPECT_LT(iPeak, 64 * static_cast<std::int64_t>(bytes.size()) + 65536);
}

}  // namespace
