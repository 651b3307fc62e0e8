/*
 * Checks the polyline geometry: how vertex normals follow from the bends, which segments open and
 * closed lines have, and how the indices, active count and closed flag fare under new data,
 * drawing, streaming and the debug tree. Lines from makeLine carry normals of a recognisable
 * value, so a written normal can be told from an untouched one. The normal tests call
 * RecomputeModelNormals first and then read the container the line holds.
 */
#include "engine/geometry/tsg_polyline.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "tests/engine/core/tsg_round_trip.h"
#include "tests/engine/geometry/geometry_test_helpers.h"
#include "tests/engine/render/fake_renderer.h"

namespace {

// Normals start as junk so that a normal left unwritten shows.
TsgSmartPointer<TsgPolyline> makeLine(const Points& aP, bool bClosed)
{
    auto* pNormals = newPoints(Points(aP.size(), TsgVector3f{9.0f, 9.0f, 9.0f}));
    return new TsgPolyline(static_cast<std::int32_t>(aP.size()), newPoints(aP), pNormals, nullptr, nullptr, bClosed);
}

// Half the square root of two, the size of each component of a unit vector at 45 degrees.
constexpr float H = 0.70710678f;

// An interior vertex gets a unit normal pointing away from its two neighbours, and the ends of an
// open line copy the nearest interior normal. On the bend (0,0), (1,0), (1,1) the middle vertex
// has neighbours towards -x and +y, so its normal is (H, -H, 0), and both ends take it. A closed
// line wraps round, so no vertex needs a copy.
TEST(TsgPolylineNormals, PointAwayFromEachBend)
{
    struct Case {
        const char* sWhat;
        Points aP;
        bool bClosed;
        Points aExpected;
    };
    // Collinear points have no side to point away to, so zero is expected. In the closed pair both
    // neighbours of a vertex are the same point: from (0,0) it lies towards +y, hence (0, -1, 0).
    const Case aCases[] = {
        {"open bend", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, false, {{H, -H, 0}, {H, -H, 0}, {H, -H, 0}}},
        {"closed square",
         {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}},
         true,
         {{-H, -H, 0}, {H, -H, 0}, {H, H, 0}, {-H, H, 0}}},
        {"open collinear", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, false, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
        {"closed two", {{0, 0, 0}, {0, 2, 0}}, true, {{0, -1, 0}, {0, 1, 0}}},
        // No interior vertex: nothing to copy, so zero rather than stale.
        {"open two", {{0, 0, 0}, {0, 2, 0}}, false, {{0, 0, 0}, {0, 0, 0}}},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.sWhat);
        auto sp = makeLine(c.aP, c.bClosed);
        sp->RecomputeModelNormals();
        const auto& aN = sp->GetNormalContainer()->GetArray();
        // Asserted because the loop indexes aExpected by the size of aN.
        ASSERT_EQ(aN.size(), c.aExpected.size());
        for (std::size_t i = 0; i < aN.size(); ++i) {
            expectNear(aN[i], c.aExpected[i]);
        }
    }
}

// Nothing to recompute, and nothing thrown or touched: a line of one vertex,
// one without normals, and one whose quantity passes its positions.
TEST(TsgPolylineNormals, MissingArraysOrTooFewVerticesChangeNothing)
{
    auto spOne = makeLine({{1, 2, 3}}, false);
    // A value unlike the 9s of makeLine, so the check compares with what stood there just before
    // the call.
    spOne->GetNormalContainer()->GetArray()[0] = {4, 5, 6};
    EXPECT_NO_THROW(spOne->RecomputeModelNormals());
    expectNear(spOne->GetNormalContainer()->GetArray()[0], {4, 5, 6});
    TsgSmartPointer<TsgPolyline> spNoNormals =
        new TsgPolyline(3, newPoints({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}), nullptr, nullptr, nullptr, false);
    EXPECT_NO_THROW(spNoNormals->RecomputeModelNormals());
    EXPECT_EQ(spNoNormals->GetNormalContainer(), nullptr);
    // A quantity beyond the positions.
    TsgSmartPointer<TsgPolyline> spShort = new TsgPolyline(4, newPoints({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}),
                                                           newPoints(Points(4, {7, 7, 7})), nullptr, nullptr, false);
    EXPECT_NO_THROW(spShort->RecomputeModelNormals());
    // Three of the four normals do have a position, and they must stay 7 as well, so a partial
    // write shows.
    for (const TsgVector3f& v : spShort->GetNormalContainer()->GetArray()) {
        expectNear(v, {7, 7, 7});
    }
}

// The answer tells the caller whether the normals were recomputed: false,
// with nothing written, for arrays shorter than the quantity.
TEST(TsgPolylineNormals, AnswerFalseForArraysThatDoNotFit)
{
    const Points aBend = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
    // Normals are recomputed just when neither array is shorter than the quantity. With quantity
    // 3, three positions and two normals the answer is false although the bend itself is complete.
    const struct {
        const char* sWhat;
        std::int32_t iQuantity;
        std::size_t uPositions;
        std::size_t uNormals;
        bool bRecomputed;
    } aCases[] = {
        {"arrays that fit", 3, 3, 3, true},
        {"positions short", 3, 2, 3, false},
        {"normals short", 3, 3, 2, false},
        {"both short", 3, 1, 1, false},
        {"quantity past both", 4, 3, 3, false},
    };
    for (const auto& c : aCases) {
        SCOPED_TRACE(c.sWhat);
        const Points aP(aBend.begin(), aBend.begin() + static_cast<std::ptrdiff_t>(c.uPositions));
        TsgSmartPointer<TsgPolyline> sp = new TsgPolyline(c.iQuantity, newPoints(aP),
                                                          newPoints(Points(c.uNormals, {7, 7, 7})), nullptr, nullptr,
                                                          false);
        EXPECT_EQ(sp->RecomputeModelNormals(), c.bRecomputed);
        const auto& aN = sp->GetNormalContainer()->GetArray();
        ASSERT_EQ(aN.size(), c.uNormals);
        for (const TsgVector3f& v : aN) {
            if (c.bRecomputed) {
                expectNear(v, {H, -H, 0});
            } else {
                expectNear(v, {7, 7, 7});
            }
        }
    }
}

