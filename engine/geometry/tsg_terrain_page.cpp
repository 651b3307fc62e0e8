/*
 * Turns a square grid of 16-bit heights into a triangle mesh whose detail varies by block and by
 * sample. Initialize derives all working state from the size, heights and placement, so the
 * constructor and Load fill those fields first and call it last. SetupBlock lays out the quadtree
 * and the dependents between samples, and ComputeErrors fills in errors and boxes. Draw rebuilds
 * when the dirty flag is set: BuildTriangles walks the block queue, TessellateBlock halves each
 * visible block, Bisect splits the halves at enabled samples, and EmitVertex numbers samples on
 * first use. Linking joins border samples of neighbouring pages.
 */
#include "engine/geometry/tsg_terrain_page.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "engine/core/tsg_stream.h"
#include "engine/core/tsg_string_tree.h"
#include "engine/geometry/tsg_owned_container.h"

namespace {

// This is 1/65535, so a raw height of 65535 lands on the maximum elevation and 0 on the minimum.
constexpr float HEIGHT_STEP = 1.5259022e-5f;

// Two triangles per grid cell at full detail: n = 3 has 2 x 2 cells and gives 8.
std::int32_t fullTriangles(std::int32_t n) { return n > 1 ? 2 * (n - 1) * (n - 1) : 0; }

}  // namespace

bool TsgTerrainPage::IsValidSize(std::int32_t iSize)
{
    if (iSize == 0) {
        return true;
    }
    if (iSize < 3 || iSize > MAX_SIZE) {
        return false;
    }
    // A power of two shares no bits with its predecessor: 129 gives 128 & 127 = 0 and passes,
    // while 7 gives 6 & 5 = 4 and fails.
    const std::int32_t m = iSize - 1;
    return (m & (m - 1)) == 0;
}

TsgTerrainPage::TsgTerrainPage(std::int32_t iSize, std::vector<std::uint16_t> aHeights, float fOriginX,
                               float fOriginY, float fMinElevation, float fMaxElevation, float fSpacing)
{
    // IsValidSize accepts 0, so the positive test is separate. It also keeps a negative size from
    // reaching the unsigned multiplication.
    const bool bValid = iSize > 0 && IsValidSize(iSize) &&
                        aHeights.size() == static_cast<std::size_t>(iSize) * static_cast<std::size_t>(iSize);
    const std::int32_t n = bValid ? iSize : 0;
    const std::int32_t iSamples = n * n;
    // The arrays are sized once for full detail, the most a rebuild can need. Later rebuilds only
    // overwrite their front part and change the quantities.
    SetData(iSamples, new TsgSmartVector3fDataContainer(iSamples), new TsgSmartVector3fDataContainer,
            new TsgSmartColorRGBDataContainer, new TsgSmartVector2fDataContainer(iSamples), fullTriangles(n),
            new TsgSmartIntDataContainer(3 * fullTriangles(n)), new TsgSmartVector2fDataContainer,
            new TsgSmartVector2fDataContainer, new TsgSmartVector2fDataContainer, new TsgSmartVector2fDataContainer,
            new TsgSmartIntDataContainer);
    m_uSize = static_cast<std::uint16_t>(n);
    if (bValid) {
        m_auHeights = std::move(aHeights);
    }
    m_fOriginX = fOriginX;
    m_fOriginY = fOriginY;
    m_fMinElevation = fMinElevation;
    m_fMaxElevation = fMaxElevation;
    m_fSpacing = fSpacing;
    Initialize();
}

TsgTerrainPage::~TsgTerrainPage() = default;

const TsgTypeRecord* TsgTerrainPage::getTypeRecord() const { return &TsgTypeOf<TsgTerrainPage>; }

