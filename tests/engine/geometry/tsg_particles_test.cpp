/*
 * Checks the camera-facing quads that a particle system keeps in a mesh of its own, four corners
 * and two triangles for each particle. A draw takes the camera's left and up axes from the
 * renderer, turns them into the system's model space and places the corners of the active
 * particles; the mesh itself is built when it is first asked for or when CreateQuadMesh is called.
 * The tests compare corner positions after draws, the layout of indices and coordinates, and the
 * colours and normals copied from particles to corners. Others cover ownership and memory of the
 * quads, the stream round trip and the string tree.
 */
#include "engine/geometry/tsg_particles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>

#include "engine/cameras_lights/tsg_camera.h"
#include "engine/scene/tsg_node.h"
#include "engine/core/tsg_stream.h"
#include "tests/engine/core/tsg_round_trip.h"
#include "tests/engine/geometry/allocation_meter.h"
#include "tests/engine/geometry/geometry_test_helpers.h"
#include "tests/engine/render/fake_renderer.h"

namespace {

// Sine and cosine of 45 degrees. A quaternion holds half the angle, so this value in the first and
// last place makes a turn of 90 degrees about z.
constexpr float H = 0.70710678f;

// The particle count comes from the centres, and aSizes is expected to hold one size for each.
// Normals are null, and texture units 1 and 3 stay unused in the systems made here.
TsgSmartPointer<TsgParticles> makeParticles(const Points& aCentres, std::vector<float> aSizes,
                                            TsgSmartColorRGBDataContainer* pColors = nullptr, bool bTex0 = false,
                                            bool bTex2 = false, bool bBump = false)
{
    return new TsgParticles(static_cast<std::int32_t>(aCentres.size()), newPoints(aCentres), nullptr, pColors,
                            std::move(aSizes), bTex0, false, bTex2, false, bBump);
}

// A camera with the given axes and a renderer that looks through it. The renderer is given a plain
// pointer, so the smart pointer beside it keeps the camera alive for as long as the draws need it.
struct Viewer {
    Viewer(const TsgVector3f& vLeft, const TsgVector3f& vUp)
    {
        m_spCamera = new TsgCamera;
        // The third axis is derived from the other two: left (-1, 0, 0) and up (0, 1, 0) give (0,
        // 0, -1).
        m_spCamera->SetAxes(vLeft, vUp, vLeft.Cross(vUp));
        m_renderer.m_pCamera = m_spCamera.Get();
    }
    TsgSmartPointer<TsgCamera> m_spCamera;
    FakeRenderer m_renderer;
};

// Returns the mesh's own array, not a copy, so a kept reference shows what later draws write.
// Asking may build the quads, and the system must have a quad mesh to give.
const std::vector<TsgVector3f>& quads(const TsgParticles& particles)
{
    return particles.GetQuadMesh()->GetVertexContainer()->GetArray();
}

TEST(TsgParticlesQuads, FaceTheCameraWithTheSizeAdjusted)
{
    auto sp = makeParticles({{0, 0, 0}}, {1.0f});
    sp->SetSizeAdjust(2.0f);
    Viewer viewer({-1, 0, 0}, {0, 1, 0});
    sp->Draw(&viewer.m_renderer);
    const auto& aQuad = quads(*sp);
    ASSERT_EQ(aQuad.size(), 4u);
    // The half extent is size times adjustment, 1 * 2 = 2. Corner 0 is centre - (left + up) * 2 =
    // (2, -2, 0), and corner 1 is centre + (up - left) * 2 = (2, 2, 0); corners 2 and 3 lie
    // opposite them.
    expectNear(aQuad[0], {2, -2, 0});
    expectNear(aQuad[1], {2, 2, 0});
    expectNear(aQuad[2], {-2, 2, 0});
    expectNear(aQuad[3], {-2, -2, 0});
    EXPECT_EQ(viewer.m_renderer.Ops(), (std::vector<std::string>{"DrawParticles"}));
}

TEST(TsgParticlesQuads, UnderARotatedParentTheyStillFaceTheCamera)
{
    TsgSmartPointer<TsgNode> spParent = new TsgNode;
    // A quarter turn about z, then moved.
    spParent->SetLocalRotate(TsgQuaternionf(H, 0.0f, 0.0f, H));
    spParent->SetLocalTranslate({3, 0, 0});
    auto sp = makeParticles({{0, 0, 0}, {1, 0, 0}}, {1.0f, 0.5f});
    spParent->AttachChild(sp.Get());
    // The draw reads the system's world rotation, which takes in the parent's turn only after this
    // update.
    spParent->UpdateWorldTransform(0.0f);
    const TsgVector3f vLeft{-1, 0, 0}, vUp{0, 1, 0};
    Viewer viewer(vLeft, vUp);
    sp->Draw(&viewer.m_renderer);
    const auto& aQuad = quads(*sp);
    // In model space the diagonals are turned back by the parent's rotation.
    expectNear(aQuad[0], {-1, -1, 0});
    expectNear(aQuad[1], {1, -1, 0});
    expectNear(aQuad[2], {1, 1, 0});
    expectNear(aQuad[3], {-1, 1, 0});
    // In the world every quad spans the camera's left and up axes.
    const Points aCentres = {{0, 0, 0}, {1, 0, 0}};
    const float aF[] = {1.0f, 0.5f};
    const TsgMatrix3f& mR = sp->GetWorldRotate();
    const TsgVector3f& vT = sp->GetWorldTranslate();
    for (std::size_t i = 0; i < 2; ++i) {
        // For the second particle the quarter turn takes (1, 0, 0) to (0, 1, 0), and the
        // translation then puts the centre at (3, 1, 0).
        const TsgVector3f vC = mR * aCentres[i] + vT;
        const float f = aF[i];
        expectNear(mR * aQuad[4 * i] + vT, vC - (vLeft + vUp) * f);
        expectNear(mR * aQuad[4 * i + 1] + vT, vC + (vUp - vLeft) * f);
        expectNear(mR * aQuad[4 * i + 2] + vT, vC + (vLeft + vUp) * f);
        expectNear(mR * aQuad[4 * i + 3] + vT, vC - (vUp - vLeft) * f);
    }
}

TEST(TsgParticlesQuads, InactiveParticlesKeepTheirQuads)
{
    auto sp = makeParticles({{0, 0, 0}, {5, 0, 0}, {0, 5, 0}}, {1, 1, 1});
    Viewer first({-1, 0, 0}, {0, 1, 0});
    sp->Draw(&first.m_renderer);
    // A copy is needed here, as the next draw writes into the same array.
    const auto aBefore = quads(*sp);
    sp->SetActiveQuantity(1);
    // The second camera looks along another axis, so a quad that was placed again can be told from
    // one left alone.
    Viewer second({0, 0, 1}, {0, 1, 0});
    sp->Draw(&second.m_renderer);
    const auto& aAfter = quads(*sp);
    expectNear(aAfter[0], {0, -1, -1});
    // Corners 4 to 11 belong to particles 1 and 2, which are now inactive and keep the facing of
    // the first camera.
    for (std::size_t i = 4; i < 12; ++i) {
        expectNear(aAfter[i], aBefore[i]);
    }
    // None active: the system is still handed to the renderer, no quad moves.
    sp->SetActiveQuantity(0);
    sp->Draw(&first.m_renderer);
    // The first camera would have put this corner at (1, -1, 0), so the old value shows that the
    // draw placed nothing.
    expectNear(quads(*sp)[0], {0, -1, -1});
    // One draw at the start of the test and one with no active particles both went to this
    // renderer.
    EXPECT_EQ(first.m_renderer.Count("DrawParticles"), 2);
}

TEST(TsgParticlesQuads, ActiveQuantityNeverReachesPastTheParticles)
{
    auto sp = makeParticles({{0, 0, 0}, {5, 0, 0}}, {1, 1});
    // The active quantity is held between zero and the number of particles: 7 becomes 2, and -3
    // becomes 0.
    sp->SetActiveQuantity(7);
    EXPECT_EQ(sp->GetActiveQuantity(), 2);
    sp->SetActiveQuantity(-3);
    EXPECT_EQ(sp->GetActiveQuantity(), 0);
    // The base's resize grows the quantity, not the sizes or the quads.
    sp->Resize(40);
    sp->SetActiveQuantity(40);
    Viewer viewer({-1, 0, 0}, {0, 1, 0});
    sp->Draw(&viewer.m_renderer);
    // Two particles give 2 * 4 = 8 corners. The system now counts 40 vertices but has sizes for
    // only two, so neither the draw nor the first request for the quads may go by the larger
    // number.
    EXPECT_EQ(quads(*sp).size(), 8u);
    sp->SetActiveQuantity(2);
    // A draw without a camera leaves the quads and still reaches the renderer.
    FakeRenderer bare;
    sp->Draw(&bare);
    EXPECT_EQ(bare.Ops(), (std::vector<std::string>{"DrawParticles"}));
}

TEST(TsgParticlesQuadMesh, LayoutIndicesAndCornerCoordinates)
{
    auto sp = makeParticles({{0, 0, 0}, {5, 0, 0}}, {1, 1}, nullptr, true, false, true);
    TsgTriMesh* pMesh = sp->GetQuadMesh();
    ASSERT_NE(pMesh, nullptr);
    EXPECT_EQ(pMesh->GetVertexQuantity(), 8);
    EXPECT_EQ(pMesh->GetTriangleQuantity(), 4);
    EXPECT_EQ(pMesh->GetPrimitiveType(), TsgTriMesh::TRIANGLES);
    // Particle n uses corners 4n to 4n + 3, and its two triangles share the diagonal from the
    // first corner to the third. For n = 1 that is 4, 5, 6 and 4, 6, 7.
    EXPECT_EQ(pMesh->GetIndexContainer()->GetArray(),
              (std::vector<std::int32_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
    // The coordinates follow the corner order used by the draw, starting at the corner opposite
    // left and up, and repeat for every quad.
    const std::vector<TsgVector2f> aCorner = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    for (TsgSmartVector2fDataContainer* pSet : {pMesh->GetTextureContainer(0), pMesh->GetBumpTextureContainer()}) {
        ASSERT_EQ(pSet->GetCount(), 8);
        for (std::size_t i = 0; i < 8; ++i) {
            EXPECT_FLOAT_EQ(pSet->GetArray()[i].x, aCorner[i % 4].x);
            EXPECT_FLOAT_EQ(pSet->GetArray()[i].y, aCorner[i % 4].y);
        }
    }
    // Equal contents must still sit in separate containers, or a write to the texture coordinates
    // would change the bump set too.
    EXPECT_NE(pMesh->GetTextureContainer(0), pMesh->GetBumpTextureContainer());
    for (int iUnit : {1, 2, 3}) {
        // A unit that is not used has an empty container rather than a null one, so its count can
        // be read without a check.
        EXPECT_EQ(pMesh->GetTextureContainer(iUnit)->GetCount(), 0);
    }
    // No colours of their own: the quads take none for the bump set either.
    EXPECT_EQ(pMesh->GetColors(), nullptr);
}

// Every entry of a quad mesh's arrays, named: positions, indices, then each
// set of texture coordinates and the bump set.
using QuadArrays = std::vector<std::pair<std::string, double>>;

// Flattens the mesh into one list so that two meshes can be compared entry by entry. Floats and
// 32-bit integers both fit a double exactly, so no difference is lost in the conversion. The
// position, index and coordinate containers must all exist, though they may be empty.
QuadArrays quadArrays(const TsgTriMesh& mesh)
{
    QuadArrays a;
    const auto add = [&a](const std::string& sName, std::size_t i, double d) {
        a.emplace_back(sName + " " + std::to_string(i), d);
    };
    const auto& aCorner = mesh.GetVertexContainer()->GetArray();
    for (std::size_t i = 0; i < aCorner.size(); ++i) {
        add("corner x", i, aCorner[i].x);
        add("corner y", i, aCorner[i].y);
        add("corner z", i, aCorner[i].z);
    }
    const auto& aIndex = mesh.GetIndexContainer()->GetArray();
    for (std::size_t i = 0; i < aIndex.size(); ++i) {
        add("index", i, aIndex[i]);
    }
    const char* asSet[] = {"uv0", "uv1", "uv2", "uv3", "bump"};
    for (int iSet = 0; iSet < 5; ++iSet) {
        // Sets 0 to 3 are the texture units, and the fifth is the bump set, which has a getter of
        // its own.
        const auto* pSet = iSet < 4 ? mesh.GetTextureContainer(iSet) : mesh.GetBumpTextureContainer();
        for (std::size_t i = 0; i < pSet->GetArray().size(); ++i) {
            add(std::string(asSet[iSet]) + " u", i, pSet->GetArray()[i].x);
            add(std::string(asSet[iSet]) + " v", i, pSet->GetArray()[i].y);
        }
    }
    return a;
}

// The first entry where the quads differ from the layout, or none.
std::string firstDifference(const TsgTriMesh& mesh, const QuadArrays& aLayout)
{
    const QuadArrays a = quadArrays(mesh);
    for (std::size_t i = 0; i < std::min(a.size(), aLayout.size()); ++i) {
        if (a[i] != aLayout[i]) {
            return a[i].first + ": " + std::to_string(a[i].second) + " against " + std::to_string(aLayout[i].second);
        }
    }
    return a.size() == aLayout.size() ? "" : "the count";
}

// What a caller writes through one system's quads (a sprite-sheet cell, a
// re-wired quad, a moved corner) is seen by no other system of its count:
// not one whose quads were built before, nor one built or made after.
TEST(TsgParticlesQuadMesh, WritesThroughOneSystemsQuadsStayItsOwn)
{
    struct Case {
        const char* sWhat;
        // A plain function pointer is enough, because the lambdas in the table capture nothing.
        void (*write)(TsgTriMesh&);
    };
    const Case aCases[] = {
        {"texture coordinates", [](TsgTriMesh& m) { m.GetTextureContainer(0)->GetArray()[5] = {0.25f, 0.5f}; }},
        {"a second set of coordinates", [](TsgTriMesh& m) { m.GetTextureContainer(2)->GetArray()[0].y = 0.25f; }},
        {"bump coordinates", [](TsgTriMesh& m) { m.GetBumpTextureContainer()->GetArray()[7].x = 0.25f; }},
        {"an index", [](TsgTriMesh& m) { m.GetIndexContainer()->GetArray()[4] = 7; }},
        {"a corner", [](TsgTriMesh& m) { m.GetVertexContainer()->GetArray()[3] = {9, 9, 9}; }},
    };
    const auto make = [] { return makeParticles({{0, 0, 0}, {5, 0, 0}}, {1, 1}, nullptr, true, true, true); };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.sWhat);
        auto spA = make();
        auto spBuiltBefore = make();
        // This system exists before the write, but its quads are first asked for afterwards, so it
        // would show a layout shared between systems and changed in between.
        auto spAskedAfter = make();
        // Taken by value before anything is written, so the write cannot reach the reference it is
        // measured against.
        const QuadArrays aLayout = quadArrays(*spBuiltBefore->GetQuadMesh());
        c.write(*spA->GetQuadMesh());
        // Makes sure the write changed something; otherwise the checks below would pass without
        // testing anything.
        EXPECT_NE(firstDifference(*spA->GetQuadMesh(), aLayout), "");
        EXPECT_EQ(firstDifference(*spBuiltBefore->GetQuadMesh(), aLayout), "") << "built before";
        EXPECT_EQ(firstDifference(*spAskedAfter->GetQuadMesh(), aLayout), "") << "asked for after";
        // The temporary system lives to the end of the full expression, which keeps its mesh valid
        // during the comparison.
        EXPECT_EQ(firstDifference(*make()->GetQuadMesh(), aLayout), "") << "made after";
        // Quads built again are the layout, not what the caller wrote.
        spA->CreateQuadMesh();
        EXPECT_EQ(firstDifference(*spA->GetQuadMesh(), aLayout), "") << "built again";
    }
}

// Quads a caller holds past their system, or a system past its quads: each
// goes with its last holder, and nothing of the quads stays behind.
TEST(TsgParticlesQuadMesh, QuadsGoWithTheirLastHolderInEitherOrder)
{
    for (bool bSystemFirst : {true, false}) {
        SCOPED_TRACE(bSystemFirst ? "system released first" : "quads released first");
        // Taken before the first system of this order is made; after each round the number of live
        // objects has to be back at this value.
        const int iLive = TsgObject::GetLiveCount();
        for (int n = 1; n <= 3; ++n) {
            const auto uCount = static_cast<std::size_t>(n);
            auto sp = makeParticles(Points(uCount), std::vector<float>(uCount, 1.0f), nullptr, true, true, true);
            // A second holder beside the system itself, so either of the two can be released
            // first.
            TsgSmartPointer<TsgTriMesh> spQuads = sp->GetQuadMesh();
            if (bSystemFirst) {
                // The mesh and its containers must outlive the system here, since the next two
                // lines still read them.
                sp = nullptr;
                EXPECT_EQ(spQuads->GetIndexContainer()->GetCount(), 6 * n);
                EXPECT_EQ(spQuads->GetBumpTextureContainer()->GetCount(), 4 * n);
                spQuads = nullptr;
            } else {
                spQuads = nullptr;
                // Dropping the caller's handle leaves the system as the holder, so the quads are
                // still complete.
                EXPECT_EQ(sp->GetQuadMesh()->GetIndexContainer()->GetCount(), 6 * n);
                sp = nullptr;
            }
            EXPECT_EQ(TsgObject::GetLiveCount(), iLive) << n << " particles";
        }
    }
}

// A new quad mesh is built for the system as it is now, not kept from before.
TEST(TsgParticlesQuadMesh, CreateQuadMeshRebuildsForTheQuantityOfNow)
{
    auto sp = makeParticles({{0, 0, 0}, {5, 0, 0}}, {1, 1}, nullptr, true);
    // Asking here makes sure that quads for two particles exist before the quantity changes, so
    // the rebuild has something to replace.
    ASSERT_EQ(sp->GetQuadMesh()->GetVertexQuantity(), 8);
    sp->Resize(3);
    sp->CreateQuadMesh();
    // Fetched after the rebuild, since a pointer taken earlier would be to the mesh that was
    // replaced.
    TsgTriMesh* pMesh = sp->GetQuadMesh();
    EXPECT_EQ(pMesh->GetVertexQuantity(), 12);
    EXPECT_EQ(pMesh->GetVertexContainer()->GetCount(), 12);
    EXPECT_EQ(pMesh->GetTriangleQuantity(), 6);
    const auto& aIndex = pMesh->GetIndexContainer()->GetArray();
    ASSERT_EQ(aIndex.size(), 18u);
    // The last six indices belong to particle 2, whose corners start at 4 * 2 = 8.
    EXPECT_EQ(std::vector<std::int32_t>(aIndex.begin() + 12, aIndex.end()),
              (std::vector<std::int32_t>{8, 9, 10, 8, 10, 11}));
    EXPECT_EQ(pMesh->GetTextureContainer(0)->GetCount(), 12);
}

// Normals or colours without one entry for every particle the quads were
// asked for give the quads none (a mesh's draw reads such an array as none,
// and zero normals light nothing): emptied or cut in place (their old
// values still in the array's memory) or replaced by a shorter container.
// The other array's quads keep theirs.
TEST(TsgParticlesQuadMesh, NormalsOrColoursShorterThanTheParticlesGiveTheQuadsNone)
{
    // bColours picks the array that is shortened, bReplaced tells whether a new container takes
    // its place or the old one is cut, and uLeft is the number of entries that remain for the four
    // particles.
    struct Case {
        const char* sWhat;
        bool bColours;
        bool bReplaced;
        std::size_t uLeft;
    };
    const Case aCases[] = {
        {"normals emptied", false, false, 0},
        {"normals cut in place", false, false, 2},
        {"normals replaced by fewer", false, true, 2},
        {"normals one short", false, false, 3},
        {"colours emptied", true, false, 0},
        {"colours cut in place", true, false, 2},
        {"colours replaced by fewer", true, true, 2},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.sWhat);
        const Points aNormal = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}};
        auto* pNormals = newPoints(aNormal);
        auto* pColors = new TsgSmartColorRGBDataContainer(4);
        for (std::size_t i = 0; i < 4; ++i) {
            // Red runs 0.25, 0.5, 0.75, 1.0, so a corner's colour tells which particle it came
            // from.
            pColors->GetArray()[i] = TsgColorRGB(0.25f * static_cast<float>(i + 1), 1.0f, 1.0f);
        }
        TsgSmartPointer<TsgParticles> sp = new TsgParticles(4, newPoints(Points(4)), pNormals, pColors,
                                                            {1, 1, 1, 1}, false, false, false, false, false);
        if (c.bReplaced) {
            // Both start as the system's present containers and only one is exchanged below. The
            // smart pointers also hold the new container until SetData has been called.
            TsgSmartPointer<TsgSmartVector3fDataContainer> spNormals = pNormals;
            TsgSmartPointer<TsgSmartColorRGBDataContainer> spColors = pColors;
            if (c.bColours) {
                spColors = new TsgSmartColorRGBDataContainer(c.uLeft);
                std::copy_n(pColors->GetArray().begin(), c.uLeft, spColors->GetArray().begin());
            } else {
                spNormals = newPoints(Points(aNormal.begin(), aNormal.begin() + std::ptrdiff_t(c.uLeft)));
            }
            // SetData takes the whole set of containers, so the ones that do not change are passed
            // back as they are.
            sp->SetData(4, sp->GetVertexContainer(), spNormals.Get(), spColors.Get(), sp->GetTextureContainer(0),
                        sp->GetTextureContainer(1), sp->GetTextureContainer(2), sp->GetTextureContainer(3),
                        sp->GetBumpTextureContainer());
        } else if (c.bColours) {
            pColors->GetArray().resize(c.uLeft);
        } else {
            pNormals->GetArray().resize(c.uLeft);
        }
        // The rebuild comes after the cut, because the lengths that count are those found when the
        // quads are built.
        sp->CreateQuadMesh();
        TsgTriMesh* pMesh = sp->GetQuadMesh();
        const auto& aNormals = pMesh->GetNormalContainer()->GetArray();
        const auto& aColors = pMesh->GetColorContainer()->GetArray();
        // Four particles give 16 corners, and the shortened array gives none at all: three normals
        // out of four do not yield 12 corners.
        ASSERT_EQ(aNormals.size(), c.bColours ? 16u : 0u);
        ASSERT_EQ(aColors.size(), c.bColours ? 0u : 16u);
        for (std::size_t i = 0; i < aNormals.size(); ++i) {
            // Dividing the corner number by four gives the particle: corner 9 belongs to particle
            // 2 and takes the normal (0, 0, 1).
            expectNear(aNormals[i], aNormal[i / 4]);
        }
        for (std::size_t i = 0; i < aColors.size(); ++i) {
            // Corner 9 belongs to particle 2, so its red is 0.25 * 3 = 0.75.
            EXPECT_FLOAT_EQ(aColors[i].r, 0.25f * static_cast<float>(i / 4 + 1)) << i;
        }
    }
}