// A closed line of n vertices has n segments, an open one n - 1. With three points, segment 2 runs
// from vertex 2 back to vertex 0 when closed and is out of range when open.
TEST(TsgPolylineSegments, LastSegmentOfAClosedLineEndsAtTheStart)
{
    const Points aP = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
    auto spClosed = makeLine(aP, true);
    TsgVector3f vStart, vEnd;
    spClosed->GetSegment(2, vStart, vEnd);
    expectNear(vStart, aP[2]);
    expectNear(vEnd, aP[0]);
    spClosed->GetSegment(0, vStart, vEnd);
    expectNear(vEnd, aP[1]);
    auto spOpen = makeLine(aP, false);
    EXPECT_THROW(spOpen->GetSegment(2, vStart, vEnd), std::out_of_range);
    EXPECT_THROW(spOpen->GetSegment(-1, vStart, vEnd), std::out_of_range);
}

// SetData rebuilds the indices as 0 to quantity - 1 but leaves the active count alone: going from
// 3 to 5 vertices gives five indices with 3 still active. A caller who wants the new vertices
// active has to set the count as well.
TEST(TsgPolylineData, IndicesFollowTheQuantityButTheActiveCountStays)
{
    auto sp = makeLine({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, false);
    EXPECT_EQ(sp->GetIndexContainer()->GetArray(), (std::vector<std::int32_t>{0, 1, 2}));
    EXPECT_EQ(sp->GetActiveQuantity(), 3);
    sp->SetData(5, newPoints(Points(5, TsgVector3f{1, 1, 1})), nullptr, nullptr, nullptr, true);
    EXPECT_EQ(sp->GetIndexContainer()->GetArray(), (std::vector<std::int32_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(sp->GetActiveQuantity(), 3);
    EXPECT_TRUE(sp->IsClosed());
    // New texture sets 1 to 3 and the bump set, present and empty.
    for (int iUnit = 1; iUnit < 4; ++iUnit) {
        ASSERT_NE(sp->GetTextureContainer(iUnit), nullptr);
        EXPECT_EQ(sp->GetTextureContainer(iUnit)->GetCount(), 0);
    }
    EXPECT_EQ(sp->GetTextureContainer(0), nullptr);
}

TEST(TsgPolylineDraw, HandsItselfToTheLineOperation)
{
    auto sp = makeLine({{0, 0, 0}, {1, 0, 0}}, false);
    FakeRenderer renderer;
    sp->Draw(&renderer);
    EXPECT_EQ(renderer.Ops(), (std::vector<std::string>{"DrawPolyline"}));
    EXPECT_EQ(renderer.m_aCalls[0].m_pArg, sp.Get());
    // Until this has run, a draw issues the line operation alone; afterwards shaders are bound
    // first and the line operation comes last.
    TsgSpatial::PropagateRenderState(nullptr, sp.Get());
    // Without this, front() would still be the first draw's DrawPolyline.
    renderer.Clear();
    sp->Draw(&renderer);
    EXPECT_EQ(renderer.Ops().front(), "BindShaders");
    EXPECT_EQ(renderer.Ops().back(), "DrawPolyline");
}

TEST(TsgPolylineStream, RoundTripRebuildsTheIndices)
{
    auto sp = makeLine({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {5, 5, 5}}, true);
    // Sets the count apart from the quantity: 2 must come back from the stream, while the indices
    // cover all 4 vertices.
    sp->SetActiveQuantity(2);
    TsgSmartPointer<TsgObject> spLoaded = roundTrip(sp.Get());
    auto* pLine = TsgObject::CastTo<TsgPolyline>(spLoaded.Get());
    ASSERT_NE(pLine, nullptr);
    EXPECT_TRUE(pLine->IsClosed());
    EXPECT_EQ(pLine->GetActiveQuantity(), 2);
    EXPECT_EQ(pLine->GetIndexContainer()->GetArray(), (std::vector<std::int32_t>{0, 1, 2, 3}));
    EXPECT_EQ(pLine->GetVertexContainer()->GetArray().size(), 4u);
}

TEST(TsgPolylineTree, ShowsTheFlagAndTheGeometryPart)
{
    auto sp = makeLine({{0, 0, 0}, {1, 0, 0}}, true);
    sp->SetName("rim");
    TsgStringTreePtr pTree = sp->BuildStringTree(true);
    ASSERT_EQ(pTree->GetStringCount(), 2);
    EXPECT_STREQ(pTree->GetString(0), "TsgPolyline <rim>");
    EXPECT_STREQ(pTree->GetString(1), "closed = true");
    ASSERT_EQ(pTree->GetChildCount(), 1);
    EXPECT_TRUE(pTree->GetChild(0)->IsLazy());
    EXPECT_TRUE(pTree->ExpandChild(0));
    EXPECT_STREQ(pTree->GetChild(0)->GetString(2), "vertex quantity = 2");
}

} // namespace