void TsgTerrainPage::Initialize()
{
    const std::int32_t n = m_uSize;
    m_uSizeMinusOne = static_cast<std::uint16_t>(n > 0 ? n - 1 : 0);
    m_fInverseSpacing = m_fSpacing != 0.0f ? 1.0f / m_fSpacing : 0.0f;
    m_fTextureStep = n > 1 ? 1.0f / static_cast<float>(n - 1) : 0.0f;
    m_fHeightScale = (m_fMaxElevation - m_fMinElevation) * HEIGHT_STEP;
    m_fPixelTolerance = 1.0f;
    m_fWorldTolerance = -1.0f;
    m_uDirty = 1;

    // Sized by the grid, whatever the vertex quantity says.
    const std::size_t uSamples = static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
    // The largest grid has 129 x 129 = 16641 samples, so no vertex number can collide with
    // NO_VERTEX.
    m_auVertexMap.assign(uSamples, NO_VERTEX);
    m_iEmittedIndices = 0;
    // SetupBlock stores addresses into this array, so it has to reach its final size first. Fresh
    // records also drop dependents set by LinkBelow and LinkRight, so linking comes after
    // Initialize.
    m_aVertices.assign(uSamples, LodVertex{});

    // Counts the blocks of all quadtree levels, since n(n - 2) = (n - 1)^2 - 1. For n = 9 that is
    // 63 / 3 = 21 = 1 + 4 + 16.
    m_uBlockQuantity = static_cast<std::uint16_t>(n > 0 ? n * (n - 2) / 3 : 0);
    m_aBlocks.assign(m_uBlockQuantity, LodBlock{});
    // Leaves the number of stride-1 blocks: 21 - 5 = 16 for n = 9. Queued blocks that do not
    // overlap can never outnumber them.
    m_uQueueCapacity = static_cast<std::uint16_t>(m_uBlockQuantity - m_uBlockQuantity / 4);
    m_auQueue.assign(m_uQueueCapacity, 0);
    m_uFront = 0;
    m_uUnprocessed = 0;
    // An empty page stops here, because there is no root block to read and the modulo below would
    // divide by zero.
    if (m_uBlockQuantity == 0) {
        m_uRear = 0;
        m_uQueuedCount = 0;
        return;
    }
    SetupBlock(0, 0, 0, (n - 1) / 2, true);
    ComputeErrors(0);
    const LodBlock& root = m_aBlocks[0];
    const TsgVector3f vMin(root.m_afBoxMin[0], root.m_afBoxMin[1], root.m_afBoxMin[2]);
    const TsgVector3f vMax(root.m_afBoxMax[0], root.m_afBoxMax[1], root.m_afBoxMax[2]);
    // The bound is the sphere around the root's box, with half the box diagonal as radius. It
    // needs ComputeErrors(0) to have merged the heights of the whole tree.
    m_kModelBound.m_vCenter = (vMin + vMax) * 0.5f;
    m_kModelBound.m_fRadius = ((vMax - vMin) * 0.5f).Length();

    m_auQueue[0] = 0;
    // With one slot (N = 3) the rear wraps straight back to 0.
    m_uRear = static_cast<std::uint16_t>(1 % m_uQueueCapacity);
    m_uQueuedCount = 1;
}

// Fills block b, whose top left sample is (x, y) and whose 3 x 3 key samples lie s apart, then
// recurses into its four quarters at 4b + 1 to 4b + 4. The diagonal direction alternates between
// side-by-side quarters so that their hypotenuses meet at the parent's edge midpoints. The largest
// stride is 64 and the largest column or row is 126, so the 8-bit fields suffice.
void TsgTerrainPage::SetupBlock(std::int32_t b, std::int32_t x, std::int32_t y, std::int32_t s, bool bDiagonal)
{
    LodBlock& block = m_aBlocks[static_cast<std::size_t>(b)];
    block.m_uColumn = static_cast<std::uint8_t>(x);
    block.m_uRow = static_cast<std::uint8_t>(y);
    block.m_uStride = static_cast<std::uint8_t>(s);
    block.m_uState = bDiagonal ? DIAGONAL : 0;
    block.m_fLow = 0.0f;
    block.m_fHigh = FLT_MAX;
    LodVertex* pCentre = &m_aVertices[KeySample(block, 4)];
    // An edge midpoint depends on the centres of the blocks on both sides. Top and right midpoints
    // use slot 0, left and bottom ones slot 1, so two blocks sharing an edge fill different slots.
    // On the page border one slot stays null, and the linking methods use exactly that one.
    m_aVertices[KeySample(block, 1)].m_pDependent[0] = pCentre;
    m_aVertices[KeySample(block, 5)].m_pDependent[0] = pCentre;
    m_aVertices[KeySample(block, 3)].m_pDependent[1] = pCentre;
    m_aVertices[KeySample(block, 7)].m_pDependent[1] = pCentre;
    // The centre depends on the two ends of the block's diagonal. Below the root these are edge
    // midpoints of the parent, which must be present before the centre can split anything.
    if (bDiagonal) {
        pCentre->m_pDependent[0] = &m_aVertices[KeySample(block, 6)];
        pCentre->m_pDependent[1] = &m_aVertices[KeySample(block, 2)];
    } else {
        pCentre->m_pDependent[0] = &m_aVertices[KeySample(block, 0)];
        pCentre->m_pDependent[1] = &m_aVertices[KeySample(block, 8)];
    }
    if (s > 1) {
        const std::int32_t h = s / 2;
        SetupBlock(4 * b + 1, x, y, h, true);
        SetupBlock(4 * b + 2, x + s, y, h, false);
        SetupBlock(4 * b + 3, x, y + s, h, false);
        SetupBlock(4 * b + 4, x + s, y + s, h, true);
    }
}

