// The camera pass of the terrain page: which blocks stay queued (split or
// merged), which lie in the view, and which samples are enabled.
#include <cfloat>

#include "engine/bounds/tsg_frustum.h"
#include "engine/cameras_lights/tsg_camera.h"
#include "engine/geometry/tsg_terrain_page.h"
#include "engine/math/tsg_matrix3f.h"
#include "engine/render/tsg_renderer.h"

// Marks the sample and whatever depends on it, directly or through others. The first dependent is
// followed by recursion and the second by the loop, which saves stack. The flag is set before any
// dependent is followed and marked ones are skipped, so chains that meet or lead back still end.
void TsgTerrainPage::LodVertex::Enable(LodVertex* pVertex)
{
    while (pVertex != nullptr) {
        pVertex->m_uEnabled = 1;
        LodVertex* p0 = pVertex->m_pDependent[0];
        if (p0 != nullptr && p0->m_uEnabled == 0) {
            Enable(p0);
        }
        // Looked at after the recursion: if that has already reached the second dependent, the
        // walk ends here.
        LodVertex* p1 = pVertex->m_pDependent[1];
        pVertex = p1 != nullptr && p1->m_uEnabled == 0 ? p1 : nullptr;
    }
}

// The mirror of Enable: it stops at samples that are already off, so enabled ones behind them are
// not reached.
void TsgTerrainPage::LodVertex::Disable(LodVertex* pVertex)
{
    while (pVertex != nullptr) {
        pVertex->m_uEnabled = 0;
        LodVertex* p0 = pVertex->m_pDependent[0];
        if (p0 != nullptr && p0->m_uEnabled != 0) {
            Disable(p0);
        }
        LodVertex* p1 = pVertex->m_pDependent[1];
        pVertex = p1 != nullptr && p1->m_uEnabled != 0 ? p1 : nullptr;
    }
}

void TsgTerrainPage::DeriveWorldTolerance(TsgRenderer* pRenderer, float fPixelTolerance)
{
    const TsgCamera* pCamera = pRenderer != nullptr ? pRenderer->GetCamera() : nullptr;
    if (pCamera == nullptr) {
        // Without a camera only the pixel tolerance is kept. A world tolerance still at -1 stays
        // so, and UpdateLod derives it when it has a camera.
        m_fPixelTolerance = fPixelTolerance;
        return;
    }
    DeriveWorldTolerance(*pCamera, static_cast<float>(pRenderer->GetWidth()), fPixelTolerance);
}

void TsgTerrainPage::DeriveWorldTolerance(const TsgCamera& camera, float fWidth, float fPixelTolerance)
{
    m_fPixelTolerance = fPixelTolerance;
    float fNear, fFar, fLeft, fRight, fTop, fBottom;
    camera.GetFrustum(fNear, fFar, fLeft, fRight, fTop, fBottom);
    const float fDenominator = fWidth * fNear;
    // Without a width or a near distance no screen error can be had: every
    // sample is left to its own test at full detail.
    if (!(fDenominator > 0.0f)) {
        m_fWorldTolerance = 0.0f;
        return;
    }
    // With fRight 0.5, fNear 1, a width of 1000 and 2 pixels, f is 2 * 0.5 * 2 / 1000 = 0.002. Its
    // square, 0.000004, is stored, as the sample tests work with squared distances and take no
    // roots.
    const float f = 2.0f * fRight * fPixelTolerance / fDenominator;
    m_fWorldTolerance = f * f;
}

// Makes every queued block undecided again but leaves it queued, so refinement starts from the
// detail of the last pass instead of from the root. DIAGONAL survives because it belongs to the
// block and not to the view. Blocks without any view flag have nothing to clear.
void TsgTerrainPage::ResetQueue()
{
    m_uUnprocessed = m_uQueuedCount;
    for (std::int32_t i = 0; i < m_uQueuedCount; ++i) {
        LodBlock& block = m_aBlocks[QueuePeek(i)];
        if ((block.m_uState & (PROCESSED | VISIBLE | TESTED)) != 0) {
            block.DisableVertices(*this);
            block.m_uState &= DIAGONAL;
        }
    }
}

void TsgTerrainPage::LodBlock::DisableVertices(TsgTerrainPage& page)
{
    for (int k = 0; k < 9; ++k) {
        LodVertex& vertex = page.m_aVertices[page.KeySample(*this, k)];
        // Cleared directly, with the dependents checked even if the sample was off already: a
        // sample that is off can still have enabled dependents, and Disable would not be led to
        // them by its flag.
        vertex.m_uEnabled = 0;
        for (LodVertex* pDependent : vertex.m_pDependent) {
            if (pDependent != nullptr && pDependent->m_uEnabled != 0) {
                LodVertex::Disable(pDependent);
            }
        }
    }
}