// Quads asked for only after draws are as the last draw faced them.
TEST(TsgParticlesQuads, QuadsBuiltAfterADrawFaceItsCamera)
{
    auto sp = makeParticles({{0, 0, 0}, {5, 0, 0}}, {1, 1});
    Viewer first({-1, 0, 0}, {0, 1, 0});
    sp->Draw(&first.m_renderer);
    // The rebuild stands between two draws with different cameras, and the array is read only
    // after both.
    sp->CreateQuadMesh();
    Viewer second({0, 0, 1}, {0, 1, 0});
    sp->Draw(&second.m_renderer);
    const auto& aQuad = quads(*sp);
    // These are the axes of the second camera; the first would have given (1, -1, 0). Corner 4 is
    // the same offset from the centre at x = 5.
    expectNear(aQuad[0], {0, -1, -1});
    expectNear(aQuad[4], {5, -1, -1});
}

// Systems loaded and drawn through a renderer that asks for no quads take
// no memory for them: the load and the draws stay near the stream's size.
// Quads asked for afterwards are there, as the draw faced them.
TEST(TsgParticlesQuads, TakeMemoryOnlyOnceAskedFor)
{
    constexpr int PARTICLES = 2000;
    constexpr int SYSTEMS = 10;
    // All systems share these three containers, while each has its own sizes.
    TsgSmartPointer<TsgSmartVector3fDataContainer> spCentres = new TsgSmartVector3fDataContainer(PARTICLES);
    TsgSmartPointer<TsgSmartVector3fDataContainer> spNormals = new TsgSmartVector3fDataContainer(PARTICLES);
    TsgSmartPointer<TsgSmartColorRGBDataContainer> spColors = new TsgSmartColorRGBDataContainer(PARTICLES);
    std::vector<TsgSmartPointer<TsgParticles>> aspSaved;
    TsgStream saver;
    for (int i = 0; i < SYSTEMS; ++i) {
        // Sizes grow by one from system to system, so the last one, with i = 9, has size 10. Every
        // texture unit and the bump set are switched on to make the quads as large as they can be.
        aspSaved.emplace_back(new TsgParticles(PARTICLES, spCentres.Get(), spNormals.Get(), spColors.Get(),
                                               std::vector<float>(PARTICLES, 1.0f + static_cast<float>(i)), true,
                                               true, true, true, true));
        saver.Insert(aspSaved.back().Get());
    }
    std::vector<std::uint8_t> aBytes;
    ASSERT_TRUE(saver.SaveToBuffer(aBytes));
    const auto iSize = static_cast<std::int64_t>(aBytes.size());

    Viewer viewer({-1, 0, 0}, {0, 1, 0});
    TsgStream loader;
    // Reset after the originals were built and saved, so that only the load and the draws are
    // measured.
    AllocationMeter::Reset();
    ASSERT_TRUE(loader.LoadFromBuffer(0, static_cast<std::int32_t>(iSize), aBytes.data()));
    ASSERT_EQ(loader.GetObjectCount(), SYSTEMS);
    for (int i = 0; i < SYSTEMS; ++i) {
        TsgObject::CastTo<TsgParticles>(loader.GetObjectAt(i))->Draw(&viewer.m_renderer);
    }
    // Read before any quads are asked for. Indices and the five coordinate sets alone would take
    // at least 24 + 160 bytes per particle, about 3.7 million bytes for the 20000 particles.
    EXPECT_LT(AllocationMeter::PeakSinceReset(), 4 * iSize) << "bytes taken for a " << iSize << "-byte stream";
    const auto* pLast = TsgObject::CastTo<TsgParticles>(loader.GetObjectAt(SYSTEMS - 1));
    // This request builds the quads, after the only draw. They have to show that draw's camera
    // without another one.
    ASSERT_NE(pLast->GetQuadMesh(), nullptr);
    // The last system's size, 10, equals the number of systems. With centres at the origin, this
    // is also how far each corner lies from them along x and y.
    const float f = static_cast<float>(SYSTEMS);
    expectNear(quads(*pLast)[0], {f, -f, 0});
    expectNear(quads(*pLast)[4 * PARTICLES - 1], {-f, -f, 0});
}