// Works bottom up: a block's own errors come from its nine key samples, while its maximum error
// and height range also take in its children. Each error is the squared gap between a midpoint's
// height and the average of the two ends it would split: ends 10 and 14 with a midpoint of 15 give
// (12 - 15)^2 = 9.
void TsgTerrainPage::ComputeErrors(std::int32_t b)
{
    LodBlock& block = m_aBlocks[static_cast<std::size_t>(b)];
    float z[9];
    for (int k = 0; k < 9; ++k) {
        z[k] = HeightAt(KeySample(block, k));
    }
    auto squared = [](float f) { return f * f; };
    block.m_afError[0] = squared((z[0] + z[2]) * 0.5f - z[1]);
    block.m_afError[1] = squared((z[2] + z[8]) * 0.5f - z[5]);
    block.m_afError[2] = squared((z[6] + z[8]) * 0.5f - z[7]);
    block.m_afError[3] = squared((z[0] + z[6]) * 0.5f - z[3]);
    // The centre is measured against the diagonal that TessellateBlock draws, so both must read
    // the DIAGONAL bit the same way.
    block.m_afError[4] = (block.m_uState & DIAGONAL) != 0 ? squared((z[2] + z[6]) * 0.5f - z[4])
                                                          : squared((z[0] + z[8]) * 0.5f - z[4]);
    block.m_fMaxError = *std::max_element(block.m_afError, block.m_afError + 5);
    const float s2 = 2.0f * static_cast<float>(block.m_uStride) * m_fSpacing;
    block.m_afBoxMin[0] = m_fOriginX + static_cast<float>(block.m_uColumn) * m_fSpacing;
    block.m_afBoxMin[1] = m_fOriginY + static_cast<float>(block.m_uRow) * m_fSpacing;
    block.m_afBoxMax[0] = block.m_afBoxMin[0] + s2;
    block.m_afBoxMax[1] = block.m_afBoxMin[1] + s2;
    if (block.m_uStride == 1) {
        block.m_afBoxMin[2] = *std::min_element(z, z + 9);
        block.m_afBoxMax[2] = *std::max_element(z, z + 9);
        return;
    }
    for (std::int32_t c = 1; c <= 4; ++c) {
        ComputeErrors(4 * b + c);
        const LodBlock& child = m_aBlocks[static_cast<std::size_t>(4 * b + c)];
        // The first child seeds the range. Merging with the initial zeros instead would stretch
        // the box of terrain lying at 100 to 200 down to 0.
        if (c == 1) {
            block.m_afBoxMin[2] = child.m_afBoxMin[2];
            block.m_afBoxMax[2] = child.m_afBoxMax[2];
        } else {
            block.m_afBoxMin[2] = std::min(block.m_afBoxMin[2], child.m_afBoxMin[2]);
            block.m_afBoxMax[2] = std::max(block.m_afBoxMax[2], child.m_afBoxMax[2]);
        }
        block.m_fMaxError = std::max(block.m_fMaxError, child.m_fMaxError);
    }
}

// --- Queue: positions kept modulo the capacity, walks counted by the
// number of queued blocks.

std::uint16_t TsgTerrainPage::QueuePeek(std::int32_t iPlaces) const
{
    if (m_uQueueCapacity == 0) {
        return 0;
    }
    return m_auQueue[(static_cast<std::size_t>(m_uFront) + static_cast<std::size_t>(iPlaces)) % m_uQueueCapacity];
}