void TsgTerrainPage::UpdateLod(TsgRenderer* pRenderer, const TsgVector3f& vEye, const TsgVector3f& vDirection,
                               bool bAlongView)
{
    const TsgCamera* pCamera = pRenderer != nullptr ? pRenderer->GetCamera() : nullptr;
    if (pCamera == nullptr || m_uBlockQuantity == 0) {
        return;
    }
    // -1 stands for a tolerance not derived yet.
    if (m_fWorldTolerance == -1.0f) {
        DeriveWorldTolerance(pRenderer, m_fPixelTolerance);
    }
    // The blocks come first: the sample pass walks the queue left by this call and reads the
    // VISIBLE flags set in it.
    RefineBlocks(*pCamera, vEye, vDirection, bAlongView);
    RefineVertices(vEye, vDirection, bAlongView);
    m_uDirty = 1;
}

void TsgTerrainPage::BlockInterval(LodBlock& block, const TsgVector3f& vEye, const TsgVector3f& vDirection,
                                   bool bAlongView)
{
    if (bAlongView) {
        block.IntervalAlongView(vDirection, m_fOriginX + static_cast<float>(block.m_uColumn) * m_fSpacing,
                                m_fOriginY + static_cast<float>(block.m_uRow) * m_fSpacing, vEye,
                                m_fWorldTolerance, m_fSpacing);
    } else {
        block.IntervalFromEye(vEye, m_fWorldTolerance);
    }
}

// Takes blocks from the front of the queue and merges each undecided one with its siblings, splits
// it, or puts it back as PROCESSED. Blocks are numbered as a quadtree: block b has children 4b + 1
// .. 4b + 4 and parent (b - 1) / 4, so 5 .. 8 are the children of 1. m_uUnprocessed counts the
// queued blocks still undecided and must follow each push and pop of such a block, since the loop
// ends when it reaches 0.
void TsgTerrainPage::RefineBlocks(const TsgCamera& camera, const TsgVector3f& vEye, const TsgVector3f& vDirection,
                                  bool bAlongView)
{
    if (m_uUnprocessed > m_uQueuedCount) {
        m_uUnprocessed = m_uQueuedCount;
    }
    while (m_uUnprocessed > 0 && m_uQueuedCount > 0) {
        const std::uint16_t b = QueuePop();
        LodBlock& block = m_aBlocks[b];
        if ((block.m_uState & PROCESSED) != 0) {
            // A decided block goes to the back without being counted, which keeps the cyclic order
            // the sibling check below relies on.
            QueuePush(b);
            continue;
        }
        --m_uUnprocessed;

        // Only a first child starts a merge, and only if the third block behind it has the same
        // parent: a split queues siblings together and in order, so the two between are siblings
        // as well. The > 0 test is needed because (0 - 1) / 4 is 0 in integer division, which
        // would make the root pass as a sibling of block 1.
        if (b > 0 && (b - 1) % 4 == 0 && m_uQueuedCount >= 3 && (QueuePeek(2) - 1) / 4 == (b - 1) / 4 &&
            QueuePeek(2) > 0) {
            const std::uint16_t q = static_cast<std::uint16_t>((b - 1) / 4);
            bool bMerge = true;
            // There is no early exit: all four get an interval for this eye, which the sample pass
            // reads if they stay queued.
            for (std::int32_t k = 0; k < 4; ++k) {
                LodBlock& sibling = m_aBlocks[static_cast<std::size_t>(b + k)];
                BlockInterval(sibling, vEye, vDirection, bAlongView);
                bMerge = bMerge && sibling.m_fMaxError <= sibling.m_fLow;
            }
            if (bMerge) {
                block.m_uState &= DIAGONAL;
                for (int k = 0; k < 3; ++k) {
                    LodBlock& sibling = m_aBlocks[QueuePop()];
                    if ((sibling.m_uState & PROCESSED) == 0 && m_uUnprocessed > 0) {
                        --m_uUnprocessed;
                    }
                    sibling.m_uState &= DIAGONAL;
                }
                // If blocks 5 .. 8 were the only undecided ones, the count goes from 4 to 3 with
                // the pop, to 0 with the siblings and to 1 with parent block 1.
                QueuePush(q);
                ++m_uUnprocessed;
                continue;
            }
        }

        if ((block.m_uState & TESTED) == 0) {
            block.TestFrustum(*this, camera);
        }
        // A block out of view stays coarse, and one of stride 1 has no finer level.
        if (block.m_uStride > 1 && (block.m_uState & VISIBLE) != 0) {
            bool bSplit = false;
            for (std::int32_t c = 1; c <= 4 && !bSplit; ++c) {
                LodBlock& child = m_aBlocks[static_cast<std::size_t>(4 * b + c)];
                BlockInterval(child, vEye, vDirection, bAlongView);
                // This is the opposite of the merge condition on the same children, so with an
                // unchanged eye a split is not undone by the next merge check and the loop cannot
                // go back and forth.
                bSplit = child.m_fMaxError > child.m_fLow;
            }
            if (bSplit) {
                for (std::int32_t c = 1; c <= 4; ++c) {
                    QueuePush(static_cast<std::uint16_t>(4 * b + c));
                }
                // The split block was taken off the count when popped and is not queued again; its
                // four children are now undecided.
                m_uUnprocessed = static_cast<std::uint16_t>(m_uUnprocessed + 4);
                continue;
            }
        }
        block.m_uState |= PROCESSED;
        QueuePush(b);
    }
}