TEST(TsgParticlesState, DefaultsAndCopiesToTheQuads)
{
    TsgSmartPointer<TsgParticles> spDefault = new TsgParticles;
    EXPECT_EQ(spDefault->GetSizeAdjust(), 0.0f);
    // A default system has no quad mesh at all, and the draw below has to cope with that. The
    // system of zero particles further down does have one, with nothing in it.
    EXPECT_EQ(spDefault->GetQuadMesh(), nullptr);
    Viewer viewer({-1, 0, 0}, {0, 1, 0});
    spDefault->Draw(&viewer.m_renderer);
    // No centres at all: quads of nothing, drawn all the same.
    TsgSmartPointer<TsgParticles> spNone = new TsgParticles(0, nullptr, nullptr, nullptr, {}, true, false, false,
                                                            false, false);
    ASSERT_NE(spNone->GetQuadMesh(), nullptr);
    spNone->Draw(&viewer.m_renderer);
    EXPECT_EQ(viewer.m_renderer.Count("DrawParticles"), 2);

    auto* pColors = new TsgSmartColorRGBDataContainer(2);
    pColors->GetArray()[1] = TsgColorRGB(0.5f, 0.25f, 1.0f);
    auto sp = makeParticles({{0, 0, 0}, {5, 0, 0}}, {1, 1}, pColors);
    EXPECT_EQ(sp->GetSizeAdjust(), 1.0f);
    // Kept as a reference across CopyColorsToQuads, which therefore has to write into the existing
    // array and not put a new one in its place.
    const auto& aQuadColors = sp->GetQuadMesh()->GetColorContainer()->GetArray();
    // Corner 7 is the last corner of particle 1, whose green is 0.25.
    EXPECT_FLOAT_EQ(aQuadColors[7].g, 0.25f);
    pColors->GetArray()[0] = TsgColorRGB(1.0f, 0.0f, 0.0f);
    // A write to the particle's colours reaches quads that already exist only through this call.
    sp->CopyColorsToQuads();
    // Corner 3 belongs to particle 0 and shows the new red; corner 4 belongs to particle 1 and
    // keeps its blue.
    EXPECT_FLOAT_EQ(aQuadColors[3].r, 1.0f);
    EXPECT_FLOAT_EQ(aQuadColors[4].b, 1.0f);
    // Quads exist without particle normals, so there is nothing to copy.
    EXPECT_EQ(sp->GetQuadMesh()->GetNormalContainer()->GetCount(), 0);
    // Nothing is compared afterwards: the call only has to return without reading normals that do
    // not exist.
    sp->CopyNormalsToQuads();
}

