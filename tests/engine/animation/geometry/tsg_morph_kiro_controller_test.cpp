/*
 * Checks a controller that morphs a mesh by blending the vertices of several target meshes. Raw
 * keys are given to the controller, BuildTrack turns them into a track while a host is in scope,
 * and Update evaluates the track, writes the blended vertices into the mesh and recomputes its
 * normals. Keys hold either one weight per target or the index of a single target, depending on
 * the key type. The later tests cover target ownership, the byte layout of saved records,
 * rejection of malformed ones and freedom from allocation once running.
 */
#include "engine/animation/geometry/tsg_morph_kiro_controller.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "allocation_counter.h"
#include "engine/geometry/tsg_tri_mesh.h"
#include "engine/scene/tsg_node.h"
#include "tests/engine/animation/tsg_kiro_fixture.h"
#include "tests/engine/core/tsg_round_trip.h"
#include "tests/engine/core/tsg_stream_bytes.h"

namespace {

using Points = std::vector<TsgVector3f>;

// A mesh of one triangle over the points (the rest unindexed), with a
// smoothing group so that its normals can be recomputed.
TsgSmartPointer<TsgTriMesh> mesh(const Points& aP)
{
    auto* pV = new TsgSmartVector3fDataContainer;
    pV->GetArray() = aP;
    auto* pI = new TsgSmartIntDataContainer;
    pI->GetArray() = {0, 1, 2};
    auto* pG = new TsgSmartIntDataContainer;
    pG->GetArray() = {1};
    return new TsgTriMesh(static_cast<int>(aP.size()), pV, nullptr, nullptr, nullptr, 1, pI, nullptr, nullptr,
                          nullptr, nullptr, nullptr, nullptr, pG);
}

// Lets a test write a key as a time and weights, leaving the seven parameters at zero, so tension
// and tangents have no effect unless set. In the list, index 0 is the tension, 3 the in A and 4
// the in B tangent.
struct RawKey {
    float fTime;
    std::vector<float> afWeights;
    float afParams[7] = {0, 0, 0, 0, 0, 0, 0};
};

// Returns a list allocated with new for SetRawKeys. The number of weights may differ from key to
// key and is copied unchecked against the number of targets.
TsgMorphRawKeys* rawKeys(const std::vector<RawKey>& aKeys)
{
    auto* pKeys = new TsgMorphRawKeys;
    for (const RawKey& k : aKeys) {
        TsgMorphRawKeys::Key& key = pKeys->AddKey();
        key.fTime = k.fTime;
        key.afWeights = k.afWeights;
        std::copy(std::begin(k.afParams), std::end(k.afParams), key.afParams);
    }
    return pKeys;
}

// A four-vertex mesh, three targets and an enabled controller.
struct Rig {
    // Sets up everything but the track: tests call BuildTrack themselves, with a KiroHost alive,
    // so they can alter targets or keys first. iShortTarget names a target that gets three
    // vertices instead of four; -1 shortens none.
    explicit Rig(std::int32_t iKeyType, const std::vector<RawKey>& aKeys, int iShortTarget = -1)
    {
        // Vertices at (9, 9, 9) mark what the morph has not written, since no target contains that
        // point.
        spMesh = mesh({{9, 9, 9}, {9, 9, 9}, {9, 9, 9}, {9, 9, 9}});
        for (int j = 0; j < 3; ++j) {
            Points aP;
            for (int v = 0; v < (j == iShortTarget ? 3 : 4); ++v) {
                // Target j has vertex v at (j + 1, 10v, jv), so x tells the targets apart and y
                // the vertices. Vertex 2 of target 1, for example, is (2, 20, 2).
                aP.push_back({static_cast<float>(j + 1), static_cast<float>(10 * v), static_cast<float>(j * v)});
            }
            aTargets.push_back(mesh(aP));
            controller.AddMorphTarget(aTargets.back().Get());
        }
        // The controller is bound directly, without attaching it to the mesh, so tests call Update
        // themselves.
        controller.SetObject(spMesh.Get());
        controller.SetFlag(1);
        controller.SetType(iKeyType);
        controller.SetRawKeys(rawKeys(aKeys));
    }
    // Vertex v blended with the target weights.
    TsgVector3f Blend(int v, const float afW[3]) const
    {
        TsgVector3f kSum{0, 0, 0};
        for (int j = 0; j < 3; ++j) {
            kSum += afW[j] * aTargets[static_cast<std::size_t>(j)]->GetVertexContainer()->GetArray()[static_cast<std::size_t>(v)];
        }
        return kSum;
    }
    const TsgVector3f& Vertex(int v) const { return spMesh->GetVertexContainer()->GetArray()[static_cast<std::size_t>(v)]; }