void TsgTerrainPage::RefineVertices(const TsgVector3f& vEye, const TsgVector3f& vDirection, bool bAlongView)
{
    for (std::int32_t i = 0; i < m_uQueuedCount; ++i) {
        LodBlock& block = m_aBlocks[QueuePeek(i)];
        if ((block.m_uState & VISIBLE) != 0) {
            block.RefineVertices(*this, vEye, vDirection, m_fWorldTolerance, bAlongView);
        }
    }
}

// Sorts each of the five errors against the block's interval, so that few samples need a test of
// their own. With m_fLow 0.5 and m_fHigh 4, an error of 0.2 is skipped, 6 enables its sample
// outright and 2 goes to the distance test. Nothing is switched off here; that is the work of
// ResetQueue.
void TsgTerrainPage::LodBlock::RefineVertices(TsgTerrainPage& page, const TsgVector3f& vEye,
                                              const TsgVector3f& vDirection, float fTolerance, bool bAlongView)
{
    static constexpr int SAMPLES[5] = {1, 5, 7, 3, 4};
    for (int e = 0; e < 5; ++e) {
        const std::size_t i = page.KeySample(*this, SAMPLES[e]);
        LodVertex& vertex = page.m_aVertices[i];
        const float fError = m_afError[e];
        if (fError < m_fLow) {
            continue;
        }
        if (fError > m_fHigh) {
            if (vertex.m_uEnabled == 0) {
                LodVertex::Enable(&vertex);
            }
            continue;
        }
        if (vertex.m_uEnabled != 0) {
            continue;
        }
        // Samples are numbered row by row: on a page of size 33, sample 70 lies in column 4 of row
        // 2.
        const float x = page.m_fOriginX + static_cast<float>(i % page.m_uSize) * page.m_fSpacing;
        const float y = page.m_fOriginY + static_cast<float>(i / page.m_uSize) * page.m_fSpacing;
        bool bPass;
        if (bAlongView) {
            const float d = (vEye.x - x) * vDirection.x + (vEye.y - y) * vDirection.y;
            bPass = fError > fTolerance * d * d;
        } else {
            const float fH2 = (vEye.x - x) * (vEye.x - x) + (vEye.y - y) * (vEye.y - y);
            const float dz = vEye.z - page.HeightAt(i);
            const float fR2 = fH2 + dz * dz;
            // This is error > tolerance * R^4 / h^2 multiplied out, so an eye straight above the
            // sample (h = 0) causes no division by zero and leaves it off.
            bPass = fTolerance * fR2 * fR2 < fError * fH2;
        }
        if (bPass) {
            LodVertex::Enable(&vertex);
        }
    }
    // The ends of the block's diagonal are enabled whatever the errors say.
    const bool bDiagonal = (m_uState & DIAGONAL) != 0;
    for (int k : {bDiagonal ? 2 : 0, bDiagonal ? 6 : 8}) {
        LodVertex& corner = page.m_aVertices[page.KeySample(*this, k)];
        if (corner.m_uEnabled == 0) {
            LodVertex::Enable(&corner);
        }
    }
}