TEST(TsgParticlesStream, RoundTripKeepsFieldsAndGivesTheQuadsTheirColours)
{
    auto* pColors = new TsgSmartColorRGBDataContainer(2);
    pColors->GetArray()[1] = TsgColorRGB(0.5f, 0.25f, 1.0f);
    auto sp = makeParticles({{0, 0, 0}, {5, 0, 0}}, {1.5f, 2.5f}, pColors, false, true, false);
    sp->SetSizeAdjust(3.0f);
    // Fewer than the two particles present, so the loaded value cannot come from a default of all
    // being active.
    sp->SetActiveQuantity(1);
    TsgSmartPointer<TsgObject> spLoaded = roundTrip(sp.Get());
    auto* pLoaded = TsgObject::CastTo<TsgParticles>(spLoaded.Get());
    ASSERT_NE(pLoaded, nullptr);
    EXPECT_EQ(pLoaded->GetActiveQuantity(), 1);
    EXPECT_EQ(pLoaded->GetSizeAdjust(), 3.0f);
    EXPECT_EQ(pLoaded->GetSizes(), (std::vector<float>{1.5f, 2.5f}));
    EXPECT_FALSE(pLoaded->GetUseTexture(0));
    EXPECT_TRUE(pLoaded->GetUseTexture(2));
    TsgTriMesh* pMesh = pLoaded->GetQuadMesh();
    ASSERT_NE(pMesh, nullptr);
    // The loaded flags decide the coordinates: unit 0 is off and gets none, unit 2 is on and gets
    // 2 * 4 = 8. The corners count every particle, not just the active one.
    EXPECT_EQ(pMesh->GetTextureContainer(0)->GetCount(), 0);
    EXPECT_EQ(pMesh->GetTextureContainer(2)->GetCount(), 8);
    ASSERT_EQ(pMesh->GetColorContainer()->GetCount(), 8);
    // Corner 6 belongs to particle 1, so the colours reached the quads without a call to
    // CopyColorsToQuads.
    EXPECT_FLOAT_EQ(pMesh->GetColorContainer()->GetArray()[6].b, 1.0f);
}