std::uint16_t TsgTerrainPage::QueuePop()
{
    // The 0 returned for an empty queue is also the root's index, so callers have to look at the
    // count to tell them apart.
    if (m_uQueuedCount == 0) {
        return 0;
    }
    const std::uint16_t uBlock = m_auQueue[m_uFront];
    m_uFront = static_cast<std::uint16_t>((m_uFront + 1) % m_uQueueCapacity);
    --m_uQueuedCount;
    return uBlock;
}

void TsgTerrainPage::QueuePush(std::uint16_t uBlock)
{
    if (m_uQueuedCount >= m_uQueueCapacity) {
        return;  // cannot happen: the capacity is the number of leaves
    }
    m_auQueue[m_uRear] = uBlock;
    m_uRear = static_cast<std::uint16_t>((m_uRear + 1) % m_uQueueCapacity);
    ++m_uQueuedCount;
}

// --- Triangles.

void TsgTerrainPage::BuildTriangles()
{
    // Vertex numbers hold for one rebuild only. A leftover entry would make EmitVertex return a
    // number whose position was never written this time.
    std::fill(m_auVertexMap.begin(), m_auVertexMap.end(), NO_VERTEX);
    m_iVertexQuantity = 0;
    m_iTriangleQuantity = 0;
    m_iEmittedIndices = 0;
    // The queue is peeked, not popped, so the same set of blocks remains for the next pass.
    for (std::int32_t i = 0; i < m_uQueuedCount; ++i) {
        const LodBlock& block = m_aBlocks[QueuePeek(i)];
        if ((block.m_uState & VISIBLE) != 0) {
            TessellateBlock(block);
        }
    }
}

void TsgTerrainPage::TessellateBlock(const LodBlock& block)
{
    // The arrays a rebuild writes are not rewritten under another geometry.
    TsgOwnBeforeRewrite(m_spVertices);
    TsgOwnBeforeRewrite(m_aspTextures[0]);
    TsgOwnBeforeRewrite(m_spIndices);
    const std::int32_t n = m_uSize;
    const std::int32_t s = block.m_uStride;
    const std::int32_t iTL = block.m_uColumn + n * block.m_uRow;
    const std::int32_t iTR = iTL + 2 * s;
    const std::int32_t iBL = iTL + 2 * s * n;
    const std::int32_t iBR = iBL + 2 * s;
    // Each half is passed as right-angle corner, left, right, with the diagonal as its hypotenuse.
    // Swapping left and right would flip the winding and break the leg test in Bisect.
    if ((block.m_uState & DIAGONAL) != 0) {
        Bisect(iTL, iBL, iTR);
        Bisect(iBR, iTR, iBL);
    } else {
        Bisect(iTR, iTL, iBR);
        Bisect(iBL, iBR, iTL);
    }
}

// Splits the triangle with right angle at t and hypotenuse from l to r until the midpoint is
// disabled or the grid allows no finer split. One half is handled by recursion and the other by
// going round the loop.
void TsgTerrainPage::Bisect(std::int32_t t, std::int32_t l, std::int32_t r)
{
    while (true) {
        // Picks the leg that runs along a row, where the index distance equals the column
        // distance; if the legs run diagonally, the value is well above 1. At 1 the hypotenuse
        // midpoint falls between samples: with n = 5, t = 5, l = 6 and r = 0, the average 3 is an
        // unrelated sample in the top row. So the leg is tested before the enabled flag is read.
        std::int32_t iLeg;
        if (r > t) {
            iLeg = l > t ? r - t : t - l;
        } else {
            iLeg = l > t ? l - t : t - r;
        }
        const std::int32_t c = (l + r) / 2;
        if (iLeg > 1 && m_aVertices[static_cast<std::size_t>(c)].m_uEnabled != 0) {
            Bisect(c, t, l);
            // The old right corner becomes the left one of the second half, so it is saved before
            // r is overwritten. Both halves keep the winding of the whole.
            const std::int32_t iNextLeft = r;
            r = t;
            l = iNextLeft;
            t = c;
            continue;
        }
        const std::uint16_t uT = EmitVertex(t);
        const std::uint16_t uR = EmitVertex(r);
        const std::uint16_t uL = EmitVertex(l);
        std::vector<std::int32_t>& aiIndices = m_spIndices->GetArray();
        // A full index array drops the triangle and leaves both counters alone, so the index count
        // stays three times the triangle count.
        if (static_cast<std::size_t>(m_iEmittedIndices) + 3 > aiIndices.size()) {
            return;
        }
        aiIndices[static_cast<std::size_t>(m_iEmittedIndices)] = uT;
        aiIndices[static_cast<std::size_t>(m_iEmittedIndices) + 1] = uR;
        aiIndices[static_cast<std::size_t>(m_iEmittedIndices) + 2] = uL;
        m_iEmittedIndices += 3;
        ++m_iTriangleQuantity;
        return;
    }
}