    TsgSmartPointer<TsgTriMesh> spMesh;
    std::vector<TsgSmartPointer<TsgTriMesh>> aTargets;
    // Declared last and therefore destroyed first, while the mesh and the targets still exist.
    TsgMorphKiroController controller;
};

void expectVertex(const TsgVector3f& a, const TsgVector3f& b, const char* sWhat, int v)
{
    EXPECT_NEAR(a.x, b.x, 1e-5f) << sWhat << " vertex " << v;
    EXPECT_NEAR(a.y, b.y, 1e-5f) << sWhat << " vertex " << v;
    EXPECT_NEAR(a.z, b.z, 1e-5f) << sWhat << " vertex " << v;
}

TEST(TsgMorphKiro, WeightKeysBlendThreeTargetsVertexByVertex)
{
    // The host has to be in scope when BuildTrack runs; AFailedRebuildKeepsTheTrack shows what
    // happens without one.
    KiroHost host;
    RawKey k0{0.0f, {1, 0, 0}};
    RawKey k1{0.5f, {0, 1, 0}};
    RawKey k2{1.0f, {0, 0.5f, 0.5f}};
    k0.afParams[0] = 1.0f;   // tension of the first key
    k1.afParams[3] = 0.25f;  // in A
    k1.afParams[4] = 0.5f;   // in B
    Rig rig(TsgKiroController::KEY_TCB, {k0, k1, k2});
    ASSERT_EQ(rig.controller.BuildTrack(), 1);
    ASSERT_EQ(rig.controller.GetTrack()->GetKeyType(), TsgFloatKeyTrack::WEIGHT_KEYS);
    ASSERT_EQ(rig.controller.GetTrack()->GetKeyCount(), 3);
    struct Case {
        const char* sWhat;
        float fTime;
        float afW[3];
    };
    // At 0.25 s (u = 0.5 of the first segment, h10 = 1/8, h11 = -1/8):
    // key weights 0.53125, 0.53125, -0.0625 by the first-segment formula.
    const Case aCases[] = {
        {"before the first key", -0.5f, {1, 0, 0}},
        {"on the first key", 0.0f, {1, 0, 0}},
        {"inside the first segment", 0.25f, {0.53125f, 0.5f, -0.03125f}},
        {"on the middle key", 0.5f, {0, 1, 0}},
        {"after the last key", 3.0f, {0, 0.5f, 0.5f}},
    };
    // Target weights are the key weights times the weights stored in the keys. At 0.25 s target 1
    // gets 0.53125 * 1 - 0.0625 * 0.5 = 0.5 and target 2 gets -0.0625 * 0.5 = -0.03125. The curve
    // overshoots, so a negative weight is a valid result and must not be cut to zero.
    for (const Case& c : aCases) {
        rig.controller.Update(c.fTime);
        for (int v = 0; v < 4; ++v) {
            expectVertex(rig.Vertex(v), rig.Blend(v, c.afW), c.sWhat, v);
        }
    }
}

TEST(TsgMorphKiro, WeightKeysWriteOnlyWhatTheShortestTargetHolds)
{
    KiroHost host;
    // Target 1 has three vertices while the mesh has four. The blend stops at the shortest target,
    // so mesh vertex 3 keeps its 9s instead of reading past the end of target 1.
    Rig rig(TsgKiroController::KEY_TCB, {{0.0f, {0.2f, 0.3f, 0.5f}}}, 1);
    ASSERT_EQ(rig.controller.BuildTrack(), 1);
    rig.controller.Update(0.0f);
    const float afW[3] = {0.2f, 0.3f, 0.5f};
    for (int v = 0; v < 3; ++v) {
        expectVertex(rig.Vertex(v), rig.Blend(v, afW), "a vertex all targets hold", v);
    }
    expectVertex(rig.Vertex(3), {9, 9, 9}, "past the shortest target", 3);
}

TEST(TsgMorphKiro, IndexKeysNameTheirTargetAndSkipAnIndexOutside)
{
    KiroHost host;
    // Linear keys: the first weight is the target index, truncated.
    Rig rig(TsgKiroController::KEY_LINEAR, {{0.0f, {0.0f}}, {1.0f, {2.7f}}, {2.0f, {3e9f}}});
    ASSERT_EQ(rig.controller.BuildTrack(), 1);
    const TsgFloatKeyTrack* pTrack = rig.controller.GetTrack();
    ASSERT_EQ(pTrack->GetKeyType(), TsgFloatKeyTrack::INDEX_KEYS);
    EXPECT_EQ(static_cast<const TsgFloatIndexKey*>(pTrack->GetKey(1))->GetTargetIndex(), 2);
    // 3e9 is above INT32_MAX, where a plain cast from float would be undefined, so the index is
    // held at the largest integer. That is outside the three targets, which is what the blend
    // below relies on.
    EXPECT_EQ(static_cast<const TsgFloatIndexKey*>(pTrack->GetKey(2))->GetTargetIndex(), INT32_MAX);
    rig.controller.Update(1.0f);
    const float afOnKey[3] = {0, 0, 1};
    for (int v = 0; v < 4; ++v) {
        expectVertex(rig.Vertex(v), rig.Blend(v, afOnKey), "on the key of target 2", v);
    }
    // Between target 2 and the key whose index is outside: only target 2's
    // share is blended. Last segment at u = 0.5 with tension and tangents 0:
    // h00 = h01 = 0.5, h10 = 1/8, h11 = -1/8, s = h11 / 2 = -1/16,
    // d = h10 - s = 3/16; key 1 (target 2) weighs h00 - 3s = 11/16, key 2
    // (outside) h01 + 3s = 5/16 and is skipped, key 0 weighs 0.
    rig.controller.Update(1.5f);
    // The skipped 5/16 is not handed to target 2, so the vertices shrink: x is 3 * 11/16 = 2.0625
    // instead of 3.
    const float afBetween[3] = {0, 0, 11.0f / 16.0f};
    for (int v = 0; v < 4; ++v) {
        expectVertex(rig.Vertex(v), rig.Blend(v, afBetween), "between target 2 and an index outside", v);
    }
    // A key without weights names target 0.
    Rig bare(TsgKiroController::KEY_LINEAR, {{0.0f, {}}});
    ASSERT_EQ(bare.controller.BuildTrack(), 1);
    EXPECT_EQ(static_cast<const TsgFloatIndexKey*>(bare.controller.GetTrack()->GetKey(0))->GetTargetIndex(), 0);
}

TEST(TsgMorphKiro, StepKeysAndOtherTargetsChangeNothing)
{
    KiroHost host;
    Rig step(TsgKiroController::KEY_STEP, {{0.0f, {1, 0, 0}}});
    // BuildTrack reports 1 for step keys too, yet the track holds no keys, so a result of 1 does
    // not mean there is anything to evaluate.
    ASSERT_EQ(step.controller.BuildTrack(), 1);
    EXPECT_EQ(step.controller.GetTrack()->GetKeyCount(), 0);
    step.controller.Update(0.0f);
    expectVertex(step.Vertex(0), {9, 9, 9}, "step keys", 0);

    Rig light(TsgKiroController::KEY_TCB, {{0.0f, {1, 0, 0}}});
    ASSERT_EQ(light.controller.BuildTrack(), 1);
    TsgObject notGeometry;
    light.controller.SetObject(&notGeometry);
    // This update and the disabled one below share a single check: the mesh must still hold its 9s
    // after both.
    light.controller.Update(0.0f);
    light.controller.SetObject(light.spMesh.Get());
    light.controller.SetFlag(0);
    light.controller.Update(0.0f);
    expectVertex(light.Vertex(0), {9, 9, 9}, "disabled", 0);
    // Enabling the same rig moves vertex 0 to the first target, which shows that the earlier
    // updates did nothing because of the target and the flag, not for want of a working track.
    light.controller.SetFlag(1);
    light.controller.Update(0.0f);
    expectVertex(light.Vertex(0), {1, 0, 0}, "enabled", 0);
}

TEST(TsgMorphKiro, UpdateRecomputesTheNormals)
{
    KiroHost host;
    Rig rig(TsgKiroController::KEY_TCB, {{0.0f, {1, 0, 0}}});
    // Target 0 as a triangle in the x-z plane.
    rig.aTargets[0]->GetVertexContainer()->GetArray() = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {5, 5, 5}};
    ASSERT_EQ(rig.controller.BuildTrack(), 1);
    rig.controller.Update(0.0f);
    ASSERT_NE(rig.spMesh->GetNormalContainer(), nullptr);
    const TsgVector3f n = rig.spMesh->GetNormalContainer()->GetArray()[0];
    // The triangle lies in the x-z plane, so its normal is along y. The sign depends on the
    // winding, hence the absolute value.
    EXPECT_NEAR(std::fabs(n.y), 1.0f, 1e-5f);
    EXPECT_NEAR(n.x, 0.0f, 1e-5f);
}