// Bounds the sample test over the whole box. A sample passes when its error exceeds tolerance / g,
// where g = h2 / (h2 + z2)^2 and h2 and z2 are the squared horizontal and vertical distances to
// the eye. The largest g in the box gives m_fLow, the smallest gives m_fHigh.
void TsgTerrainPage::LodBlock::IntervalFromEye(const TsgVector3f& vEye, float fTolerance)
{
    // An interval from 0 to FLT_MAX settles nothing, so samples are left to the distance test.
    if (fTolerance <= 0.0f) {
        m_fLow = 0.0f;
        m_fHigh = FLT_MAX;
        return;
    }
    // Squared distances from e to the nearest and farthest point of a range: e = 5 with 2 .. 4
    // gives 1 and 9. Inside the range the nearest is 0.
    auto nearFar = [](float e, float fMin, float fMax, float& fNear, float& fFar) {
        const float a = (e - fMin) * (e - fMin);
        const float b = (e - fMax) * (e - fMax);
        fNear = e >= fMin && e <= fMax ? 0.0f : (a < b ? a : b);
        fFar = a > b ? a : b;
    };
    float zn, zf, xn, xf, yn, yf;
    nearFar(vEye.z, m_afBoxMin[2], m_afBoxMax[2], zn, zf);
    nearFar(vEye.x, m_afBoxMin[0], m_afBoxMax[0], xn, xf);
    nearFar(vEye.y, m_afBoxMin[1], m_afBoxMax[1], yn, yf);
    const float hn = xn + yn;
    const float hf = xf + yf;
    auto g = [](float h2, float z2) {
        const float s = h2 + z2;
        return s > 0.0f ? h2 / (s * s) : FLT_MAX;
    };
    // For a fixed height g rises until h2 equals z2 and falls after that, so its minimum is at one
    // end of the range, taken at the greatest height.
    const float g1 = g(hn, zf);
    const float g2 = g(hf, zf);
    const float gMin = g1 < g2 ? g1 : g2;
    float gMax;
    // The maximum is taken at the smallest height: at hn if the range lies past the peak, at hf if
    // it lies before it, else at the peak itself, where g is 1 / (4 * zn). For hn = 1, hf = 9 and
    // zn = 4 that is 0.0625.
    if (hn >= zn) {
        gMax = g(hn, zn);
    } else if (hf <= zn) {
        gMax = g(hf, zn);
    } else {
        gMax = zn > 0.0f ? 0.25f / zn : FLT_MAX;
    }
    m_fLow = fTolerance / gMax;
    // With the eye above or below the block, hn is 0 and so is gMin as long as zf is not: no error
    // then passes outright.
    m_fHigh = gMin > 0.0f ? fTolerance / gMin : FLT_MAX;
}

void TsgTerrainPage::LodBlock::IntervalAlongView(const TsgVector3f& vDirection, float fCornerX, float fCornerY,
                                                 const TsgVector3f& vEye, float fTolerance, float fSpacing)
{
    if (fTolerance <= 0.0f) {
        m_fLow = 0.0f;
        m_fHigh = FLT_MAX;
        return;
    }
    const float s = static_cast<float>(m_uStride) * fSpacing;
    const float dx = fCornerX - vEye.x;
    const float dy = fCornerY - vEye.y;
    float fMin = FLT_MAX;
    float fMax = 0.0f;
    for (float sx : {-1.0f, 1.0f}) {
        for (float sy : {-1.0f, 1.0f}) {
            float f = (dx + sx * s) * vDirection.x + (dy + sy * s) * vDirection.y;
            f = f < 0.0f ? -f : f;
            fMin = f < fMin ? f : fMin;
            fMax = f > fMax ? f : fMax;
        }
    }
    m_fLow = fTolerance * fMin;
    m_fHigh = fTolerance * fMax;
}