// Returns the vertex number of a sample, writing its position and texture coordinate on first use.
// Triangles and blocks that touch the same sample therefore share one vertex.
std::uint16_t TsgTerrainPage::EmitVertex(std::int32_t iSample)
{
    const std::size_t i = static_cast<std::size_t>(iSample);
    if (m_auVertexMap[i] != NO_VERTEX) {
        return m_auVertexMap[i];
    }
    const std::size_t uNumber = static_cast<std::size_t>(m_iVertexQuantity);
    std::vector<TsgVector3f>& avPositions = m_spVertices->GetArray();
    std::vector<TsgVector2f>& avTexture = m_aspTextures[0]->GetArray();
    const std::int32_t c = iSample % m_uSize;
    const std::int32_t r = iSample / m_uSize;
    if (uNumber < avPositions.size()) {
        avPositions[uNumber] = {m_fOriginX + static_cast<float>(c) * m_fSpacing,
                                m_fOriginY + static_cast<float>(r) * m_fSpacing, HeightAt(i)};
    }
    if (uNumber < avTexture.size()) {
        // Texture coordinates run from 0 to 1 across the page: column 3 of a 5-wide grid gets 3 x
        // 0.25 = 0.75.
        avTexture[uNumber] = {static_cast<float>(c) * m_fTextureStep, static_cast<float>(r) * m_fTextureStep};
    }
    m_auVertexMap[i] = static_cast<std::uint16_t>(uNumber);
    ++m_iVertexQuantity;
    return static_cast<std::uint16_t>(uNumber);
}

void TsgTerrainPage::Draw(TsgRenderer* pRenderer)
{
    // This must come before the triangle test, since the quantity given to SetData is the
    // full-detail one and only a rebuild replaces it with the real count.
    if (m_uDirty != 0) {
        m_uDirty = 0;
        BuildTriangles();
    }
    if (m_iTriangleQuantity <= 0) {
        return;
    }
    TsgTriMesh::Draw(pRenderer);
}

void TsgTerrainPage::SetBufferUsage()
{
    // The base runs first, so dynamic is the last type set on these three arrays.
    TsgTriMesh::SetBufferUsage();
    for (TsgSmartDataContainer* p : {static_cast<TsgSmartDataContainer*>(m_spVertices.Get()),
                                     static_cast<TsgSmartDataContainer*>(m_aspTextures[0].Get()),
                                     static_cast<TsgSmartDataContainer*>(m_spIndices.Get())}) {
        if (IsFilled(p)) {
            p->SetBufferType(TsgSmartDataContainer::BUFFER_DYNAMIC);
        }
    }
}

// Interpolates on the full-detail triangles, whatever samples are currently enabled. The last row
// and column count as outside, because the cell lookup reads one sample further in each direction.
float TsgTerrainPage::SampleHeight(float fX, float fY) const
{
    const float u = (fX - m_fOriginX) * m_fInverseSpacing;
    const float v = (fY - m_fOriginY) * m_fInverseSpacing;
    const float fLast = static_cast<float>(m_uSizeMinusOne);
    // Written so that NaN fails too.
    if (m_uSize == 0 || !(u >= 0.0f && u < fLast && v >= 0.0f && v < fLast)) {
        return FLT_MAX;
    }
    const std::int32_t i = static_cast<std::int32_t>(std::floor(u));
    const std::int32_t j = static_cast<std::int32_t>(std::floor(v));
    const float a = u - static_cast<float>(i);
    const float b = v - static_cast<float>(j);
    auto H = [&](std::int32_t c, std::int32_t r) { return HeightAt(Index(c, r)); };
    // Cell diagonals alternate like a checkerboard, radiating from the centre of each stride-1
    // block. Odd cells are cut from (i + 1, j) to (i, j + 1), even ones from (i, j) to (i + 1, j +
    // 1). In each case the three weights add up to 1: an odd cell with a = 0.25 and b = 0.5 uses
    // 0.25, 0.25 and 0.5.
    if (((i + j) & 1) != 0) {
        if (a + b <= 1.0f) {
            return H(i, j) * (1.0f - a - b) + H(i + 1, j) * a + H(i, j + 1) * b;
        }
        return H(i + 1, j + 1) * (a + b - 1.0f) + H(i, j + 1) * (1.0f - a) + H(i + 1, j) * (1.0f - b);
    }
    const float d = a - b;
    if (d > 0.0f) {
        return H(i + 1, j) * d + H(i, j) * (1.0f - a) + H(i + 1, j + 1) * b;
    }
    return H(i, j) * (1.0f - b) + H(i, j + 1) * (b - a) + H(i + 1, j + 1) * a;
}