// A triangle grown from 0.1 to 10 by the morph: a pick through its parent
// node, which goes by the bounds, finds it where it now reaches.
TEST(TsgMorphKiro, AGrownMeshIsPickedThroughItsParent)
{
    KiroHost host;
    TsgSmartPointer<TsgNode> spParent = new TsgNode;
    TsgSmartPointer<TsgTriMesh> spMesh = mesh({{0, 0, 0}, {0.1f, 0, 0}, {0, 0.1f, 0}});
    spParent->AttachChild(spMesh.Get());
    auto* pMorph = new TsgMorphKiroController;
    // The smart pointer returned by mesh ends with this statement, so from here on the
    // controller's own reference keeps the target alive.
    pMorph->AddMorphTarget(mesh({{0, 0, 0}, {10, 0, 0}, {0, 10, 0}}).Get());
    pMorph->SetFlag(1);
    pMorph->SetType(TsgKiroController::KEY_TCB);
    pMorph->SetRawKeys(rawKeys({{0.0f, {1}}}));
    ASSERT_EQ(pMorph->BuildTrack(), 1);
    // Attaching also binds the mesh as the controller's target, so there is no SetObject call
    // here.
    ASSERT_TRUE(spMesh->AttachController(pMorph));
    // The frame as the player runs it.
    spParent->UpdatePreprocessControllers(0.0f);
    spParent->UpdateWorldTransform(0.0f);
    spParent->RefreshWorldBound();
    spParent->UpdatePostprocessControllers(0.0f);
    expectVertex(spMesh->GetVertexContainer()->GetArray()[1], {10, 0, 0}, "morphed", 1);
    // The grown corners (10, 0, 0) and (0, 10, 0) are about 14.14 apart, so a sphere around both
    // has a radius of at least 7.07. The bound of the original triangle would be about a hundred
    // times smaller.
    EXPECT_GE(spMesh->GetModelBound().m_fRadius, 5.0f);
    TsgSpatial::PickArray aHits;
    // The ray meets the plane z = 0 at (3, 3, 0), inside the grown triangle because 3 + 3 < 10 and
    // far outside the original one. Picking the mesh directly first separates a fault in the
    // vertices from one in the parent's bounds.
    spMesh->Pick({3, 3, -5}, {0, 0, 1}, aHits);
    ASSERT_EQ(aHits.size(), 1u) << "the mesh alone";
    // Emptied so that the next count comes from the pick through the parent alone.
    aHits.clear();
    spParent->Pick({3, 3, -5}, {0, 0, 1}, aHits);
    ASSERT_EQ(aHits.size(), 1u) << "through the parent";
    EXPECT_EQ(aHits[0]->m_spObject.Get(), spMesh.Get());
    EXPECT_NEAR(aHits[0]->m_fRayT, 5.0f, 1e-4f);
}

