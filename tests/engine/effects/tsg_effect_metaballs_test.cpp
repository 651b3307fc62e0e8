/*
 * Checks the metaball effect from its field values to the triangles it emits, along with the
 * marching cubes tables behind them. Most tests start from oneBall, whose update builds the grid,
 * then change fields and call Emit into a recording sink. Resolution and maximum changes take
 * effect at the next UpdateForTime, while the threshold and ball centres are read by Emit. The
 * surface test reduces the triangles to volume, facing and edge counts, and the table test
 * compares a digest of all 256 rows.
 */
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <map>
#include <string>
#include <tuple>

#include "effect_test_sink.h"
#include "sha256.h"
#include "engine/effects/tsg_effect_metaballs.h"
#include "engine/effects/tsg_marching_cubes.h"
#include "tests/engine/core/tsg_round_trip.h"
#include "tests/engine/core/tsg_stream_bytes.h"

namespace {

// Gives a cubic box centred on the origin, with fBox as its full edge length and ball 0 at its
// middle. The maxima equal the resolution, so raising a resolution afterwards without its maximum
// gets clamped.
TsgSmartPointer<TsgEffectMetaballs> oneBall(float fBox, int iResolution, float fRadius = 1.0f)
{
    TsgSmartPointer<TsgEffectMetaballs> sp = new TsgEffectMetaballs;
    sp->m_fSizeX = sp->m_fSizeY = sp->m_fSizeZ = fBox;
    sp->m_iMaximumX = sp->m_iMaximumY = sp->m_iMaximumZ = iResolution;
    sp->m_iResolutionX = sp->m_iResolutionY = sp->m_iResolutionZ = iResolution;
    sp->GetBall(0).m_iEnabled = 1;
    sp->GetBall(0).m_fRadius = fRadius;
    sp->UpdateForTime(0.0f);
    return sp;
}

using Key = std::tuple<long, long, long>;
Key keyOf(const TsgVector3f& p)
{
    // Rounding to 1e-5 lets a vertex computed in neighbouring cubes compare equal despite small
    // float differences; 0.5 becomes 50000.
    return {std::lround(p.x * 1e5), std::lround(p.y * 1e5), std::lround(p.z * 1e5)};
}

// Sums taken over the emitted triangles. The inward count is meaningful for a shape around the
// origin, because facing is judged from there.
struct Surface {
    int m_iTriangles = 0;
    double m_dVolume = 0;
    int m_iInward = 0;
    int m_iDegenerate = 0;
    // Directed edges by vertex key, with how often each is used.
    std::map<std::pair<Key, Key>, int> m_aEdges;
};

Surface surfaceOf(const RecordingSink& sink)
{
    Surface s;
    for (const RecordedPrimitive& prim : sink.m_aPrimitives) {
        // Skips the grid points, which arrive in the same sink as a GL_POINTS primitive.
        if (prim.m_uMode != GL_TRIANGLES) {
            continue;
        }
        for (std::size_t i = 0; i + 2 < prim.m_aVertices.size(); i += 3) {
            const TsgVector3f& a = prim.m_aVertices[i].p;
            const TsgVector3f& b = prim.m_aVertices[i + 1].p;
            const TsgVector3f& c = prim.m_aVertices[i + 2].p;
            ++s.m_iTriangles;
            // Adds the signed volume of the tetrahedron from the origin to the triangle. Over a
            // closed surface with outward winding the parts sum to the enclosed volume; a flipped
            // triangle would subtract its share.
            s.m_dVolume += static_cast<double>(a.Dot(b.Cross(c))) / 6.0;
            const Key k[3] = {keyOf(a), keyOf(b), keyOf(c)};
            // Grid points exactly on the surface give triangles of no area
            // around them; they neither face nor bound anything.
            if (k[0] == k[1] || k[1] == k[2] || k[2] == k[0]) {
                // Counted as a triangle above, but kept out of the facing and edge checks, where a
                // zero normal or an edge from a point to itself would look like an error.
                ++s.m_iDegenerate;
                continue;
            }
            const TsgVector3f n = (b - a).Cross(c - a);
            // a + b + c points from the origin through the triangle's centre, so an outward normal
            // has a positive product with it.
            if (n.Dot(a + b + c) <= 0) {
                ++s.m_iInward;
            }
            for (int e = 0; e < 3; ++e) {
                ++s.m_aEdges[{k[e], k[(e + 1) % 3]}];
            }
        }
    }
    return s;
}

TEST(TsgEffectMetaballs, OneBallGivesTheKnownClosedOutwardSurface)
{
    // The volumes rise towards 4/3 pi = 4.18879 as the grid gets finer.
    const struct {
        int m_iResolution;
        int m_iTriangles;
        double m_dVolume;
    } CASES[] = {{16, 584, 4.170275}, {32, 2360, 4.180548}, {64, 9560, 4.186971}};
    // Close enough to tell the published table from another triangulation
    // of the same polygons.
    for (const auto& c : CASES) {
        // Grid steps of 4/16, 4/32 and 4/64 all place grid points at -1 and 1 on the axes, which
        // is what makes the degenerate triangles predictable.
        auto sp = oneBall(4.0f, c.m_iResolution);
        RecordingSink sink;
        ASSERT_TRUE(sp->Emit(sink));
        const Surface s = surfaceOf(sink);
        EXPECT_EQ(s.m_iTriangles, c.m_iTriangles) << c.m_iResolution;
        EXPECT_NEAR(s.m_dVolume, c.m_dVolume, 1e-4) << c.m_iResolution;
        EXPECT_LT(s.m_dVolume, 4.18879) << "inscribed";
        // The six axis points lie exactly on the sphere, eight cubes each.
        EXPECT_EQ(s.m_iDegenerate, 48) << c.m_iResolution;
        EXPECT_EQ(s.m_iInward, 0) << c.m_iResolution;
        int iBad = 0;
        for (const auto& [edge, iUses] : s.m_aEdges) {
            const auto back = s.m_aEdges.find({edge.second, edge.first});
            // A closed surface with consistent winding crosses each edge once in either direction.
            // A hole lacks the reverse edge, and a flipped neighbour uses the same direction
            // twice.
            if (iUses != 1 || back == s.m_aEdges.end() || back->second != 1) {
                ++iBad;
            }
        }
        EXPECT_EQ(iBad, 0) << "every directed edge once, its reverse once: " << c.m_iResolution;
        // Interpolated field normals point away from the centre.
        for (const RecordedVertex& v : sink.m_aPrimitives[0].m_aVertices) {
            ASSERT_GT(v.n.Dot(v.p), 0.0f);
        }
    }
}

TEST(TsgEffectMetaballs, SurfaceLiesWhereTheFieldMeetsTheThreshold)
{
    for (const float fThreshold : {1.0f, 4.0f}) {
        auto sp = oneBall(40.0f, 32, 10.0f);
        sp->m_fThreshold = fThreshold;
        RecordingSink sink;
        ASSERT_TRUE(sp->Emit(sink));
        // A ball's field is radius squared over distance squared, so it meets the threshold at
        // radius / sqrt(threshold): 10 for 1 and 5 for 4.
        const float fExpected = 10.0f / std::sqrt(fThreshold);
        for (const RecordedVertex& v : sink.m_aPrimitives[0].m_aVertices) {
            // Linear interpolation along edges 1.25 long does not hit the curved field exactly,
            // hence the 5 percent.
            ASSERT_NEAR(v.p.Length(), fExpected, 0.05f * fExpected);
        }
    }
}

TEST(TsgEffectMetaballs, TwoBallsJoinOnlyWhenTheMiddleReachesTheThreshold)
{
    // Midway between the balls the two fields add up: 40 apart gives 2 * 100 / 400 = 0.5, below
    // the threshold of 1, and 20 apart gives 2 * 100 / 100 = 2.
    for (const auto& [fApart, bJoined] : {std::pair{40.0f, false}, std::pair{20.0f, true}}) {
        auto sp = oneBall(100.0f, 50, 10.0f);
        sp->GetBall(0).m_afCentre[0] = -fApart / 2;
        // Copied after the first centre is set, so enabling and radius carry over and the centre's
        // x alone needs changing.
        sp->GetBall(1) = sp->GetBall(0);
        sp->GetBall(1).m_afCentre[0] = fApart / 2;
        RecordingSink sink;
        ASSERT_TRUE(sp->Emit(sink));
        bool bCrossesMiddle = false;
        for (const RecordedVertex& v : sink.m_aPrimitives[0].m_aVertices) {
            // Separate balls have their inner faces between 9 and 10 units from the middle, so a
            // vertex this close to x = 0 means a neck.
            bCrossesMiddle = bCrossesMiddle || std::fabs(v.p.x) < 1.0f;
        }
        EXPECT_EQ(bCrossesMiddle, bJoined) << fApart;
    }
}

TEST(TsgEffectMetaballs, GridPointsAndTheFieldAtACentre)
{
    auto sp = oneBall(4.0f, 4, 2.0f);
    sp->m_bShowGridPoints = true;
    RecordingSink sink;
    ASSERT_TRUE(sp->Emit(sink));
    ASSERT_EQ(sink.m_aPrimitives.size(), 2u);
    EXPECT_EQ(sink.m_aPrimitives[1].m_uMode, static_cast<std::uint32_t>(GL_POINTS));
    // Four cubes along an axis need five points, and 5 * 5 * 5 = 125.
    ASSERT_EQ(sink.m_aPrimitives[1].m_aVertices.size(), 125u);
    // Point (i, j, k) at index (i * 5 + j) * 5 + k, from -2 in steps of 1.
    const TsgVector3f p = sink.m_aPrimitives[1].m_aVertices[(1 * 5 + 2) * 5 + 3].p;
    EXPECT_EQ(p.x, -1.0f);
    EXPECT_EQ(p.y, 0.0f);
    EXPECT_EQ(p.z, 1.0f);
    const TsgEffectMetaballs::GridPoint& centre = sp->GetPoints()[(2 * 5 + 2) * 5 + 2];
    // At the centre the squared distance is zero, and 0.001 stands in as the divisor to keep the
    // value finite.
    EXPECT_FLOAT_EQ(centre.m_fValue, 4.0f / 0.001f);
    // One step of 1 away from the centre: 2 * 2 / 1 = 4.
    EXPECT_FLOAT_EQ(sp->GetPoints()[(2 * 5 + 2) * 5 + 3].m_fValue, 4.0f);
    EXPECT_EQ(sink.m_iEnds, 2);
}

TEST(TsgEffectMetaballs, ResolutionsAreClampedAndZeroDrawsNothing)
{
    auto sp = oneBall(4.0f, 8);
    sp->m_iResolutionX = 128;
    sp->UpdateForTime(0.0f);
    // The clamped value is written back to the field, not merely used for the build.
    EXPECT_EQ(sp->m_iResolutionX, 8);
    EXPECT_EQ(sp->GetBuiltResolution()[0], 8);
    sp->m_iResolutionY = 0;
    sp->UpdateForTime(0.0f);
    EXPECT_FALSE(sp->IsGridValid());
    RecordingSink sink;
    EXPECT_FALSE(sp->Emit(sink));
    EXPECT_TRUE(sink.m_aPrimitives.empty());
    // Back up: rebuilt in place.
    sp->m_iResolutionY = 4;
    sp->UpdateForTime(0.0f);
    EXPECT_TRUE(sp->IsGridValid());
    // Points number one more than cubes along an axis, so resolution 8, 4, 8 gives 9 * 5 * 9 = 405
    // points and 256 cubes.
    EXPECT_EQ(sp->GetPointCount(), 9 * 5 * 9);
    EXPECT_EQ(sp->GetCubeCount(), 8 * 4 * 8);
}

TEST(TsgEffectMetaballs, FreeingTheGridForcesARebuild)
{
    auto sp = oneBall(4.0f, 8);
    sp->FreeGrid();
    EXPECT_FALSE(sp->IsGridValid());
    // -1 matches no usable resolution, so the next update rebuilds even though the fields have not
    // changed.
    EXPECT_EQ(sp->GetBuiltResolution()[0], -1);
    RecordingSink sink;
    // Emit does not rebuild a freed grid by itself; an UpdateForTime has to come first.
    EXPECT_FALSE(sp->Emit(sink));
    sp->UpdateForTime(0.0f);
    EXPECT_TRUE(sp->IsGridValid());
    EXPECT_TRUE(sp->Emit(sink));
}

TEST(TsgEffectMetaballs, OversizedOrNonPositiveMaximaAllocateNothing)
{
    // The large cases defeat a 32-bit size calculation: adding 1 to 0x7FFFFFFF overflows, 2000
    // cubed is 8e9, and 65536 * 65536 is 2^32, which would wrap to 0.
    const int CASES[][3] = {{0, 8, 8}, {8, -1, 8}, {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF}, {2000, 2000, 2000},
                            {65536, 65536, 1}};
    for (const auto& c : CASES) {
        // Starts with a valid grid, so the checks also show that the old one is dropped.
        auto sp = oneBall(4.0f, 8);
        sp->m_iMaximumX = c[0];
        sp->m_iMaximumY = c[1];
        sp->m_iMaximumZ = c[2];
        sp->UpdateForTime(0.0f);
        EXPECT_FALSE(sp->IsGridValid()) << c[0];
        EXPECT_EQ(sp->GetPointCount(), 0);
        RecordingSink sink;
        EXPECT_FALSE(sp->Emit(sink));
    }
}

TEST(TsgEffectMetaballs, DefaultBallsAreOff)
{
    TsgSmartPointer<TsgEffectMetaballs> sp = new TsgEffectMetaballs;
    for (int b = 0; b < TsgEffectMetaballs::BALL_COUNT; ++b) {
        EXPECT_EQ(sp->GetBall(b).m_iEnabled, 0);
        EXPECT_EQ(sp->GetBall(b).m_fRadius, 0.0f);
    }
    EXPECT_EQ(sp->GetEffectType(), 3);
    // A ball takes seven IDs from 10253 on, in record order: enabled, radius, two reserved, three
    // centre components. Ball 7 starts at 10302 and its centre z is 10308.
    EXPECT_EQ(sp->FindField<std::int32_t>(10253 + 7 * 7), &sp->GetBall(7).m_iEnabled);
    EXPECT_EQ(sp->FindField<float>(10253 + 7 * 7 + 6), &sp->GetBall(7).m_afCentre[2]);
    EXPECT_EQ(sp->FindField<float>(10252), &sp->m_fTimeScale);
}

std::vector<int> rowOf(int iCase)
{
    // Copied into a vector so that whole rows can be compared, with a readable message on failure.
    const auto& row = TsgMarchingCubes().m_aTriangles[static_cast<std::size_t>(iCase)];
    return {row.begin(), row.end()};
}

TEST(TsgEffectMetaballs, CaseTablesAreThePublishedOnes)
{
    const TsgMarchingCubesTables& t = TsgMarchingCubes();
    // A mask has one bit per crossed edge: 0x109 sets bits 0, 3 and 8, the edges named by row 1.
    const std::uint16_t FIRST[] = {0x0, 0x109, 0x203, 0x30A, 0x406, 0x50F, 0x605, 0x70C};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(t.m_aEdges[static_cast<std::size_t>(i)], FIRST[i]) << i;
    }
    // Whole rows, the padding included, in the published order.
    const std::vector<int> NONE(16, -1);
    auto padded = [](std::vector<int> a) {
        a.resize(16, -1);
        return a;
    };
    EXPECT_EQ(rowOf(0), NONE);
    EXPECT_EQ(rowOf(1), padded({0, 8, 3}));
    EXPECT_EQ(rowOf(2), padded({0, 1, 9}));
    EXPECT_EQ(rowOf(3), padded({1, 8, 3, 9, 8, 1}));
    // The complement of case 1 cuts the same edges with inside and outside swapped, so the winding
    // is reversed.
    EXPECT_EQ(rowOf(254), padded({0, 3, 8}));
    EXPECT_EQ(rowOf(255), NONE);