// --- Linking neighbouring pages.

void TsgTerrainPage::LinkBelow(TsgTerrainPage& other)
{
    if (other.m_uSize != m_uSize || m_uSize == 0) {
        return;
    }
    const std::int32_t n = m_uSize;
    // Corners are left out: they are never midpoints, so they carry no dependents.
    for (std::int32_t c = 1; c <= n - 2; ++c) {
        LodVertex& mine = m_aVertices[Index(c, n - 1)];
        LodVertex& theirs = other.m_aVertices[other.Index(c, 0)];
        mine.m_pDependent[0] = &theirs;
        theirs.m_pDependent[1] = &mine;
    }
}

void TsgTerrainPage::LinkRight(TsgTerrainPage& other)
{
    if (other.m_uSize != m_uSize || m_uSize == 0) {
        return;
    }
    const std::int32_t n = m_uSize;
    for (std::int32_t r = 1; r <= n - 2; ++r) {
        LodVertex& mine = m_aVertices[Index(n - 1, r)];
        LodVertex& theirs = other.m_aVertices[other.Index(0, r)];
        // Slot 1 is free on the right border and slot 0 on the left one, the reverse of LinkBelow.
        mine.m_pDependent[1] = &theirs;
        theirs.m_pDependent[0] = &mine;
    }
}

// Clears the slots whatever they point to, so other has to be the page that was linked below this
// one.
void TsgTerrainPage::UnlinkBelow(TsgTerrainPage& other)
{
    if (other.m_uSize != m_uSize || m_uSize == 0) {
        return;
    }
    const std::int32_t n = m_uSize;
    for (std::int32_t c = 1; c <= n - 2; ++c) {
        m_aVertices[Index(c, n - 1)].m_pDependent[0] = nullptr;
        other.m_aVertices[other.Index(c, 0)].m_pDependent[1] = nullptr;
    }
}

void TsgTerrainPage::UnlinkRight(TsgTerrainPage& other)
{
    if (other.m_uSize != m_uSize || m_uSize == 0) {
        return;
    }
    const std::int32_t n = m_uSize;
    for (std::int32_t r = 1; r <= n - 2; ++r) {
        m_aVertices[Index(n - 1, r)].m_pDependent[1] = nullptr;
        other.m_aVertices[other.Index(0, r)].m_pDependent[0] = nullptr;
    }
}

// --- Stream.

void TsgTerrainPage::Load(TsgStream& stream, TsgStreamLink* pLink)
{
    TsgTriMesh::Load(stream, pLink);
    const std::uint16_t uSize = stream.ReadU16();
    if (!IsValidSize(uSize)) {
        stream.SetError();
        return;
    }
    const std::size_t uSamples = static_cast<std::size_t>(uSize) * uSize;
    // Checks that two bytes per sample are really left before allocating. A negative count is
    // treated as 0, because the cast would turn it into a huge one.
    if (2 * uSamples > static_cast<std::size_t>(std::max(stream.GetBytesLeft(), 0))) {
        stream.SetError();
        return;
    }
    m_uSize = uSize;
    m_auHeights.assign(uSamples, 0);
    for (std::uint16_t& uHeight : m_auHeights) {
        uHeight = stream.ReadU16();
    }
    m_fOriginX = stream.ReadF32();
    m_fOriginY = stream.ReadF32();
    m_fMinElevation = stream.ReadF32();
    m_fMaxElevation = stream.ReadF32();
    m_fSpacing = stream.ReadF32();
    // Derived values are not in the stream and are rebuilt here, but only once every source field
    // has been read without error.
    if (!stream.HasError()) {
        Initialize();
    }
}