TEST(TsgMorphKiro, AMeshWhoseNormalsDoNotFitIsMorphedWithoutThrowing)
{
    KiroHost host;
    Rig rig(TsgKiroController::KEY_TCB, {{0.0f, {1, 0, 0}}});
    ASSERT_EQ(rig.controller.BuildTrack(), 1);
    rig.controller.Update(0.0f);
    // Three normals left for the four vertices.
    ASSERT_NE(rig.spMesh->GetNormalContainer(), nullptr);
    // The first update made normals for the mesh; cutting them to three gives an array too short
    // for vertex 3. The next update has to cope with the mismatch and still write the vertices.
    rig.spMesh->GetNormalContainer()->GetArray().resize(3);
    // The target changes after BuildTrack and the result follows it, because Update reads target
    // vertices directly and the track stores just the weights.
    rig.aTargets[0]->GetVertexContainer()->GetArray()[3] = {4, 4, 4};
    EXPECT_NO_THROW(rig.controller.Update(0.0f));
    expectVertex(rig.Vertex(3), {4, 4, 4}, "morphed", 3);
}

TEST(TsgMorphKiro, AFailedRebuildKeepsTheTrack)
{
    // The rig is made outside the inner scope so that it outlives the first host.
    Rig rig(TsgKiroController::KEY_TCB, {{0.0f, {1, 0, 0}}});
    {
        KiroHost host;
        ASSERT_EQ(rig.controller.BuildTrack(), 1);
    }
    TsgFloatKeyTrack* pTrack = rig.controller.GetTrack();
    ASSERT_NE(pTrack, nullptr);
    // No host context now: the build cannot run and nothing is lost.
    EXPECT_EQ(rig.controller.ResolveHostFiles(nullptr), 1);
    EXPECT_EQ(rig.controller.GetTrack(), pTrack);
    EXPECT_NE(rig.controller.GetRawKeys(), nullptr);
    KiroHost host;
    // ResolveHostFiles returns 0 for success and 1 for something left undone, the opposite sense
    // to BuildTrack, which returns 1 when it succeeds.
    EXPECT_EQ(rig.controller.ResolveHostFiles(&host.context), 0);
    EXPECT_NE(rig.controller.GetTrack(), nullptr);
    EXPECT_NE(rig.controller.GetRawKeys(), nullptr) << "the morph kind keeps its raw keys";
    // An empty list builds no track.
    delete rig.controller.GetRawKeys();
    rig.controller.SetRawKeys(new TsgMorphRawKeys);
    EXPECT_EQ(rig.controller.BuildTrack(), 1);
    // The track built earlier is gone, although BuildTrack returned 1. An empty list therefore
    // counts as a successful build with no track, unlike the failed build above, which kept the
    // old one.
    EXPECT_EQ(rig.controller.GetTrack(), nullptr);
}