    // The other rows by the digest of the table's text: per row its edges
    // up to the first -1, one blank apart, and a line end.
    EXPECT_EQ(sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    std::string sText;
    int iTriangles = 0;
    for (int i = 0; i < 256; ++i) {
        const std::vector<int> aRow = rowOf(i);
        for (std::size_t k = 0; k < aRow.size() && aRow[k] >= 0; ++k) {
            // Row 1 becomes "0 8 3" and an empty row a bare line end. The digest depends on this
            // exact spacing.
            sText += (k == 0 ? "" : " ") + std::to_string(aRow[k]);
            iTriangles += k % 3 == 0 ? 1 : 0;
        }
        sText += "\n";
    }
    EXPECT_EQ(sha256Hex(sText), "6cfe0d6af9a15c970cdd1f966b33075850fb63a2549cc64896803e32471d9861");
    EXPECT_EQ(iTriangles, 820);

    auto triangles = [&](int iCase) {
        int n = 0;
        // The bound of 5 keeps the index at 12 or less within a row of 16 entries.
        while (n < 5 && t.m_aTriangles[static_cast<std::size_t>(iCase)][static_cast<std::size_t>(3 * n)] >= 0) {
            ++n;
        }
        return n;
    };
    // 85 sets bits 0, 2, 4 and 6 and 170 the other four; both expect four triangles.
    EXPECT_EQ(triangles(85), 4);
    EXPECT_EQ(triangles(170), 4);
    for (int i = 0; i < 256; ++i) {
        // Each row's triangles account for every crossed edge and no other.
        std::uint16_t uUsed = 0;
        for (int k = 0; k < 3 * triangles(i); ++k) {
            uUsed = static_cast<std::uint16_t>(uUsed | 1u << t.m_aTriangles[static_cast<std::size_t>(i)][static_cast<std::size_t>(k)]);
        }
        EXPECT_EQ(uUsed, t.m_aEdges[static_cast<std::size_t>(i)]) << i;
    }
}

TEST(TsgEffectMetaballs, RecordReadsFieldByField)
{
    StreamBytes record;
    record.TopLevel().Object("TsgEffectMetaballs", 0x10, "blob").U32(0).U32(0);
    record.F32(1).F32(2).F32(3).I32(4).I32(5).I32(6).U8(1).I32(2).I32(3).I32(9).F32(0.5f).F32(0.25f).F32(2);
    for (int b = 0; b < 8; ++b) {
        // Values vary with the index so that a swapped ball or field shows: ball 7 gets radius 17
        // and centre (7, 7.5, -7).
        record.I32(b == 7 ? 1 : 0).F32(10.0f + b).F32(-1).F32(-2).F32(b).F32(b + 0.5f).F32(-b);
    }
    TsgStream loader;
    ASSERT_TRUE(loader.LoadFromBuffer(0, record.size(), record.data()));
    auto* p = TsgObject::CastTo<TsgEffectMetaballs>(loader.GetObjectAt(0));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->m_fSizeX, 1.0f);
    EXPECT_EQ(p->m_fSizeZ, 3.0f);
    EXPECT_EQ(p->m_iMaximumX, 4);
    EXPECT_EQ(p->m_iMaximumZ, 6);
    EXPECT_TRUE(p->m_bShowGridPoints);
    EXPECT_EQ(p->m_iResolutionY, 3);
    EXPECT_EQ(p->m_iResolutionZ, 9);
    EXPECT_EQ(p->m_fThreshold, 0.5f);
    EXPECT_EQ(p->m_fTimeShift, 0.25f);
    EXPECT_EQ(p->m_fTimeScale, 2.0f);
    EXPECT_EQ(p->GetBall(7).m_iEnabled, 1);
    EXPECT_EQ(p->GetBall(7).m_fRadius, 17.0f);
    EXPECT_EQ(p->GetBall(7).m_afReserved[1], -2.0f);
    EXPECT_EQ(p->GetBall(7).m_afCentre[1], 7.5f);
    // 273 is 49 bytes of general fields, one of them the single-byte flag, plus 8 balls of 28
    // bytes.
    EXPECT_EQ(p->GetStreamedSize(), 18 + 4 + 21 + 8 + 273u);
    std::vector<std::uint8_t> aSaved;
    ASSERT_TRUE(loader.SaveToBuffer(aSaved));
    ASSERT_EQ(aSaved.size(), record.bytes().size());
    // The saved address may differ; links and fields are the same bytes.
    EXPECT_EQ(std::vector<std::uint8_t>(aSaved.end() - 281, aSaved.end()),
              std::vector<std::uint8_t>(record.bytes().end() - 281, record.bytes().end()));
    // One byte short fails the load.
    TsgStream shortLoader;
    EXPECT_FALSE(shortLoader.LoadFromBuffer(0, record.size() - 1, record.data()));
}

TEST(TsgEffectMetaballs, SaveLoadSaveKeepsTheBytes)
{
    auto sp = oneBall(4.0f, 8);
    sp->SetName("m");
    EXPECT_NE(roundTrip(sp.Get()), nullptr);
    auto pTree = sp->BuildStringTree(true);
    EXPECT_STREQ(pTree->GetString(0), "TsgEffectMetaballs <m>");
}

}  // namespace