TEST(TsgParticlesTree, LinesAndSizes)
{
    auto sp = makeParticles({{0, 0, 0}, {5, 0, 0}}, {1.5f, 2.0f}, nullptr, false, false, true);
    TsgStringTreePtr pTree = sp->BuildStringTree(true);
    // The eight lines are the type name, the active quantity, the size adjustment, four texture
    // flags and the bump flag, in that order. Units 0 to 3 therefore stand at 3 to 6, and the bump
    // flag at 7.
    ASSERT_EQ(pTree->GetStringCount(), 8);
    EXPECT_STREQ(pTree->GetString(0), "TsgParticles");
    EXPECT_STREQ(pTree->GetString(1), "active quantity = 2");
    EXPECT_STREQ(pTree->GetString(2), "size adjust = 1.000000");
    EXPECT_STREQ(pTree->GetString(3), "use texture0 = false");
    EXPECT_STREQ(pTree->GetString(7), "use textureB = true");
    ASSERT_EQ(pTree->GetChildCount(), 2);
    EXPECT_TRUE(pTree->GetChild(0)->IsLazy());
    const TsgStringTree* pSizes = pTree->GetChild(1);
    // A title line is followed by one line per particle size, so two particles make three strings.
    ASSERT_EQ(pSizes->GetStringCount(), 3);
    EXPECT_STREQ(pSizes->GetString(0), "sizes");
    EXPECT_STREQ(pSizes->GetString(1), "1.500000");
    EXPECT_STREQ(pSizes->GetString(2), "2.000000");
}

} // namespace
