/*
 * Attaches or bare-constructs the effect, sets its fields and has Emit write into a RecordingSink,
 * then reads the recorded quads back through quads(). Emit draws one box per cell, row by row, so
 * with full boxes cell (i, j) begins at vertex 20 * (j * nx + i): four for the top, then four for
 * each of four sides. Flat cells take 8 vertices and keyed ones none, which shifts the cells after
 * them. The last tests cover refused cell counts, the stream record and the image lookup.
 */
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <vector>

#include "effect_test_mesh.h"
#include "effect_test_sink.h"
#include "engine/effects/tsg_effect_tex_displacement.h"
#include "tests/engine/core/tsg_round_trip.h"
#include "tests/engine/core/tsg_stream_bytes.h"

namespace {

using Image = TsgEffectTexDisplacement::Image;

// Expects the whole effect to arrive as a single GL_QUADS primitive. The reference points into the
// sink, so the sink has to outlive every use of it.
const std::vector<RecordedVertex>& quads(const RecordingSink& sink)
{
    EXPECT_EQ(sink.m_aPrimitives.size(), 1u);
    EXPECT_EQ(sink.m_aPrimitives[0].m_uMode, static_cast<std::uint32_t>(GL_QUADS));
    return sink.m_aPrimitives[0].m_aVertices;
}

TEST(TsgEffectTexDisplacement, DefaultsWithoutAnImageGiveGreyBoxes)
{
    TsgSmartPointer<TsgEffectTexDisplacement> sp = new TsgEffectTexDisplacement;
    RecordingSink sink;
    ASSERT_TRUE(sp->Emit({}, sink));
    const auto& v = quads(sink);
    // 64 x 64 default cells at 20 vertices each; the boxes have no bottom quad.
    ASSERT_EQ(v.size(), 64u * 64u * 20u);
    float fMinX = 1e9f, fMaxX = -1e9f;
    for (const RecordedVertex& x : v) {
        fMinX = std::min(fMinX, x.p.x);
        fMaxX = std::max(fMaxX, x.p.x);
    }
    EXPECT_EQ(fMinX, -32.0f);
    EXPECT_EQ(fMaxX, 32.0f);
    // First box: top at 128/255 x 10, grey, normal up.
    EXPECT_FLOAT_EQ(v[0].p.z, 128.0f / 255.0f * 10.0f);
    EXPECT_NEAR(v[0].p.z, 5.02f, 0.01f);
    EXPECT_FLOAT_EQ(v[0].c[0], 128.0f / 255.0f);
    expectNear(v[0].n, {0, 0, 1});
    expectNear(v[0].p, {-32, -32, v[0].p.z});
    expectNear(v[5].p, {-32, -32, 0});  // side -y, second vertex
    // Vertices 4 to 7 are the first side, facing -y.
    expectNear(v[4].n, {0, -1, 0});
}

// The first column is set off by the halved count in whole numbers: 3 / 2 = 1, so with cells 1
// wide the boxes span x from -1 to 2 instead of -1.5 to 1.5.
TEST(TsgEffectTexDisplacement, OddCountsAreNotCentred)
{
    TsgSmartPointer<TsgEffectTexDisplacement> sp = new TsgEffectTexDisplacement;
    sp->m_iCellsX = 3;
    sp->m_iCellsY = 1;
    sp->m_fWidth = 3.0f;
    RecordingSink sink;
    ASSERT_TRUE(sp->Emit({}, sink));
    EXPECT_EQ(quads(sink)[0].p.x, -1.0f);
    // Vertex 40 opens the third box (2 x 20), whose left edge is -1 + 2 = 1.
    EXPECT_EQ(quads(sink)[40].p.x, 1.0f);
}

TEST(TsgEffectTexDisplacement, PixelsGiveHeightColourAndKey)
{
    // 2 x 2 pixels: magenta, alpha 0 red, grey below zero, white.
    const std::uint8_t DATA[] = {255, 0, 255, 255, 255, 0, 0, 0, 10, 20, 30, 0, 255, 255, 255, 255};
    TsgSmartPointer<TsgEffectTexDisplacement> sp = new TsgEffectTexDisplacement;
    sp->m_iCellsX = 2;
    sp->m_iCellsY = 2;
    sp->m_fWidth = 2.0f;
    sp->m_fHeight = 2.0f;
    // The key colour is not set here, so the magenta pixel also pins the default key.
    sp->m_bKeyEnabled = true;
    sp->m_kColorScale = {1.0f, 0.5f, 1.0f};
    const Image image{DATA, 2, 2};
    {
        RecordingSink sink;
        ASSERT_TRUE(sp->Emit(image, sink));
        const auto& v = quads(sink);
        // Magenta keyed out; red alpha 0 -> flat two-sided; grey flat; white box.
        ASSERT_EQ(v.size(), 8u + 8u + 20u);
        // The first cell is gone, so vertex 0 belongs to column 1 of row 0: x = (1 - 1) * 1 = 0
        // and y = (0 - 1) * 1 = -1.
        expectNear(v[0].p, {0, -1, 0});
        EXPECT_FLOAT_EQ(v[0].c[0], 1.0f);
        // The second quad of a flat cell faces down, which makes it visible from below.
        expectNear(v[4].n, {0, 0, -1});
        // Grey's green byte 20 passes through the colour scale of 0.5; vertex 8 follows the 8 of
        // the red cell.
        EXPECT_FLOAT_EQ(v[8].c[1], 20.0f * 0.5f / 255.0f);
        EXPECT_FLOAT_EQ(v[16].p.z, 10.0f);
        EXPECT_FLOAT_EQ(v[16].c[1], 0.5f);
    }
    // Below zero: side mode 1 leaves the sunk boxes out, 2 the raised ones.
    sp->m_bKeyEnabled = false;
    sp->m_fHeightOffset = -5.0f;
    // With the offset, alpha 255 gives 10 - 5 = 5 and alpha 0 gives -5. Magenta counts again with
    // the key off, so two boxes rise and two sink: 4 x 20 = 80 vertices without a side mode, 2 x
    // 20 = 40 with either one.
    for (const auto& [iMode, uVertices] : {std::pair{0, 80u}, std::pair{1, 40u}, std::pair{2, 40u}}) {
        sp->m_iSideMode = iMode;
        RecordingSink sink;
        ASSERT_TRUE(sp->Emit(image, sink));
        EXPECT_EQ(quads(sink).size(), uVertices) << iMode;
        for (const RecordedVertex& v : quads(sink)) {
            if (iMode == 1) {
                ASSERT_GE(v.p.z, 0.0f);
            } else if (iMode == 2) {
                ASSERT_LE(v.p.z, 0.0f);
            }
        }
    }
}

TEST(TsgEffectTexDisplacement, SamplingStaysInsideTheImage)
{
    // Pixel (column c, row r) has alpha c + 1 and red r + 1, so each box's
    // height and colour tell which pixel it read. Sides and cell counts
    // share no factor: no cell falls on a pixel edge, where rounding could
    // pick either neighbour. Single-precision products stay below the side
    // for every count MAX_CELLS allows (the side over the count is at least
    // 2^-20 from the next pixel, rounding moves it by 2^-23), so the last
    // column and row read the last pixel.
    const struct {
        std::int32_t W, H, nx, ny;
    } CASES[] = {{3, 1, 7, 5}, {7, 4, 3, 3}, {254, 2, 255, 3}, {200, 3, 1001, 7}, {5, 2, 9, 3}};
    for (const auto& c : CASES) {
        std::vector<std::uint8_t> aData(static_cast<std::size_t>(4 * c.W * c.H));
        for (std::int32_t r = 0; r < c.H; ++r) {
            for (std::int32_t x = 0; x < c.W; ++x) {
                std::uint8_t* p = &aData[static_cast<std::size_t>(4 * (r * c.W + x))];
                p[0] = static_cast<std::uint8_t>(r + 1);
                // Alpha starts at 1, so no box is flat and each keeps its 20 vertices, which the
                // indexing below relies on. The widest case, 254, still fits in a byte.
                p[3] = static_cast<std::uint8_t>(x + 1);
            }
        }
        TsgSmartPointer<TsgEffectTexDisplacement> sp = new TsgEffectTexDisplacement;
        sp->m_iCellsX = c.nx;
        sp->m_iCellsY = c.ny;
        // A scale of 255 cancels the division of alpha by 255, so the top's z is the column plus
        // 1.
        sp->m_fHeightScale = 255.0f;
        sp->m_fHeightOffset = 0.0f;
        RecordingSink sink;
        ASSERT_TRUE(sp->Emit({aData.data(), c.W, c.H}, sink));
        const auto& v = quads(sink);
        ASSERT_EQ(v.size(), static_cast<std::size_t>(20 * c.nx * c.ny)) << c.W;
        int iBad = 0;
        for (std::int32_t j = 0; j < c.ny; ++j) {
            for (std::int32_t i = 0; i < c.nx; ++i) {
                const RecordedVertex& top = v[static_cast<std::size_t>(20 * (j * c.nx + i))];
                const long iColumn = std::lround(top.p.z) - 1;
                const long iRow = std::lround(top.c[0] * 255.0f) - 1;
                // The expected pixel is the cell index times the side over the count, rounded
                // down. For 3 pixels over 7 cells, cell 4 reads 12 / 7 = 1 and cell 6 reads 18 / 7
                // = 2. Misses are counted, so a case reports one number and not one line per cell.
                iBad += iColumn == static_cast<long>(i) * c.W / c.nx && iRow == static_cast<long>(j) * c.H / c.ny ? 0 : 1;
            }
        }
        EXPECT_EQ(iBad, 0) << c.W << " x " << c.H << " by " << c.nx << " x " << c.ny;
        // Only with at least as many cells as pixels must the last cell reach the last pixel: 7
        // pixels over 3 cells end at 2 * 7 / 3 = 4, not 6.
        if (c.nx >= c.W && c.ny >= c.H) {
            const RecordedVertex& last = v[static_cast<std::size_t>(20 * (c.nx * c.ny - 1))];
            EXPECT_EQ(std::lround(last.p.z), c.W) << "the last column reads the last pixel";
            EXPECT_EQ(std::lround(last.c[0] * 255.0f), c.H) << "the last row reads the last row";
        }
    }
    // A side of zero is no image.
    const std::uint8_t DATA[] = {0, 0, 0, 255};
    TsgSmartPointer<TsgEffectTexDisplacement> sp = new TsgEffectTexDisplacement;
    RecordingSink grey;
    ASSERT_TRUE(sp->Emit({DATA, 0, 1}, grey));
    EXPECT_FLOAT_EQ(quads(grey)[0].p.z, 128.0f / 255.0f * 10.0f);
}

TEST(TsgEffectTexDisplacement, CellCountsAreBounded)
{
    // 65536 x 65536 is 2^32, which wraps to 0 in 32 bits, and two negative counts have a positive
    // product, so the product alone does not tell a bad pair.
    const std::int32_t CASES[][2] = {{0, 5}, {5, -1}, {0x7FFFFFFF, 0x7FFFFFFF}, {65536, 65536}, {-65536, -65536}};
    for (const auto& c : CASES) {
        TsgSmartPointer<TsgEffectTexDisplacement> sp = new TsgEffectTexDisplacement;
        sp->m_iCellsX = c[0];
        sp->m_iCellsY = c[1];
        RecordingSink sink;
        EXPECT_FALSE(sp->Emit({}, sink)) << c[0];
        // A refused effect must leave the sink untouched, not half filled.
        EXPECT_TRUE(sink.m_aPrimitives.empty());
    }
}

TEST(TsgEffectTexDisplacement, RecordReadsFieldByField)
{
    StreamBytes record;
    record.TopLevel().Object("TsgEffectTexDisplacement", 0x10, "d").U32(0).U32(0);
    // Values follow the record's field order and nearly all differ, so two swapped fields would
    // show up in the checks below.
    record.F32(10).F32(20).I32(3).I32(4).F32(-1).F32(2).F32(0.1f).F32(0.2f).F32(0.3f).U8(1);
    record.F32(0.4f).F32(0.5f).F32(0.6f).I32(2);
    TsgStream loader;
    ASSERT_TRUE(loader.LoadFromBuffer(0, record.size(), record.data()));
    auto* p = TsgObject::CastTo<TsgEffectTexDisplacement>(loader.GetObjectAt(0));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->m_fHeight, 20.0f);
    EXPECT_EQ(p->m_iCellsY, 4);
    EXPECT_EQ(p->m_fHeightOffset, -1.0f);
    EXPECT_EQ(p->m_kColorScale.b, 0.3f);
    EXPECT_TRUE(p->m_bKeyEnabled);
    EXPECT_EQ(p->m_kKeyColor.g, 0.5f);
    EXPECT_EQ(p->m_iSideMode, 2);
    // 24 and 1 are the lengths of the class name and of "d", 8 the two zero words, and 53 the
    // fields: twelve floats and ints... counted as 13 four-byte values plus the one-byte flag.
    EXPECT_EQ(p->GetStreamedSize(), 24 + 1 + 21 + 8 + 53u);
    EXPECT_EQ(p->GetEffectType(), 5);
    EXPECT_EQ(p->FindField<TsgColorRGB>(10248), &p->m_kKeyColor);
    EXPECT_EQ(p->FindField<bool>(10247), &p->m_bKeyEnabled);
    EXPECT_NE(roundTrip(p), nullptr);
    TsgStream shortLoader;
    // One byte less cuts into the side mode, the last field, and the load has to fail.
    EXPECT_FALSE(shortLoader.LoadFromBuffer(0, record.size() - 1, record.data()));
}

TEST(TsgEffectTexDisplacement, AMeshWithoutTextureHasNoImage)
{
    auto spMesh = makeMesh({{0, 0, 0}});
    TsgSmartPointer<TsgEffectTexDisplacement> sp = new TsgEffectTexDisplacement;
    ASSERT_TRUE(spMesh->AttachEffect(sp.Get()));
    // Null data is the case without an image, for which Emit falls back to grey boxes.
    EXPECT_EQ(sp->FindImage().m_pData, nullptr);
}

}  // namespace
