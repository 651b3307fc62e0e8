/*
 * Checks a square terrain page whose blocks form a quadtree and whose triangles are chosen anew
 * for each view. Data runs from 16-bit heights through a queue of blocks, split or merged by error
 * intervals, to an enabled flag on each sample, and from there to the vertex, texture and index
 * arrays that a draw rebuilds. A pass has a fixed order, kept by Viewer::Pass: reset every page,
 * update every page, then draw. Single steps are checked against numbers worked out by hand, whole
 * passes by properties of the mesh, and the stream record byte by byte.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "engine/cameras_lights/tsg_camera.h"
#include "engine/core/tsg_stream.h"
#include "engine/geometry/tsg_terrain_page.h"
#include "engine/scene/tsg_node.h"
#include "tests/engine/core/tsg_round_trip.h"
#include "tests/engine/core/tsg_stream_bytes.h"
#include "tests/engine/render/fake_renderer.h"

namespace {

using Heights = std::vector<std::uint16_t>;

// Rough, deterministic heights: no midpoint is the mean of its ends.
Heights roughHeights(int n, int iSeed = 0)
{
    Heights a;
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < n; ++c) {
            // Gives each sample its own number while n is at most 1000, and a seed shifts the page
            // by a million: column 2, row 3, seed 1 gives 1003002.
            std::uint32_t u = static_cast<std::uint32_t>(c + 1000 * r + 1000000 * iSeed);
            // The mixing is done in unsigned arithmetic, where overflow wraps in a defined way, so
            // the heights are the same on each run.
            u ^= u >> 16;
            u *= 0x7feb352du;
            u ^= u >> 15;
            u *= 0x846ca68bu;
            u ^= u >> 16;
            a.push_back(static_cast<std::uint16_t>(u >> 16));
        }
    }
    return a;
}

// A page of N x N with spacing 1 and heights in [0, 10].
TsgSmartPointer<TsgTerrainPage> page(int n, float fOriginX = 0.0f, Heights aHeights = {}, float fMax = 10.0f)
{
    if (aHeights.empty()) {
        aHeights = roughHeights(n);
    }
    return new TsgTerrainPage(n, std::move(aHeights), fOriginX, 0.0f, 0.0f, fMax, 1.0f);
}

struct Viewer {
    Viewer() : m_renderer(800, 600)
    {
        m_renderer.m_pCamera = m_spCamera.Get();
        // The wide angle keeps a page in view from low above it; the culling test sets a narrower
        // one.
        m_spCamera->SetPerspective(150.0f, 1.0f, 0.5f, 1000.0f);
    }
    void Place(const TsgVector3f& vEye, TsgVector3f vDirection)
    {
        vDirection.Normalize();
        // The first guess for up must not be nearly parallel to the view, or the cross product
        // below would shrink towards zero. Looking straight down, (0, 0, -1), takes the y axis and
        // gives left (-1, 0, 0) and up (0, 1, 0).
        TsgVector3f vUp = std::fabs(vDirection.z) > 0.9f ? TsgVector3f(0, 1, 0) : TsgVector3f(0, 0, 1);
        TsgVector3f vLeft = vUp.Cross(vDirection);
        vLeft.Normalize();
        // Recomputed from the other two, so the axes are perpendicular even when the guess was
        // tilted against the view.
        vUp = vDirection.Cross(vLeft);
        m_spCamera->SetFrame(vEye, vLeft, vUp, vDirection);
        m_spCamera->Update(0.0f);
    }
    // One pass over every page (reset, update), then their draws.
    void Pass(const std::vector<TsgTerrainPage*>& apPages)
    {
        // Each step covers all pages before the next one starts. With linked pages the refinement
        // of one can call for samples on the other's border, so no page may be drawn before the
        // last one is updated.
        for (TsgTerrainPage* p : apPages) {
            p->ResetQueue();
        }
        for (TsgTerrainPage* p : apPages) {
            // The camera's world position goes in unchanged, which is right while a page's model
            // space and world space agree; pages under a transformed parent go through
            // UpdateLodFromCamera.
            p->UpdateLod(&m_renderer, m_spCamera->GetLocation(), m_spCamera->GetDirection(), false);
        }
        for (TsgTerrainPage* p : apPages) {
            p->Draw(&m_renderer);
        }
    }
    TsgSmartPointer<TsgCamera> m_spCamera = new TsgCamera;
    FakeRenderer m_renderer;
};

// The index array keeps its full length when a coarser level is built, so entries beyond three per
// triangle are leftovers and are cut off before comparing.
std::vector<std::int32_t> drawn(const TsgTerrainPage& p)
{
    const auto& a = p.GetIndexContainer()->GetArray();
    return {a.begin(), a.begin() + 3 * p.GetTriangleQuantity()};
}

void enableAll(TsgTerrainPage& p)
{
    for (int r = 0; r < p.GetSize(); ++r) {
        for (int c = 0; c < p.GetSize(); ++c) {
            p.GetVertexRecord(c, r).m_uEnabled = 1;
        }
    }
}

// Every emitted triangle faces +z and uses only emitted vertices.
void expectUpward(const TsgTerrainPage& p)
{
    const auto& av = p.GetVertexContainer()->GetArray();
    const std::vector<std::int32_t> a = drawn(p);
    for (std::size_t t = 0; t < a.size(); t += 3) {
        for (int i = 0; i < 3; ++i) {
            // Checked against the emitted quantity and not the array size, since an index past it
            // would reach a leftover vertex.
            ASSERT_LT(a[t + static_cast<std::size_t>(i)], p.GetVertexQuantity());
        }
        const TsgVector3f& p0 = av[static_cast<std::size_t>(a[t])];
        const TsgVector3f& p1 = av[static_cast<std::size_t>(a[t + 1])];
        const TsgVector3f& p2 = av[static_cast<std::size_t>(a[t + 2])];
        // The z component of the cross product of two edges. For corners (0,0), (4,0), (0,4) it is
        // 4 * 4 - 0 = 16; counter-clockwise triangles seen from above pass, and those of zero area
        // fail.
        EXPECT_GT((p1.x - p0.x) * (p2.y - p0.y) - (p1.y - p0.y) * (p2.x - p0.x), 0.0f);
    }
}

TEST(TsgTerrainPage, SetUpFromTheGrid)
{
    struct Case {
        int m_iSize;
        int m_iBlocks;
        int m_iCapacity;
    };
    // For size 2^p + 1 the blocks of all levels number (4^p - 1) / 3, and the queue has room for
    // the finest level, ((size - 1) / 2)^2. Size 9 has p = 3: 1 + 4 + 16 = 21 blocks and a
    // capacity of 16.
    for (const Case& c : {Case{3, 1, 1}, Case{5, 5, 4}, Case{9, 21, 16}, Case{129, 5461, 4096}}) {
        TsgSmartPointer<TsgTerrainPage> spPage = page(c.m_iSize);
        EXPECT_EQ(spPage->GetBlockQuantity(), c.m_iBlocks) << c.m_iSize;
        EXPECT_EQ(spPage->GetQueueCapacity(), c.m_iCapacity) << c.m_iSize;
        EXPECT_EQ(spPage->GetQueuedCount(), 1);
        EXPECT_EQ(spPage->QueuePeek(0), 0);
        EXPECT_EQ(spPage->GetVertexQuantity(), c.m_iSize * c.m_iSize);
        EXPECT_EQ(spPage->GetTriangleQuantity(), 2 * (c.m_iSize - 1) * (c.m_iSize - 1));
        EXPECT_TRUE(spPage->IsDirty());
        EXPECT_EQ(spPage->GetPixelTolerance(), 1.0f);
        // Negative until a tolerance has been derived, which tells this state from a derived 0.
        EXPECT_EQ(spPage->GetWorldTolerance(), -1.0f);
    }
    for (int iBad : {2, 4, 6, 10, 257}) {
        // The number of heights fits the size each time, so it is the size itself that is
        // rejected, and a rejected page reports size 0. 257 is 2^8 + 1 and fails by being too
        // large.
        EXPECT_EQ(page(iBad, 0.0f, Heights(static_cast<std::size_t>(iBad * iBad), 1))->GetSize(), 0) << iBad;
    }
}

TEST(TsgTerrainPage, FreshPageDrawsNothing)
{
    TsgSmartPointer<TsgTerrainPage> spPage = page(9);
    FakeRenderer renderer;
    // No block is marked visible, so the rebuild inside the draw emits nothing: the quantity falls
    // from the full grid to 0, the renderer is not called and the dirty flag is cleared.
    spPage->Draw(&renderer);
    EXPECT_EQ(renderer.Count("DrawTriMesh"), 0);
    EXPECT_EQ(spPage->GetTriangleQuantity(), 0);
    EXPECT_FALSE(spPage->IsDirty());
}

TEST(TsgTerrainPage, RootAloneIsTwoTrianglesOverTheCorners)
{
    TsgSmartPointer<TsgTerrainPage> spPage = page(5);
    spPage->GetBlock(0).m_uState |= TsgTerrainPage::VISIBLE;
    spPage->BuildTriangles();
    // Indices count emitted vertices, not grid samples: the corners are numbered 0 to 3 as top
    // left, top right, bottom left, bottom right.
    EXPECT_EQ(drawn(*spPage), (std::vector<std::int32_t>{0, 1, 2, 3, 2, 1}));
    ASSERT_EQ(spPage->GetVertexQuantity(), 4);
    const auto& av = spPage->GetVertexContainer()->GetArray();
    EXPECT_EQ(av[0].x, 0.0f);  // TL
    EXPECT_EQ(av[1].x, 4.0f);  // TR
    EXPECT_EQ(av[2].y, 4.0f);  // BL
    EXPECT_EQ(av[3].x, 4.0f);  // BR
    EXPECT_EQ(av[3].y, 4.0f);
    EXPECT_EQ(spPage->GetTextureContainer(0)->GetArray()[3].x, 1.0f);
    // Sample 24, the last of 25, is the bottom right corner; 1.5259022e-5 is 1 / 65535, which maps
    // a 16-bit height onto the elevation range of 10.
    EXPECT_FLOAT_EQ(av[3].z, spPage->GetHeights()[24] * 10.0f * 1.5259022e-5f);
}

TEST(TsgTerrainPage, ARebuildLeavesTheArraysAnotherHolderHas)
{
    // Which of the three rebuilt arrays something else holds: that one
    // stays as it was, the page's own ones are rewritten where they are.
    for (int iHeld = -1; iHeld < 3; ++iHeld) {
        SCOPED_TRACE(iHeld);
        TsgSmartPointer<TsgTerrainPage> spPage = page(5);
        // Plain pointers, so that looking at the arrays does not itself add a holder.
        TsgSmartDataContainer* apArrays[3] = {spPage->GetVertexContainer(), spPage->GetTextureContainer(0),
                                              spPage->GetIndexContainer()};
        std::vector<std::uint8_t> aBefore[3];
        for (int i = 0; i < 3; ++i) {
            aBefore[i].resize(apArrays[i]->GetByteSize());
            apArrays[i]->CopyData(aBefore[i].data());
        }
        // The one extra reference; at -1 there is none, and all three arrays must be rewritten in
        // place.
        TsgSmartPointer<TsgSmartDataContainer> spOther = iHeld >= 0 ? apArrays[iHeld] : nullptr;
        spPage->GetBlock(0).m_uState |= TsgTerrainPage::VISIBLE;
        spPage->BuildTriangles();
        EXPECT_EQ(drawn(*spPage), (std::vector<std::int32_t>{0, 1, 2, 3, 2, 1}));
        TsgSmartDataContainer* apAfter[3] = {spPage->GetVertexContainer(), spPage->GetTextureContainer(0),
                                             spPage->GetIndexContainer()};
        for (int i = 0; i < 3; ++i) {
            std::vector<std::uint8_t> aNow(apArrays[i]->GetByteSize());
            apArrays[i]->CopyData(aNow.data());
            // A held array keeps its bytes while the page moves to a new one; an unheld array
            // changes its bytes but keeps its address. Together the two checks rule out a needless
            // copy as well as a write under another holder.
            EXPECT_EQ(aNow == aBefore[i], i == iHeld) << "array " << i;
            EXPECT_EQ(apAfter[i] == apArrays[i], i != iHeld) << "array " << i;
        }
    }
}

TEST(TsgTerrainPage, EverySampleEnabledGivesTheFullGrid)
{
    for (int n : {3, 5, 9, 33}) {
        TsgSmartPointer<TsgTerrainPage> spPage = page(n);
        spPage->GetBlock(0).m_uState |= TsgTerrainPage::VISIBLE;
        enableAll(*spPage);
        // Marking the root visible is enough: the enabled samples take the build down to the
        // smallest blocks, so n = 33 yields 2 * 32 * 32 = 2048 triangles.
        spPage->BuildTriangles();
        EXPECT_EQ(spPage->GetTriangleQuantity(), 2 * (n - 1) * (n - 1)) << n;
        EXPECT_EQ(spPage->GetVertexQuantity(), n * n) << n;
        expectUpward(*spPage);
    }
}

TEST(TsgTerrainPage, ZeroToleranceRefinesFully)
{
    for (int n : {3, 5, 17}) {
        TsgSmartPointer<TsgTerrainPage> spPage = page(n);
        Viewer viewer;
        const float fMid = static_cast<float>(n - 1) * 0.5f;
        // The offsets keep the eye from standing exactly above a sample, where a horizontal
        // distance of 0 makes the per-sample test fail even at zero tolerance.
        viewer.Place({fMid + 0.37f, fMid + 0.21f, 40.0f}, {0, 0, -1});
        spPage->DeriveWorldTolerance(&viewer.m_renderer, 0.0f);
        EXPECT_EQ(spPage->GetWorldTolerance(), 0.0f);
        viewer.Pass({spPage.Get()});
        EXPECT_EQ(spPage->GetTriangleQuantity(), 2 * (n - 1) * (n - 1)) << n;
        EXPECT_EQ(spPage->GetVertexQuantity(), n * n) << n;
        EXPECT_EQ(viewer.m_renderer.Count("DrawTriMesh"), 1) << n;
        expectUpward(*spPage);
        // Every leaf block is queued, each once.
        EXPECT_EQ(spPage->GetQueuedCount(), (n - 1) * (n - 1) / 4) << n;
    }
}

TEST(TsgTerrainPage, ToleranceDerivationGuardsItsDivision)
{
    TsgSmartPointer<TsgTerrainPage> spPage = page(5);
    Viewer viewer;
    spPage->DeriveWorldTolerance(&viewer.m_renderer, 2.0f);
    float fNear, fFar, fLeft, fRight, fTop, fBottom;
    viewer.m_spCamera->GetFrustum(fNear, fFar, fLeft, fRight, fTop, fBottom);
    // The pixel tolerance of 2 times the frustum width, 2 * fRight, over the viewport width times
    // the near distance: the extent two pixels cover at unit distance. It is kept squared.
    const float f = 2.0f * fRight * 2.0f / (800.0f * fNear);
    EXPECT_FLOAT_EQ(spPage->GetWorldTolerance(), f * f);
    FakeRenderer noWidth;
    noWidth.m_pCamera = viewer.m_spCamera.Get();
    // This renderer was made without a size; the result is 0, which asks for full refinement, and
    // not an infinite quotient.
    spPage->DeriveWorldTolerance(&noWidth, 2.0f);
    EXPECT_EQ(spPage->GetWorldTolerance(), 0.0f);
}

TEST(TsgTerrainPage, SampleHeight)
{
    // A tilted plane: z = u + 2v in sample steps u, v (elevations 0 to 12).
    Heights a;
    for (int r = 0; r < 5; ++r) {
        for (int c = 0; c < 5; ++c) {
            // The highest sample, c = r = 4 with c + 2r = 12, becomes 65535 and so elevation 12.
            // The whole-number division loses less than one height step, under 0.0002, well inside
            // the 0.002 allowed below.
            a.push_back(static_cast<std::uint16_t>((c + 2 * r) * 65535 / 12));
        }
    }
    TsgSmartPointer<TsgTerrainPage> spPage = new TsgTerrainPage(5, a, 10.0f, 20.0f, 0.0f, 12.0f, 2.0f);
    const float fNaN = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float m_fX, m_fY, m_fHeight;
    };
    // Linear interpolation reproduces a plane whichever way a cell is cut. (15.5, 23.3) lies at u
    // = 5.5 / 2 = 2.75 and v = 3.3 / 2 = 1.65, so the height is 2.75 + 3.3 = 6.05. The far edges x
    // = 18 and y = 28 already count as outside; outside positions and NaN answer FLT_MAX.
    const Case aCases[] = {
        {10, 20, 0}, {12, 20, 1}, {10, 22, 2}, {13, 21, 2.5f}, {15.5f, 23.3f, 6.05f}, {11, 25, 5.5f},
        {18, 20, FLT_MAX}, {10, 28, FLT_MAX}, {9.99f, 20, FLT_MAX}, {fNaN, 20, FLT_MAX}, {10, fNaN, FLT_MAX},
    };
    for (const Case& c : aCases) {
        const float f = spPage->SampleHeight(c.m_fX, c.m_fY);
        if (c.m_fHeight == FLT_MAX) {
            EXPECT_EQ(f, FLT_MAX) << c.m_fX << ", " << c.m_fY;
        } else {
            EXPECT_NEAR(f, c.m_fHeight, 2e-3f) << c.m_fX << ", " << c.m_fY;
        }
    }
}

// Integer sample coordinates of both pages' drawn edges, with their counts.
std::map<std::pair<std::pair<int, int>, std::pair<int, int>>, int> edgeCounts(
    const std::vector<TsgTerrainPage*>& apPages)
{
    std::map<std::pair<std::pair<int, int>, std::pair<int, int>>, int> aCounts;
    for (TsgTerrainPage* p : apPages) {
        const auto& av = p->GetVertexContainer()->GetArray();
        const std::vector<std::int32_t> a = drawn(*p);
        for (std::size_t t = 0; t < a.size(); t += 3) {
            for (int i = 0; i < 3; ++i) {
                const TsgVector3f& u = av[static_cast<std::size_t>(a[t + static_cast<std::size_t>(i)])];
                const TsgVector3f& w = av[static_cast<std::size_t>(a[t + static_cast<std::size_t>((i + 1) % 3)])];
                // Rounded to whole samples, so that the same sample emitted by two pages gives
                // equal keys in spite of float noise.
                std::pair<int, int> ku{static_cast<int>(std::lround(u.x)), static_cast<int>(std::lround(u.y))};
                std::pair<int, int> kw{static_cast<int>(std::lround(w.x)), static_cast<int>(std::lround(w.y))};
                // The smaller end goes first, since the two triangles at an edge run along it in
                // opposite directions.
                ++aCounts[ku < kw ? std::make_pair(ku, kw) : std::make_pair(kw, ku)];
            }
        }
    }
    return aCounts;
}

TEST(TsgTerrainPage, LinkedPagesAtMixedLevelsLeaveNoCrack)
{
    // Low relief seen from in front of the left page, close to the ground:
    // the left page refines far more than the right one, and unlinked the
    // shared edge would crack.
    constexpr float AMPLITUDE = 0.3f;
    constexpr int n = 17;
    const Heights aLeft = roughHeights(n, 1);
    // The shared column holds the same heights on both pages.
    Heights aRight = roughHeights(n, 2);
    for (int r = 0; r < n; ++r) {
        aRight[static_cast<std::size_t>(r * n)] = aLeft[static_cast<std::size_t>(r * n + n - 1)];
    }
    TsgSmartPointer<TsgTerrainPage> spLeft = page(n, 0.0f, aLeft, AMPLITUDE);
    TsgSmartPointer<TsgTerrainPage> spRight = page(n, 16.0f, aRight, AMPLITUDE);
    // Has to come before the pass: through the link, a border sample enabled on one page calls for
    // its counterpart on the other.
    spLeft->LinkRight(*spRight);

    Viewer viewer;
    viewer.Place({-2.0f, 8.0f, 1.5f}, {1.0f, 0.0f, -0.2f});
    viewer.Pass({spLeft.Get(), spRight.Get()});
    const int iLeft = spLeft->GetTriangleQuantity();
    const int iRight = spRight->GetTriangleQuantity();
    EXPECT_GT(iLeft, iRight) << "finer near the eye";
    EXPECT_GT(iRight, 2);
    // Below the full 512, so the seam check is not met by two complete grids.
    EXPECT_LT(iLeft, 2 * (n - 1) * (n - 1));

    // An inner edge belongs to two triangles and an outline edge to one. If one page had
    // (16,0)-(16,4) and the other (16,0)-(16,2) and (16,2)-(16,4), all three would be counted once
    // and show the crack.
    for (const auto& [edge, count] : edgeCounts({spLeft.Get(), spRight.Get()})) {
        const auto& [a, b] = edge;
        // The outline of both pages taken together; x = 16 is not in it because the shared column
        // is interior.
        const bool bBorder = (a.first == 0 && b.first == 0) || (a.first == 32 && b.first == 32) ||
                             (a.second == 0 && b.second == 0) || (a.second == 16 && b.second == 16);
        EXPECT_EQ(count, bBorder ? 1 : 2) << "(" << a.first << "," << a.second << ")-(" << b.first << ","
                                          << b.second << ")";
    }

    // The same camera again: the same meshes.
    const std::vector<std::int32_t> aLeftIndices = drawn(*spLeft);
    // Copied out, because the next pass can rewrite the vertex array in place.
    const std::vector<TsgVector3f> avLeft(spLeft->GetVertexContainer()->GetArray().begin(),
                                          spLeft->GetVertexContainer()->GetArray().begin() + spLeft->GetVertexQuantity());
    const std::vector<std::int32_t> aRightIndices = drawn(*spRight);
    viewer.Pass({spLeft.Get(), spRight.Get()});
    EXPECT_EQ(drawn(*spLeft), aLeftIndices);
    EXPECT_EQ(drawn(*spRight), aRightIndices);
    ASSERT_EQ(spLeft->GetVertexQuantity(), static_cast<int>(avLeft.size()));
    for (std::size_t i = 0; i < avLeft.size(); ++i) {
        EXPECT_EQ(spLeft->GetVertexContainer()->GetArray()[i].z, avLeft[i].z);
    }
    spLeft->UnlinkRight(*spRight);
    EXPECT_EQ(spLeft->GetVertexRecord(n - 1, 5).m_pDependent[1], nullptr);
}

TEST(TsgTerrainPage, CameraPassInEachPagesModelSpace)
{
    // The same page at the origin and under a parent that moves, turns and
    // scales it: a camera placed alike relative to each gives one mesh, so
    // the culling and the eye both work through the world triple.
    struct Case {
        const char* m_sName;
        TsgVector3f m_vTranslate;
        float m_fAngle;
        TsgVector3f m_vAxis;
        float m_fScale;
    };
    const Case aCases[] = {
        {"moved", {100, 0, 0}, 0.0f, {0, 0, 1}, 1.0f},
        {"moved and turned", {40, -30, 5}, 1.1f, {0, 0, 1}, 1.0f},
        {"moved, tilted and scaled", {-20, 50, 10}, 0.7f, {0.3f, -0.5f, 0.8f}, 2.0f},
    };
    const TsgVector3f vEye(-2.0f, 8.0f, 1.5f);
    TsgVector3f vDirection(1.0f, 0.0f, -0.2f);
    vDirection.Normalize();
    TsgVector3f vLeft = TsgVector3f(0, 0, 1).Cross(vDirection);
    vLeft.Normalize();
    const TsgVector3f vUp = vDirection.Cross(vLeft);

    TsgSmartPointer<TsgTerrainPage> spHere = page(17, 0.0f, roughHeights(17), 2.0f);
    // The camera update works through the page's world transform, which is therefore brought up to
    // date first, even for the page at the origin.
    spHere->UpdateWorldTransform(0.0f);
    Viewer viewer;
    viewer.m_spCamera->SetFrame(vEye, vLeft, vUp, vDirection);
    viewer.m_spCamera->Update(0.0f);
    TsgTerrainPage::UpdateLodFromCamera({spHere.Get()}, &viewer.m_renderer, 0.0f, false);
    spHere->Draw(&viewer.m_renderer);
    // Strictly between the extremes of 2 and 2 * 16 * 16 = 512 triangles, where a wrong eye would
    // change the mesh; at either end two pages could agree by accident.
    ASSERT_GT(spHere->GetTriangleQuantity(), 2);
    ASSERT_LT(spHere->GetTriangleQuantity(), 512);

    for (const Case& c : aCases) {
        TsgSmartPointer<TsgTerrainPage> spThere = page(17, 0.0f, roughHeights(17), 2.0f);
        TsgSmartPointer<TsgNode> spParent = new TsgNode;
        spParent->AttachChild(spThere.Get());
        TsgQuaternionf qRotate;
        qRotate.FromAxisAngle(c.m_fAngle, c.m_vAxis);
        spParent->SetLocalRotate(qRotate);
        spParent->SetLocalTranslate(c.m_vTranslate);
        spParent->SetLocalScale({c.m_fScale, c.m_fScale, c.m_fScale});
        spParent->UpdateWorldTransform(0.0f);
        ASSERT_EQ(spThere->GetLocalTranslate().Dot(spThere->GetLocalTranslate()), 0.0f) << "only the parent moves";

        const TsgMatrix3f& mRotate = spThere->GetWorldRotate();
        const float fScale = spThere->GetWorldScale();
        ASSERT_FLOAT_EQ(fScale, c.m_fScale) << c.m_sName;
        // Carries the camera along with the page: the eye is rotated, scaled and moved, while the
        // axes are only rotated and stay unit vectors. In the first case the eye goes from x = -2
        // to x = 98.
        viewer.m_spCamera->SetFrame(fScale * (mRotate * vEye) + spThere->GetWorldTranslate(), mRotate * vLeft,
                                    mRotate * vUp, mRotate * vDirection);
        viewer.m_spCamera->Update(0.0f);
        TsgTerrainPage::UpdateLodFromCamera({spThere.Get()}, &viewer.m_renderer, 0.0f, false);
        spThere->Draw(&viewer.m_renderer);
        EXPECT_EQ(drawn(*spThere), drawn(*spHere)) << c.m_sName;
    }
}

TEST(TsgTerrainPage, BlocksOutsideTheViewAreNotDrawn)
{
    TsgSmartPointer<TsgTerrainPage> spPage = page(9);
    Viewer viewer;
    viewer.m_spCamera->SetPerspective(40.0f, 1.0f, 0.5f, 1000.0f);
    viewer.Place({4, 4, 20}, {0, 0, 1});  // looking away, up
    EXPECT_FALSE(spPage->IsVisible(*viewer.m_spCamera));
    viewer.Pass({spPage.Get()});
    EXPECT_EQ(spPage->GetTriangleQuantity(), 0);
    viewer.Place({4, 4, 20}, {0, 0, -1});
    EXPECT_TRUE(spPage->IsVisible(*viewer.m_spCamera));
    // Asking whether the page is visible does not mark the root; the triangles come from the pass
    // that follows.
    EXPECT_EQ(spPage->GetBlock(0).m_uState, TsgTerrainPage::DIAGONAL) << "the root keeps only its diagonal";
    viewer.Pass({spPage.Get()});
    EXPECT_GT(spPage->GetTriangleQuantity(), 0);
}

// With g(h2, z2) = h2 / (h2 + z2)^2 over the squared horizontal and vertical distances from the
// eye, the low end is tolerance / gmax and the high end tolerance / gmin. The first case gives
// 0.01 * 169 / 9 = 0.188 and 0.01 * 1225 / 26 = 0.471. For a given z2, g peaks at h2 = z2 with 1 /
// (4 z2), which is why the third case starts at 0.04.
TEST(TsgTerrainPage, IntervalFromTheEyeByHand)
{
    // A block over x, y in [0, 2] and z in [0, 1], tolerance 0.01.
    struct Case {
        const char* m_sName;
        TsgVector3f m_vEye;
        float m_fTolerance;
        float m_fLow, m_fHigh;
    };
    const Case aCases[] = {
        // zn2 = 4, zf2 = 9; hn2 = 9 + 0, hf2 = 25 + 1. gmax = g(9, 4) = 9 / 169,
        // gmin = g(26, 9) = 26 / 1225.
        {"beside, above the top", {5, 1, 3}, 0.01f, 0.01f * 169.0f / 9.0f, 0.01f * 1225.0f / 26.0f},
        // Over the box: hn2 = 0 < zn2 = 16 and hf2 = 2 <= 16: gmax = g(2, 16)
        // = 2 / 324; gmin = g(0, 25) = 0 leaves the top open.
        {"high over it", {1, 1, 5}, 0.01f, 0.01f * 324.0f / 2.0f, FLT_MAX},
        // hn2 = 0 < zn2 = 1 < hf2 = 2: gmax = 1 / (4 zn2).
        {"low over it", {1, 1, 2}, 0.01f, 0.04f, FLT_MAX},
        {"no tolerance", {5, 1, 3}, 0.0f, 0.0f, FLT_MAX},
    };
    for (const Case& c : aCases) {
        TsgTerrainPage::LodBlock block;
        block.m_uStride = 1;
        const float afMin[3] = {0, 0, 0};
        const float afMax[3] = {2, 2, 1};
        std::copy(afMin, afMin + 3, block.m_afBoxMin);
        std::copy(afMax, afMax + 3, block.m_afBoxMax);
        block.IntervalFromEye(c.m_vEye, c.m_fTolerance);
        EXPECT_FLOAT_EQ(block.m_fLow, c.m_fLow) << c.m_sName;
        EXPECT_FLOAT_EQ(block.m_fHigh, c.m_fHigh) << c.m_sName;
    }
}

TEST(TsgTerrainPage, IntervalAlongTheViewByHand)
{
    // Stride 2 at spacing 1.5 (s = 3), corner 10 ahead of the eye along
    // the view: |10 +- 3| and the sideways offsets add nothing.
    TsgTerrainPage::LodBlock block;
    // The interval is 0.5 times the least and greatest distance along the view. Straight ahead
    // these are 10 - 3 and 10 + 3, giving 3.5 and 6.5; turned, they are 10 - 6 and 10 + 6 times
    // 0.707, giving about 1.41 and 5.66.
    block.m_uStride = 2;
    block.IntervalAlongView({1, 0, 0}, 10.0f, 4.0f, {0, 4, 7}, 0.5f, 1.5f);
    EXPECT_FLOAT_EQ(block.m_fLow, 0.5f * 7.0f);
    EXPECT_FLOAT_EQ(block.m_fHigh, 0.5f * 13.0f);
    // Turned 45 degrees: (dx +- s + dy +- s) / sqrt 2 with dx = 10, dy = 0.
    const float r = std::sqrt(0.5f);
    block.IntervalAlongView({r, r, 0}, 10.0f, 4.0f, {0, 4, 7}, 0.5f, 1.5f);
    EXPECT_FLOAT_EQ(block.m_fLow, 0.5f * 4.0f * r);
    EXPECT_FLOAT_EQ(block.m_fHigh, 0.5f * 16.0f * r);
}

// An error under the low end leaves the sample off, one over the high end turns it on, and in
// between the eye's distance decides. So 6.3 passes the distance test but stays off under a low
// end of 6.4, and 1.5 goes on over a high end of 1 although the distance test would ask for more
// than 6.25.
TEST(TsgTerrainPage, PerSampleTestOnBothSidesOfItsThreshold)
{
    // The one block of a flat 3 x 3 page; its top middle sample lies at
    // (1, 0, 0). Only that sample has an error.
    struct Case {
        const char* m_sName;
        TsgVector3f m_vEye;
        TsgVector3f m_vDirection;
        bool m_bAlongView;
        float m_fLow, m_fHigh;
        float m_fError;
        bool m_bEnabled;
    };
    // From (1, 3, 4): h2 = 9, dz = 4, so the sample passes when
    // 0.09 (9 + 16)^2 < error x 9, that is error > 6.25.
    const TsgVector3f vEye(1, 3, 4);
    const Case aCases[] = {
        {"just above the threshold", vEye, {0, -1, 0}, false, 0.0f, FLT_MAX, 6.3f, true},
        {"just below it", vEye, {0, -1, 0}, false, 0.0f, FLT_MAX, 6.2f, false},
        {"under the interval's low end", vEye, {0, -1, 0}, false, 6.4f, FLT_MAX, 6.3f, false},
        {"over its high end, whatever the eye", vEye, {0, -1, 0}, false, 0.0f, 1.0f, 1.5f, true},
        // Straight above: h2 = 0 never passes, however large the error...
        {"eye straight above", {1, 0, 4}, {0, -1, 0}, false, 0.0f, FLT_MAX, 1e30f, false},
        // ...unless it exceeds the interval.
        {"eye straight above, past the high end", {1, 0, 4}, {0, -1, 0}, false, 0.0f, 100.0f, 1000.0f, true},
        // Along the view: d = (3 - 0) x -1, error > 0.09 x 9 = 0.81.
        {"along the view, above", vEye, {0, -1, 0}, true, 0.0f, FLT_MAX, 0.85f, true},
        {"along the view, below", vEye, {0, -1, 0}, true, 0.0f, FLT_MAX, 0.77f, false},
    };
    for (const Case& c : aCases) {
        TsgSmartPointer<TsgTerrainPage> spPage = page(3, 0.0f, Heights(9, 0));
        TsgTerrainPage::LodBlock& block = spPage->GetBlock(0);
        // Clears the errors derived from the page, so that the one set next decides the outcome.
        std::fill(block.m_afError, block.m_afError + 5, 0.0f);
        block.m_afError[0] = c.m_fError;
        block.m_fLow = c.m_fLow;
        block.m_fHigh = c.m_fHigh;
        block.RefineVertices(*spPage, c.m_vEye, c.m_vDirection, 0.09f, c.m_bAlongView);
        EXPECT_EQ(spPage->GetVertexRecord(1, 0).m_uEnabled != 0, c.m_bEnabled) << c.m_sName;
        // The diagonal's corners always are; the other midpoints had no error.
        EXPECT_NE(spPage->GetVertexRecord(2, 0).m_uEnabled, 0) << c.m_sName;
        EXPECT_NE(spPage->GetVertexRecord(0, 2).m_uEnabled, 0) << c.m_sName;
        EXPECT_EQ(spPage->GetVertexRecord(2, 1).m_uEnabled, 0) << c.m_sName;
        EXPECT_EQ(spPage->GetVertexRecord(1, 2).m_uEnabled, 0) << c.m_sName;
    }
}

TEST(TsgTerrainPage, QueueLooksBehindTheFrontAcrossTheWrap)
{
    // Size 5: capacity 4. The root out and its children in wraps the rear.
    TsgSmartPointer<TsgTerrainPage> spPage = page(5);
    ASSERT_EQ(spPage->GetQueueCapacity(), 4);
    // The root leaves slot 0, and the children fill slots 1, 2 and 3 and wrap to 0. Once block 1
    // is popped the front is slot 2, so looking two places further lands on slot 0, where 4 lies.
    // The next push reuses slot 1 and the queue is full again.
    EXPECT_EQ(spPage->QueuePop(), 0);
    for (std::uint16_t b = 1; b <= 4; ++b) {
        spPage->QueuePush(b);
    }
    EXPECT_EQ(spPage->QueuePop(), 1);
    EXPECT_EQ(spPage->QueuePeek(0), 2);
    EXPECT_EQ(spPage->QueuePeek(2), 4) << "two places behind the front, past the end of the array";
    spPage->QueuePush(1);
    EXPECT_EQ(spPage->QueuePeek(3), 1);
    EXPECT_EQ(spPage->GetQueuedCount(), 4);
}

TEST(TsgTerrainPage, FarEyeMergesTheFourSiblingsBack)
{
    // Near the ground the root splits into its four children; seen from
    // far away every child's error is below its interval and they merge
    // back into the root (the merge looks across the queue's wrap).
    TsgSmartPointer<TsgTerrainPage> spPage = page(5);
    Viewer viewer;
    viewer.Place({2.1f, 1.9f, 12.0f}, {0, 0, -1});
    viewer.Pass({spPage.Get()});
    ASSERT_EQ(spPage->GetQueuedCount(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(spPage->QueuePeek(i), i + 1) << "split into the children, in order";
    }
    const int iNear = spPage->GetTriangleQuantity();

    // Still inside the far distance of 1000, so the coarse result comes from the errors and not
    // from culling.
    viewer.Place({2.1f, 1.9f, 900.0f}, {0, 0, -1});
    viewer.Pass({spPage.Get()});
    ASSERT_EQ(spPage->GetQueuedCount(), 1);
    EXPECT_EQ(spPage->QueuePeek(0), 0);
    EXPECT_EQ(spPage->GetTriangleQuantity(), 2) << "the root alone, no sample worth its error";
    EXPECT_GT(iNear, 2);
}

// A page of size 3 written field by field: the page, then its vertex,
// texture and index containers.
StreamBytes pageRecord(std::uint16_t uSize, int iHeights, int iVertices, int iTextures, int iIndices,
                       const TsgSphere& kBound)
{
    // The page is object 1, and its links 2, 3 and 4 name the containers written after it. Its own
    // quantities stay at 9 vertices and 8 triangles, the full grid of size 3, whatever counts the
    // caller passes, so a caller can make a record that contradicts itself.
    StreamBytes b;
    b.TopLevel().Object("TsgTerrainPage", 1, "land");
    for (float f : {0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 1.f, 1.f, 1.f, 0.f, 0.f, 0.f, 0.f}) {
        b.F32(f);
    }
    b.U8(1);
    for (float f : {0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 1.f, 1.f, 1.f, 0.f, 0.f, 0.f, 0.f}) {
        b.F32(f);
    }
    b.U32(0).I32(0);
    b.I32(9).F32(kBound.m_vCenter.x).F32(kBound.m_vCenter.y).F32(kBound.m_vCenter.z).F32(kBound.m_fRadius);
    b.U32(2).U32(0).U32(0).U32(3);              // vertices, normals, colours, texture unit 0
    for (int i = 0; i < 8; ++i) {
        b.U32(0);                               // units 1 to 3, bump, shaders, constants
    }
    b.I32(8).I32(TsgTriMesh::TRIANGLES).U32(4).U32(0);
    // Little-endian, low byte first.
    b.U8(static_cast<std::uint8_t>(uSize & 0xFF)).U8(static_cast<std::uint8_t>(uSize >> 8));
    for (int i = 0; i < iHeights; ++i) {
        // Sample 4, the centre of a 3 by 3 page, is the highest; the others rise by 100 a step, so
        // sample 8 is 800.
        const std::uint16_t u = static_cast<std::uint16_t>(i == 4 ? 65535 : 100 * i);
        b.U8(static_cast<std::uint8_t>(u & 0xFF)).U8(static_cast<std::uint8_t>(u >> 8));
    }
    b.F32(1).F32(1).F32(0).F32(10).F32(2);     // origin, elevations, spacing
    b.Object("TsgSmartVector3fDataContainer", 2).I32(iVertices);
    for (int i = 0; i < 3 * iVertices; ++i) {
        b.F32(0);
    }
    b.Object("TsgSmartVector2fDataContainer", 3).I32(iTextures);
    for (int i = 0; i < 2 * iTextures; ++i) {
        b.F32(0);
    }
    b.Object("TsgSmartIntDataContainer", 4).I32(iIndices);
    for (int i = 0; i < iIndices; ++i) {
        b.I32(0);
    }
    return b;
}

TEST(TsgTerrainPage, RecordLayout)
{
    const StreamBytes bytes = pageRecord(3, 9, 9, 9, 24, {});
    TsgStream stream;
    ASSERT_TRUE(stream.LoadFromBuffer(0, bytes.size(), bytes.data()));
    auto* pPage = TsgObject::CastTo<TsgTerrainPage>(stream.GetObjectAt(0));
    ASSERT_NE(pPage, nullptr);
    EXPECT_EQ(pPage->GetSize(), 3);
    EXPECT_EQ(pPage->GetHeights()[4], 65535);
    EXPECT_EQ(pPage->GetHeights()[8], 800);
    EXPECT_EQ(pPage->GetOriginX(), 1.0f);
    EXPECT_EQ(pPage->GetMaxElevation(), 10.0f);
    EXPECT_EQ(pPage->GetSpacing(), 2.0f);
    EXPECT_TRUE(pPage->IsDirty());
    // The vertices in the record are all zero, so the bound has to come from the grid and the
    // heights: x runs from 1 to 1 + 2 * 2 = 5 with centre 3, and z from 0 to 10 with centre 5.
    EXPECT_NEAR(pPage->GetModelBound().m_vCenter.x, 3.0f, 1e-6f);
    EXPECT_NEAR(pPage->GetModelBound().m_vCenter.z, 5.0f, 1e-4f);

    // Saved again: the same bytes, with the bound the page derives.
    std::vector<std::uint8_t> aSaved;
    ASSERT_TRUE(stream.SaveToBuffer(aSaved));
    EXPECT_EQ(aSaved, pageRecord(3, 9, 9, 9, 24, pPage->GetModelBound()).bytes());

    // A rebuilt level is not saved: the mesh part keeps the full quantities.
    pPage->GetBlock(0).m_uState |= TsgTerrainPage::VISIBLE;
    // Leaves a coarse level in the live page, which the save must not write out.
    pPage->BuildTriangles();
    EXPECT_EQ(pPage->GetTriangleQuantity(), 2);
    std::vector<std::uint8_t> aAgain;
    ASSERT_TRUE(stream.SaveToBuffer(aAgain));
    TsgStream reload;
    ASSERT_TRUE(reload.LoadFromBuffer(0, static_cast<std::int32_t>(aAgain.size()), aAgain.data()));
    auto* pReloaded = TsgObject::CastTo<TsgTerrainPage>(reload.GetObjectAt(0));
    ASSERT_NE(pReloaded, nullptr);
    EXPECT_EQ(pReloaded->GetTriangleQuantity(), 8);
    EXPECT_EQ(pReloaded->GetVertexQuantity(), 9);
    EXPECT_EQ(pPage->GetTriangleQuantity(), 2) << "restored after the save";
}

TEST(TsgTerrainPage, RecordsThatDoNotFitFailTheLoad)
{
    struct Case {
        const char* m_sName;
        std::uint16_t m_uSize;
        int m_iHeights, m_iVertices, m_iTextures, m_iIndices;
        bool m_bLoads;
    };
    // Size 4 comes with the 16 samples and 2 * 3 * 3 * 3 = 54 indices it would need, so the size
    // alone fails it. Size 129 calls for 16641 heights, more than the whole record holds. Size 3
    // needs 9 vertices, 9 texture coordinates and 24 indices, three for each of its 8 triangles.
    const Case aCases[] = {
        {"fits", 3, 9, 9, 9, 24, true},
        {"size 4 is not 2^p + 1", 4, 16, 16, 16, 54, false},
        {"size 257 is too big", 257, 9, 9, 9, 24, false},
        {"heights past the data", 129, 9, 9, 9, 24, false},
        {"too few vertices", 3, 9, 8, 9, 24, false},
        {"too few texture coordinates", 3, 9, 9, 4, 24, false},
        {"too few indices", 3, 9, 9, 9, 23, false},
    };
    for (const Case& c : aCases) {
        const StreamBytes bytes = pageRecord(c.m_uSize, c.m_iHeights, c.m_iVertices, c.m_iTextures, c.m_iIndices, {});
        TsgStream stream;
        EXPECT_EQ(stream.LoadFromBuffer(0, bytes.size(), bytes.data()), c.m_bLoads) << c.m_sName;
        // A failed load leaves no partly read page in the stream.
        EXPECT_EQ(stream.GetObjectCount(), c.m_bLoads ? 1 : 0) << c.m_sName;
    }
}

TEST(TsgTerrainPage, SaveLoadSave)
{
    for (int n : {3, 9}) {
        TsgSmartPointer<TsgTerrainPage> spPage = page(n);
        spPage->SetName("land");
        Viewer viewer;
        viewer.Place({1.3f, 1.7f, 10.0f}, {0, 0, -1});
        viewer.Pass({spPage.Get()});
        TsgSmartPointer<TsgObject> spLoaded = roundTrip(spPage.Get());
        auto* pLoaded = TsgObject::CastTo<TsgTerrainPage>(spLoaded.Get());
        ASSERT_NE(pLoaded, nullptr);
        EXPECT_EQ(pLoaded->GetHeights(), spPage->GetHeights());
        // The queue is not part of the record: it holds the root alone again, and with no block
        // visible before a pass, the draw below emits nothing.
        EXPECT_EQ(pLoaded->GetQueuedCount(), 1) << "the level of detail starts again";
        FakeRenderer renderer;
        pLoaded->Draw(&renderer);
        EXPECT_EQ(renderer.Count("DrawTriMesh"), 0);
    }
}

}  // namespace