void TsgTerrainPage::ResolveLinks(TsgStream& stream, TsgStreamLink* pLink)
{
    // The base has to resolve first, since the containers measured below are reached through its
    // links.
    TsgTriMesh::ResolveLinks(stream, pLink);
    const std::size_t uSamples = static_cast<std::size_t>(m_uSize) * m_uSize;
    const std::size_t uIndices = 3 * static_cast<std::size_t>(fullTriangles(m_uSize));
    const bool bFits = (m_spVertices ? m_spVertices->GetArray().size() : 0) >= uSamples &&
                       (m_aspTextures[0] ? m_aspTextures[0]->GetArray().size() : 0) >= uSamples &&
                       (m_spIndices ? m_spIndices->GetArray().size() : 0) >= uIndices;
    if (!bFits) {
        stream.SetError();
    }
}

void TsgTerrainPage::Save(TsgStream& stream) const
{
    // The mesh part always carries the full-size quantities.
    auto* pThis = const_cast<TsgTerrainPage*>(this);
    // The current quantities describe the last rebuild, so they are set aside and put back
    // afterwards. Without that, the next Draw would use full-detail counts, as saving does not
    // mark the page dirty.
    const std::int32_t iVertices = m_iVertexQuantity;
    const std::int32_t iTriangles = m_iTriangleQuantity;
    pThis->m_iVertexQuantity = static_cast<std::int32_t>(m_uSize) * m_uSize;
    pThis->m_iTriangleQuantity = fullTriangles(m_uSize);
    TsgTriMesh::Save(stream);
    pThis->m_iVertexQuantity = iVertices;
    pThis->m_iTriangleQuantity = iTriangles;

    stream.WriteU16(m_uSize);
    for (std::uint16_t uHeight : m_auHeights) {
        stream.WriteU16(uHeight);
    }
    stream.WriteF32(m_fOriginX);
    stream.WriteF32(m_fOriginY);
    stream.WriteF32(m_fMinElevation);
    stream.WriteF32(m_fMaxElevation);
    stream.WriteF32(m_fSpacing);
}

std::size_t TsgTerrainPage::GetStreamedSize() const
{
    // The 22 bytes are the 16-bit size and five 32-bit floats, followed by two bytes per height.
    // This has to change together with Save and Load.
    return TsgTriMesh::GetStreamedSize() + 22 + 2 * static_cast<std::size_t>(m_uSize) * m_uSize;
}

std::size_t TsgTerrainPage::GetHeapSize() const
{
    return TsgTriMesh::GetHeapSize() + (sizeof(TsgTerrainPage) - sizeof(TsgTriMesh)) +
           16 * static_cast<std::size_t>(m_uSize) * m_uSize + m_aBlocks.size() * sizeof(LodBlock) +
           2 * m_auQueue.size();
}

TsgStringTreePtr TsgTerrainPage::BuildStringTree(bool bFull)
{
    // The short form only records ExpandStringTree as a callback, which calls back here when the
    // node is opened. The full form holds the type and name, with the base class as an unexpanded
    // child.
    if (!bFull) {
        return std::make_unique<TsgStringTree>(&TsgTerrainPage::ExpandStringTree, this, &TsgTypeOf<TsgTerrainPage>);
    }
    auto pTree = std::make_unique<TsgStringTree>(1, 0, 1, 0);
    pTree->SetString(0, TsgFormatTypeName(TsgTypeOf<TsgTerrainPage>.GetName(), GetName()));
    pTree->SetChild(0, TsgTriMesh::BuildStringTree(false));
    return pTree;
}

TsgStringTreePtr TsgTerrainPage::ExpandStringTree(TsgObject* pObject, bool bFull)
{
    auto* pPage = TsgObject::CastTo<TsgTerrainPage>(pObject);
    // The qualified call bypasses virtual dispatch, so the node expands this class's level even if
    // the object is of a derived type.
    return pPage == nullptr ? nullptr : pPage->TsgTerrainPage::BuildStringTree(bFull);
}