// Moves the block's box to world space and then to the camera's left, up and direction axes, with
// the camera at the origin. The answer stays in VISIBLE, while TESTED lets RefineBlocks skip a
// repeated test.
void TsgTerrainPage::LodBlock::TestFrustum(const TsgTerrainPage& page, const TsgCamera& camera)
{
    m_uState |= TESTED;
    TsgVector3f vCentre((m_afBoxMin[0] + m_afBoxMax[0]) * 0.5f, (m_afBoxMin[1] + m_afBoxMax[1]) * 0.5f,
                        (m_afBoxMin[2] + m_afBoxMax[2]) * 0.5f);
    const float afHalf[3] = {(m_afBoxMax[0] - m_afBoxMin[0]) * 0.5f, (m_afBoxMax[1] - m_afBoxMin[1]) * 0.5f,
                             (m_afBoxMax[2] - m_afBoxMin[2]) * 0.5f};
    // The world triple, as the eye of UpdateLodFromCamera: a page under a
    // moved parent is tested where it is drawn.
    const TsgMatrix3f& mRotate = page.GetWorldRotate();
    const float s = page.GetWorldScale();
    vCentre = s * (mRotate * vCentre) + page.GetWorldTranslate();

    const TsgVector3f& vLeft = camera.GetLeft();
    const TsgVector3f& vUp = camera.GetUp();
    const TsgVector3f& vDir = camera.GetDirection();
    auto toCamera = [&](const TsgVector3f& v) { return TsgVector3f(v.Dot(vLeft), v.Dot(vUp), v.Dot(vDir)); };
    TsgOrientedBox box;
    box.m_vCenter = toCamera(vCentre - camera.GetLocation());
    const TsgVector3f aColumns[3] = {mRotate * TsgVector3f(1, 0, 0), mRotate * TsgVector3f(0, 1, 0),
                                     mRotate * TsgVector3f(0, 0, 1)};
    // The scale goes into the extents alone; the axes are only rotated, so they keep unit length.
    for (int k = 0; k < 3; ++k) {
        box.m_avAxis[k] = toCamera(aColumns[k]);
        box.m_afExtent[k] = s * afHalf[k];
    }

    float fNear, fFar, fLeft, fRight, fTop, fBottom;
    camera.GetFrustum(fNear, fFar, fLeft, fRight, fTop, fBottom);
    TsgFrustum frustum;
    // Only fRight and fTop enter, so the view is taken as symmetric about its direction.
    frustum.m_fLeftBound = fRight;
    frustum.m_fUpBound = fTop;
    frustum.m_fNear = fNear;
    frustum.m_fFar = fFar;
    frustum.m_fRatio = fNear != 0.0f ? fFar / fNear : 0.0f;
    frustum.m_fLeftProduct = -2.0f * fFar * fRight;
    frustum.m_fUpProduct = -2.0f * fFar * fTop;
    // A near distance of 0 or less makes the block count as out of view.
    if (fNear > 0.0f && frustum.IntersectsBox(box)) {
        m_uState |= VISIBLE;
    } else {
        m_uState &= static_cast<std::uint8_t>(~VISIBLE);
    }
}

void TsgTerrainPage::UpdateLodFromCamera(const std::vector<TsgTerrainPage*>& apPages, TsgRenderer* pRenderer,
                                         float fWidth, bool bAlongView)
{
    const TsgCamera* pCamera = pRenderer != nullptr ? pRenderer->GetCamera() : nullptr;
    if (pCamera == nullptr) {
        return;
    }
    // All pages are reset before any is refined, so no reset can switch off a sample enabled in
    // this pass.
    for (TsgTerrainPage* pPage : apPages) {
        if (pPage != nullptr) {
            pPage->ResetQueue();
        }
    }
    for (TsgTerrainPage* pPage : apPages) {
        // The eye is divided by the scale below, so a page of scale 0 is left out, though already
        // reset.
        if (pPage == nullptr || pPage->GetWorldScale() == 0.0f) {
            continue;
        }
        const TsgMatrix3f& mRotate = pPage->GetWorldRotate();
        // Takes the camera into the page's own space, where the heights and boxes are: with no
        // rotation, a translation of 10 and a scale of 2, a camera at x = 14 gives an eye at x =
        // 2.
        const TsgVector3f vEye =
            mRotate.TransposeTimes(pCamera->GetLocation() - pPage->GetWorldTranslate()) / pPage->GetWorldScale();
        TsgVector3f vDirection = mRotate.TransposeTimes(pCamera->GetDirection());
        vDirection.Normalize();
        // Without a positive width the page keeps the tolerance it has.
        if (fWidth > 0.0f) {
            pPage->DeriveWorldTolerance(*pCamera, fWidth, pPage->m_fPixelTolerance);
        }
        pPage->UpdateLod(pRenderer, vEye, vDirection, bAlongView);
    }
}

bool TsgTerrainPage::IsVisible(const TsgCamera& camera)
{
    if (m_uBlockQuantity == 0) {
        return false;
    }
    LodBlock& root = m_aBlocks[0];
    root.TestFrustum(*this, camera);
    const bool bVisible = (root.m_uState & VISIBLE) != 0;
    // The flags are dropped again, so a later RefineBlocks tests the root against its own camera
    // instead of reusing this answer.
    root.m_uState &= DIAGONAL;
    return bVisible;
}
