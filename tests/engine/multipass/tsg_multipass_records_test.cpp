// The records of the multi-pass nodes: one stream per class written byte by
// byte from the record layout, loaded, checked field by field and saved back
// to the same bytes; malformed records fail the load without leaving objects.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/cameras_lights/tsg_point_light.h"
#include "engine/core/tsg_stream.h"
#include "engine/geometry/tsg_tri_mesh.h"
#include "engine/multipass/tsg_bump_map.h"
#include "engine/multipass/tsg_gloss_map.h"
#include "engine/multipass/tsg_planar_reflection.h"
#include "engine/multipass/tsg_planar_shadow.h"
#include "engine/render/tsg_blending_state.h"
#include "engine/render/tsg_texture.h"
#include "engine/render/tsg_texture_state.h"
#include "multipass_record_bytes.h"
#include "tests/engine/core/tsg_round_trip.h"

namespace {

// Loads the bytes, expects one top-level object of class T and the same
// bytes from saving it again.
template <class T>
TsgSmartPointer<T> loadExact(const StreamBytes& bytes, TsgStream& loader)
{
    // The empty pointer makes the caller's ASSERT_TRUE(sp) stop the test before any field is read.
    // The count would also show a linked object that wrongly came out as a top-level one.
    if (!loader.LoadFromBuffer(0, bytes.size(), bytes.data()) || loader.GetObjectCount() != 1) {
        ADD_FAILURE() << "the fixture does not load";
        return {};
    }
    TsgSmartPointer<T> sp = TsgObject::CastTo<T>(loader.GetObjectAt(0));
    EXPECT_TRUE(sp);
    std::vector<std::uint8_t> aSaved;
    // The save starts from the objects the loader holds, with their links already set. The
    // comparison therefore covers object order and link numbers as well as fields, and shows that
    // hiding linked nodes does not leak into the bytes.
    EXPECT_TRUE(loader.SaveToBuffer(aSaved));
    EXPECT_EQ(aSaved, bytes.bytes()) << "the loaded scene saves other bytes";
    return sp;
}

StreamBytes& vector3(StreamBytes& bytes, float fX, float fY, float fZ) { return bytes.F32(fX).F32(fY).F32(fZ); }

TEST(TsgMultipassRecords, PlanarReflectionFixture)
{
    StreamBytes bytes;
    multipassNode(bytes, "TsgPlanarReflection");
    vector3(bytes, 0, 1, 0);
    vector3(bytes, 2, 3, 4);
    // Stencil value, reflectance, then the links: 2 is the subtree and 3 the mirror, the numbers
    // given to the two records appended below. 0.25 has an exact float form, so it can be compared
    // for equality.
    bytes.I32(9).F32(0.25f).U32(2).U32(3);
    plainNode(bytes, 2);
    append(bytes, engineRecord(new TsgTriMesh, 3));

    TsgStream loader;
    TsgSmartPointer<TsgPlanarReflection> sp = loadExact<TsgPlanarReflection>(bytes, loader);
    ASSERT_TRUE(sp);
    EXPECT_EQ(sp->GetNormal().y, 1.0f);
    EXPECT_EQ(sp->GetPointOnPlane().z, 4.0f);
    EXPECT_EQ(sp->GetStencilValue(), 9) << "a loaded node keeps its stored value";
    EXPECT_EQ(sp->GetReflectance(), 0.25f);
    ASSERT_NE(sp->GetSubtree(), nullptr);
    EXPECT_TRUE(sp->GetSubtree()->IsExactly(&TsgTypeOf<TsgNode>));
    ASSERT_NE(sp->GetMirror(), nullptr);
    EXPECT_TRUE(sp->GetSubtree()->IsForceCulled()) << "hidden once linked";
    EXPECT_TRUE(sp->GetMirror()->IsForceCulled());
    // This is the flag the subtree had before the node hid it, so it reads false although the
    // subtree itself is now culled.
    EXPECT_FALSE(sp->GetSavedSubtreeCull());
    // The node counts only its own record. The stream is the marker plus three records, so taking
    // off the marker, subtree and mirror must leave exactly the node's size.
    EXPECT_EQ(sp->GetStreamedSize(), bytes.size() - TsgStream::TOP_LEVEL_MARKER_SIZE -
                                         sp->GetSubtree()->GetStreamedSize() - sp->GetMirror()->GetStreamedSize());
}

TEST(TsgMultipassRecords, PlanarShadowFixture)
{
    StreamBytes bytes;
    multipassNode(bytes, "TsgPlanarShadow");
    vector3(bytes, 0, 0, 1);
    vector3(bytes, 0, 0, -2);
    // 5 is the stencil value; 2, 3 and 4 link the caster, receiver and light in that order. The
    // third link stands where a reflection has its reflectance and two links, so both records are
    // ten words long.
    bytes.I32(5).U32(2).U32(3).U32(4);
    plainNode(bytes, 2);
    append(bytes, engineRecord(new TsgTriMesh, 3));
    auto* pLight = new TsgPointLight;
    pLight->SetLocation({1, 2, 3});
    append(bytes, engineRecord(pLight, 4));

    TsgStream loader;
    TsgSmartPointer<TsgPlanarShadow> sp = loadExact<TsgPlanarShadow>(bytes, loader);
    ASSERT_TRUE(sp);
    EXPECT_EQ(sp->GetNormal().z, 1.0f);
    EXPECT_EQ(sp->GetPointOnPlane().z, -2.0f);
    EXPECT_EQ(sp->GetStencilValue(), 5);
    ASSERT_NE(sp->GetCaster(), nullptr);
    ASSERT_NE(sp->GetReceiver(), nullptr);
    ASSERT_NE(sp->GetLight(), nullptr);
    EXPECT_EQ(sp->GetLight()->GetKind(), TsgLight::POINT);
    EXPECT_TRUE(sp->GetCaster()->IsForceCulled());
    EXPECT_TRUE(sp->GetReceiver()->IsForceCulled());
}

TEST(TsgMultipassRecords, BumpMapFixture)
{
    StreamBytes bytes;
    multipassNode(bytes, "TsgBumpMap");
    // Any non-zero byte is true; the save writes 1.
    bytes.U8(1).U32(2).U32(3).U32(4).U32(5).U32(6).U32(7);
    plainNode(bytes, 2);
    append(bytes, engineRecord(new TsgTexture, 3));
    // The record links a plain and a modulated state separately, so two objects are needed for the
    // checks below to tell them apart.
    append(bytes, engineRecord(new TsgTextureState, 4));
    append(bytes, engineRecord(new TsgTextureState, 5));
    append(bytes, engineRecord(new TsgPointLight, 6));
    append(bytes, engineRecord(new TsgBlendingState, 7));

    TsgStream loader;
    TsgSmartPointer<TsgBumpMap> sp = loadExact<TsgBumpMap>(bytes, loader);
    ASSERT_TRUE(sp);
    EXPECT_TRUE(sp->IsModulated());
    ASSERT_NE(sp->GetChild(), nullptr);
    EXPECT_TRUE(sp->GetChild()->IsForceCulled());
    EXPECT_NE(sp->GetNormalMap(), nullptr);
    ASSERT_NE(sp->GetPlainState(), nullptr);
    ASSERT_NE(sp->GetModulatedState(), nullptr);
    EXPECT_NE(sp->GetPlainState(), sp->GetModulatedState()) << "links keep their order";
    EXPECT_EQ(sp->GetPassTextureState(), sp->GetModulatedState());
    EXPECT_NE(sp->GetLight(), nullptr);
    EXPECT_NE(sp->GetBlendingState(), nullptr);


    // Any non-zero flag byte reads as true.
    std::vector<std::uint8_t> aSeven = bytes.bytes();
    // Marker plus streamed size is the end of the first record, and the bump map's own fields are
    // its last RECORD_SIZE bytes, beginning with the flag. Stepping back from the end avoids
    // counting the node part.
    const std::size_t uFlag = TsgStream::TOP_LEVEL_MARKER_SIZE + sp->GetStreamedSize() - TsgBumpMap::RECORD_SIZE;
    ASSERT_EQ(aSeven[uFlag], 1u);
    // The patched bytes are loaded directly instead of through loadExact, because a save would
    // turn the 7 into 1 and the bytes would differ.
    aSeven[uFlag] = 7;
    TsgStream sevenLoader;
    ASSERT_TRUE(sevenLoader.LoadFromBuffer(0, static_cast<std::int32_t>(aSeven.size()), aSeven.data()));
    auto* pSeven = TsgObject::CastTo<TsgBumpMap>(sevenLoader.GetObjectAt(0));
    ASSERT_NE(pSeven, nullptr);
    EXPECT_TRUE(pSeven->IsModulated());
}

TEST(TsgMultipassRecords, GlossMapFixture)
{
    StreamBytes bytes;
    multipassNode(bytes, "TsgGlossMap");
    bytes.I32(3).U32(2).U32(3).U32(4);
    plainNode(bytes, 2);
    append(bytes, engineRecord(new TsgTextureState, 3));
    append(bytes, engineRecord(new TsgBlendingState, 4));

    TsgStream loader;
    TsgSmartPointer<TsgGlossMap> sp = loadExact<TsgGlossMap>(bytes, loader);
    ASSERT_TRUE(sp);
    EXPECT_EQ(sp->GetTextureUnit(), 3);
    ASSERT_NE(sp->GetChild(), nullptr);
    EXPECT_TRUE(sp->GetChild()->IsForceCulled());
    EXPECT_NE(sp->GetTextureState(), nullptr);
    EXPECT_NE(sp->GetBlendingState(), nullptr);
}

// The node part, then the given record words, nothing linked.
StreamBytes alone(const char* sClass, const std::vector<std::uint32_t>& aWords)
{
    StreamBytes bytes;
    multipassNode(bytes, sClass);
    // Every field goes in as a raw four-byte word: 0 serves as a float, an integer or an absent
    // link, and 0xFFFFFFFF reads back as -1 in a signed field.
    for (std::uint32_t u : aWords) {
        bytes.U32(u);
    }
    return bytes;
}

TEST(TsgMultipassRecords, MalformedRecordsFailTheLoad)
{
    const std::uint32_t uMinusOne = 0xFFFFFFFFu;
    struct Case {
        const char* m_sWhat;
        StreamBytes m_bytes;
    };
    StreamBytes shortBump;
    multipassNode(shortBump, "TsgBumpMap");
    // Built by hand because the flag is a single byte, which alone() cannot write. Five links
    // follow where the record has six.
    shortBump.U8(0).U32(0).U32(0).U32(0).U32(0).U32(0);
    // The cut records lack their last word: a gloss map gets three of four, a reflection or shadow
    // nine of ten. The two bad gloss units lie just outside 0 to 3 in records that are otherwise
    // complete.
    const Case aCases[] = {
        {"gloss unit 4", alone("TsgGlossMap", {4, 0, 0, 0})},
        {"gloss unit -1", alone("TsgGlossMap", {uMinusOne, 0, 0, 0})},
        {"gloss record cut", alone("TsgGlossMap", {1, 0, 0})},
        {"reflection record cut", alone("TsgPlanarReflection", {0, 0, 0, 0, 0, 0, 1, 0, 0})},
        {"shadow record cut", alone("TsgPlanarShadow", {0, 0, 0, 0, 0, 0, 1, 0, 0})},
        {"bump record cut", shortBump},
    };
    for (const Case& c : aCases) {
        const int iLive = TsgObject::GetLiveCount();
        {
            // The inner scope destroys the loader before the count is compared, so objects it
            // still held are not mistaken for ones left behind.
            TsgStream loader;
            EXPECT_FALSE(loader.LoadFromBuffer(0, c.m_bytes.size(), c.m_bytes.data())) << c.m_sWhat;
        }
        EXPECT_EQ(TsgObject::GetLiveCount(), iLive) << c.m_sWhat << ": objects left alive";
    }
}

TEST(TsgMultipassRecords, ValidRecordsWithoutLinksLoad)
{
    // The same layouts complete: what fails above is the one fault only.
    const struct {
        const char* m_sClass;
        std::vector<std::uint32_t> m_aWords;
    } aCases[] = {
        {"TsgGlossMap", {0, 0, 0, 0}},
        {"TsgGlossMap", {3, 0, 0, 0}},
        {"TsgPlanarReflection", {0, 0, 0, 0, 0, 0, 1, 0, 0, 0}},
        {"TsgPlanarShadow", {0, 0, 0, 0, 0, 0, 1, 0, 0, 0}},
    };
    for (const auto& c : aCases) {
        StreamBytes bytes = alone(c.m_sClass, c.m_aWords);
        TsgStream loader;
        EXPECT_TRUE(loader.LoadFromBuffer(0, bytes.size(), bytes.data())) << c.m_sClass;
        EXPECT_EQ(loader.GetObjectCount(), 1) << c.m_sClass;
    }
}

TEST(TsgMultipassRecords, LinksOfTheWrongKindAreNone)
{
    // The mirror and receiver must be triangle meshes, the light a light.
    StreamBytes bytes;
    multipassNode(bytes, "TsgPlanarShadow");
    vector3(bytes, 0, 0, 1);
    vector3(bytes, 0, 0, 0);
    // All three links name the same plain node. It will do as a caster, but it is neither a
    // triangle mesh nor a light, so those two links come out null while the load itself succeeds.
    bytes.I32(1).U32(2).U32(2).U32(2);
    plainNode(bytes, 2);
    TsgStream loader;
    ASSERT_TRUE(loader.LoadFromBuffer(0, bytes.size(), bytes.data()));
    auto* pShadow = TsgObject::CastTo<TsgPlanarShadow>(loader.GetObjectAt(0));
    ASSERT_NE(pShadow, nullptr);
    EXPECT_NE(pShadow->GetCaster(), nullptr);
    EXPECT_EQ(pShadow->GetReceiver(), nullptr);
    EXPECT_EQ(pShadow->GetLight(), nullptr);
}

}  // namespace