// Kiro part of a morph record, then (from the layout table) raw-key byte,
// count, records (seven floats, time, weight count, weights), target count
// and links, track byte and the track (type, ORTs, count, keys: time,
// seven floats, one weight per target).
StreamBytes& morphHead(StreamBytes& bytes, std::uint32_t uTarget = 0)
{
    bytes.TopLevel().Object("TsgMorphKiroController", 1, "m", 3, 0, 1);
    bytes.I32(0).F32(0.0f).F32(0.0f).F32(0.0f).F32(1.0f).I32(1).U32(0).U32(uTarget);
    return bytes.I32(2).I32(0).I32(0).U8(0).U32(0).I32(0);
}

TEST(TsgMorphKiro, TargetsAreCountedAndOnlyGeometriesLink)
{
    TsgSmartPointer<TsgTriMesh> spTarget = mesh({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
    auto* p = new TsgMorphKiroController;
    p->SetName("morph");
    p->SetFlag(1);
    // One geometry twice: counted twice, released twice, deleted once.
    for (TsgGeometry* pTarget : {static_cast<TsgGeometry*>(spTarget.Get()), static_cast<TsgGeometry*>(nullptr),
                                  static_cast<TsgGeometry*>(spTarget.Get())}) {
        p->AddMorphTarget(pTarget);
    }
    // One reference is held by spTarget and two by the slots that name it; the null entry takes a
    // slot but no reference.
    EXPECT_EQ(spTarget->GetReferenceCount(), 3);
    p->SetRawKeys(rawKeys({{0.0f, {0.5f, 0.5f}}, {0.5f, {1.0f}}}));
    auto* pTrack = new TsgFloatKeyTrack(TsgFloatKeyTrack::WEIGHT_KEYS);
    auto* pKey = static_cast<TsgFloatTcbKey*>(pTrack->AddKey());
    pKey->SetTime(64);
    // Three weights for three slots, the null one included. A track key is streamed without a
    // weight count of its own, so its length must agree with the number of targets.
    pKey->GetWeights() = {0.25f, 0.5f, 0.25f};
    p->SetTrack(pTrack);
    {
        auto spLoaded = roundTrip(p);
        auto* pLoaded = TsgObject::CastTo<TsgMorphKiroController>(spLoaded.Get());
        ASSERT_NE(pLoaded, nullptr);
        ASSERT_EQ(pLoaded->GetMorphTargets().size(), 3u);
        EXPECT_NE(pLoaded->GetMorphTargets()[0].Get(), nullptr);
        EXPECT_EQ(pLoaded->GetMorphTargets()[1].Get(), nullptr);
        // The link is restored as identity: both slots point at one loaded object, not at two
        // copies.
        EXPECT_EQ(pLoaded->GetMorphTargets()[0].Get(), pLoaded->GetMorphTargets()[2].Get());
        ASSERT_EQ(pLoaded->GetRawKeys()->GetCount(), 2);
        EXPECT_EQ(pLoaded->GetRawKeys()->GetKey(0).afWeights, (std::vector<float>{0.5f, 0.5f}));
        ASSERT_EQ(pLoaded->GetTrack()->GetKeyCount(), 1);
        EXPECT_FLOAT_EQ(static_cast<TsgFloatTcbKey*>(pLoaded->GetTrack()->GetKey(0))->GetWeight(2), 0.25f);
        EXPECT_EQ(std::string(pLoaded->BuildStringTree(true)->GetString(1)), "raw key count = 2");
    }
    // The inner scope has ended, so neither p nor the loaded controller still holds the target.
    // The test never deletes p; handing it to roundTrip gives it up.
    EXPECT_EQ(spTarget->GetReferenceCount(), 1);

    // A target address that names an object of another kind (here the
    // controller itself) leaves its slot empty and keeps the count.
    StreamBytes bytes;
    // The bytes say: no raw keys, two targets with addresses 1 and 0, no track. Address 1 is the
    // controller, which is not a geometry.
    morphHead(bytes).U8(0).I32(2).U32(1).U32(0).U8(0);
    TsgStream stream;
    ASSERT_TRUE(stream.LoadFromBuffer(0, bytes.size(), bytes.data()));
    auto* pSelf = TsgObject::CastTo<TsgMorphKiroController>(stream.GetObjectAt(0));
    ASSERT_NE(pSelf, nullptr);
    ASSERT_EQ(pSelf->GetMorphTargets().size(), 2u);
    EXPECT_EQ(pSelf->GetMorphTargets()[0].Get(), nullptr);
    EXPECT_EQ(pSelf->GetMorphTargets()[1].Get(), nullptr);
}

TEST(TsgMorphKiro, RecordFromTheLayoutTable)
{
    StreamBytes bytes;
    morphHead(bytes).U8(1).I32(1);
    // In the stream the seven parameters come before the time, whereas RawKey puts the time first.
    // Here 1 to 7 are the parameters, 0.25 the time, and two weights follow their count.
    bytes.F32(1).F32(2).F32(3).F32(4).F32(5).F32(6).F32(7).F32(0.25f).I32(2).F32(0.75f).F32(0.125f);
    // Both addresses are 0, so the slots are empty, but the count of two still fixes how many
    // weights the track key below carries.
    bytes.I32(2).U32(0).U32(0);
    // Track present, type 4, the two ORT bytes 1 and 3, then one key. The bytes differ so that a
    // swapped pair would show in GetOrtAfter.
    bytes.U8(1).U8(4).U8(1).U8(3).I32(1);
    bytes.I32(1024).F32(0.5f).F32(0).F32(0).F32(0).F32(0).F32(0).F32(-1.5f).F32(0.375f).F32(0.625f);
    TsgStream stream;
    ASSERT_TRUE(stream.LoadFromBuffer(0, bytes.size(), bytes.data()));
    auto* p = TsgObject::CastTo<TsgMorphKiroController>(stream.GetObjectAt(0));
    ASSERT_NE(p, nullptr);
    const TsgMorphRawKeys::Key& raw = p->GetRawKeys()->GetKey(0);
    EXPECT_FLOAT_EQ(raw.fTime, 0.25f);
    EXPECT_FLOAT_EQ(raw.afParams[0], 1.0f);
    EXPECT_FLOAT_EQ(raw.afParams[6], 7.0f);
    EXPECT_EQ(raw.afWeights, (std::vector<float>{0.75f, 0.125f}));
    EXPECT_EQ(p->GetMorphTargets().size(), 2u);
    const TsgFloatKeyTrack* pTrack = p->GetTrack();
    ASSERT_NE(pTrack, nullptr);
    EXPECT_EQ(pTrack->GetOrtAfter(), 3);
    const auto* pKey = static_cast<const TsgFloatTcbKey*>(pTrack->GetKey(0));
    EXPECT_EQ(pKey->GetTime(), 1024);
    EXPECT_FLOAT_EQ(pKey->GetTension(), 0.5f);
    EXPECT_FLOAT_EQ(pKey->GetOutB(), -1.5f);
    EXPECT_FLOAT_EQ(pKey->GetWeight(1), 0.625f);
    std::vector<std::uint8_t> aSaved;
    ASSERT_TRUE(stream.SaveToBuffer(aSaved));
    EXPECT_EQ(aSaved, bytes.bytes());
}

TEST(TsgMorphKiro, MalformedRecordsFailTheLoad)
{
    struct Case {
        const char* sWhat;
        StreamBytes bytes;
    };
    std::vector<Case> aCases;
    // The returned reference points into the vector and is valid until the next push_back may move
    // the elements, so each chain of writes is finished within its own statement.
    auto add = [&aCases](const char* sWhat) -> StreamBytes& {
        aCases.push_back({sWhat, {}});
        return morphHead(aCases.back().bytes);
    };
    // Two keys are announced but a single one follows, complete with a weight count of 0, so the
    // reader runs out of data within the second.
    add("raw key count past the end").U8(1).I32(2).F32(0).F32(0).F32(0).F32(0).F32(0).F32(0).F32(0).F32(0).I32(0);
    add("negative raw key count").U8(1).I32(-1).I32(0).U8(0);
    add("weight count past the end").U8(1).I32(1).F32(0).F32(0).F32(0).F32(0).F32(0).F32(0).F32(0).F32(0).I32(1000).I32(0).U8(0);
    add("negative weight count").U8(1).I32(1).F32(0).F32(0).F32(0).F32(0).F32(0).F32(0).F32(0).F32(0).I32(-3).I32(0).U8(0);
    add("target count past the end").U8(0).I32(100).U32(0).U8(0);
    add("negative target count").U8(0).I32(-1).U8(0);
    add("track key count past the end").U8(0).I32(1).U32(0).U8(1).U8(4).U8(1).U8(1).I32(3).I32(0);
    // The key itself is complete, a time and seven floats with no weights because there are no
    // targets, so it is the type 8 that has to fail the load and not missing bytes.
    add("track keys of a type that has none").U8(0).I32(0).U8(1).U8(8).U8(1).U8(1).I32(1).I32(0).F32(0).F32(0).F32(0).F32(0).F32(0).F32(0).F32(0);
    add("cut before the track byte").U8(0).I32(0);
    for (Case& c : aCases) {
        TsgStream stream;
        EXPECT_FALSE(stream.LoadFromBuffer(0, c.bytes.size(), c.bytes.data())) << c.sWhat;
        // No partly read controller may remain in the stream after a failure.
        EXPECT_EQ(stream.GetObjectCount(), 0) << c.sWhat;
    }
}

TEST(TsgMorphKiro, AnUpdateAllocatesNothingOnceRunning)
{
    KiroHost host;
    Rig rig(TsgKiroController::KEY_TCB, {{0.0f, {1, 0, 0}}, {0.5f, {0, 1, 0}}, {1.0f, {0, 0.5f, 0.5f}}});
    ASSERT_EQ(rig.controller.BuildTrack(), 1);
    // The first updates size the scratch and the normals.
    rig.controller.Update(0.1f);
    rig.controller.Update(0.2f);
    const std::int64_t iBefore = AllocationCounter::Count();
    // The measured times fall in both segments and past the last key, though the warm-up stayed in
    // the first. Moving to another segment must therefore not allocate either.
    for (const float fTime : {0.25f, 0.6f, 0.9f, 2.0f}) {
        rig.controller.Update(fTime);
    }
    EXPECT_EQ(AllocationCounter::Count() - iBefore, 0);
    // 2.0 is past the last key at 1.0, so the weights of that key hold. The check shows that the
    // updates just measured did real work.
    const float afLast[3] = {0, 0.5f, 0.5f};
    expectVertex(rig.Vertex(1), rig.Blend(1, afLast), "after the last key", 1);
}

TEST(TsgMorphKiro, TimeRangeOfTheRawKeys)
{
    TsgMorphKiroController controller;
    controller.ComputeTimeRange();
    // Without raw keys the maximum stays at 0 instead of being taken from a missing list.
    EXPECT_EQ(controller.GetMaxTime(), 0.0f);
    // The keys are out of order, so the range has to come from a scan of all three; taking the
    // first and last would give 0.5 and -1. Weights play no part and are left empty.
    controller.SetRawKeys(rawKeys({{0.5f, {}}, {2.0f, {}}, {-1.0f, {}}}));
    controller.ComputeTimeRange();
    EXPECT_EQ(controller.GetMinTime(), -1.0f);
    EXPECT_EQ(controller.GetMaxTime(), 2.0f);
}

}  // namespace
