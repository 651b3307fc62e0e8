/*
 * Generates a set of random TCB curves from a parameter block and keeps sampled points along each.
 * Update compares the parameters with those last used and does the least work: a new curve set
 * with fresh samples, new samples only, or nothing. Generate must run before Sample, because it
 * sizes the sample buffers and sets the count that Sample reads. TsgEmitFadingStrip stands apart
 * from the set and sends one row of samples to a sink as a fading line.
 */
#include "engine/effects/tsg_tcb_curve_set.h"

#include <cfloat>

#include "engine/math/tsg_random.h"
#include "engine/curves/tsg_tcb_curve.h"
#include "engine/render/tsg_effect_geometry.h"
#include "engine/effects/tsg_effect_support.h"
#include "engine/geometry/tsg_tri_mesh.h"

namespace {

// Uniform on [-w / 2, w / 2].
float randomCoordinate(float w)
{
    // For w = 100 a draw of 0 gives -50 and a draw of 32767 gives about 50.
    return static_cast<float>(static_cast<double>(TsgRand()) * static_cast<double>(1.0f / 32767.0f) * w -
                              static_cast<double>(w) * 0.5);
}

TsgVector3f randomPoint(float wx, float wy, float wz)
{
    TsgVector3f p;
    // The order z, y, x fixes which random number goes to which axis; changing it would give
    // different curves for the same seed.
    p.z = randomCoordinate(wz);
    p.y = randomCoordinate(wy);
    p.x = randomCoordinate(wx);
    return p;
}

bool sameGenerating(const TsgTcbCurveParams& a, const TsgTcbCurveParams& b)
{
    // Start, end and line width are left out on purpose of the comparison: none of them moves a
    // key, so animating them keeps the curves.
    return a.m_iMode == b.m_iMode && a.m_iCurveCount == b.m_iCurveCount && a.m_iSegmentCount == b.m_iSegmentCount &&
           a.m_fRangeX == b.m_fRangeX && a.m_fRangeY == b.m_fRangeY && a.m_fRangeZ == b.m_fRangeZ &&
           a.m_fTension == b.m_fTension && a.m_fContinuity == b.m_fContinuity && a.m_fBias == b.m_fBias &&
           a.m_iSeed == b.m_iSeed && a.m_iSampleCount == b.m_iSampleCount;
}

}  // namespace

TsgTcbCurveSet::TsgTcbCurveSet() : m_fSampledStart(FLT_MAX), m_fSampledEnd(FLT_MAX)
{
    // Values that ordinary parameters don't take, so the first Update finds a difference and
    // generates.
    m_kGenerated.m_iMode = m_kGenerated.m_iCurveCount = m_kGenerated.m_iSegmentCount = -1;
    m_kGenerated.m_iSeed = m_kGenerated.m_iSampleCount = -1;
    m_kGenerated.m_fRangeX = m_kGenerated.m_fRangeY = m_kGenerated.m_fRangeZ = FLT_MAX;
    m_kGenerated.m_fTension = m_kGenerated.m_fContinuity = m_kGenerated.m_fBias = FLT_MAX;
}

TsgTcbCurveSet::~TsgTcbCurveSet() = default;

void TsgTcbCurveSet::Update(const TsgTcbCurveParams& params, TsgTriMesh* pMesh)
{
    // Anchors are collected on the first update only; if there is no mesh then, the flag is set
    // all the same and the list is not filled here later.
    if (!m_bAnchorsCollected) {
        if (pMesh != nullptr) {
            TsgCollectAnchors(*pMesh, m_aAnchors);
        }
        m_bAnchorsCollected = true;
    }
    if (!sameGenerating(params, m_kGenerated)) {
        Generate(params, pMesh);
        // Stored even when Generate made no curves, so rejected parameters aren't tried again
        // until one changes. A mesh that moves doesn't count as a change: anchor positions are
        // read only while generating.
        m_kGenerated = params;
        Sample(params.m_fStart, params.m_fEnd, params.m_iSampleCount);
    } else if (params.m_fStart != m_fSampledStart || params.m_fEnd != m_fSampledEnd) {
        Sample(params.m_fStart, params.m_fEnd, params.m_iSampleCount);
    }
}

void TsgTcbCurveSet::Generate(const TsgTcbCurveParams& params, TsgTriMesh* pMesh)
{
    ++m_iGenerations;
    // Everything is emptied before the checks below, so each early return leaves a valid set with
    // no curves and a sample count of 0.
    m_aCurves.clear();
    m_aSamples.clear();
    m_iSampleCount = 0;
    TsgSrand(static_cast<std::uint32_t>(params.m_iSeed));
    const std::int64_t iCurves = params.m_iCurveCount;
    const std::int64_t n = params.m_iSegmentCount;
    if (iCurves < 1 || n < 3) {
        return;
    }
    // Counts from a stream: bounded in 64 bits before anything is made.
    const std::int64_t iSamples = std::max<std::int64_t>(params.m_iSampleCount, 0);
    // Ten curves of 8 segments with 50 samples each count as 90 keys and 500 samples.
    if (iCurves > MAX_CURVES || n > MAX_SEGMENTS || iCurves * (n + 1) > MAX_KEYS || iCurves * iSamples > MAX_SAMPLES) {
        return;
    }
    const std::int32_t iMode = params.m_iMode;
    if (iMode < 0 || iMode > 3) {
        return;
    }
    // Anchor positions now, each checked against the mesh as it is.
    std::int32_t iPoints = 0;
    const TsgVector3f* pPoints = pMesh != nullptr ? TsgMeshPositions(*pMesh, iPoints) : nullptr;
    auto anchorPosition = [&](std::size_t k) {
        const std::int32_t i = m_aAnchors[k];
        // The mesh may have fewer vertices now than when the anchors were collected; an index past
        // the end gives a default vector instead of a read out of bounds.
        return i < iPoints ? pPoints[i] : TsgVector3f{};
    };
    const std::size_t uAnchors = m_aAnchors.size();
    if ((iMode == 2 || iMode == 3) && uAnchors == 0) {
        return;  // no anchor to start or end at: no curves
    }
    const float fStep = 1.0f / static_cast<float>(n);
    for (std::int64_t c = 0; c < iCurves; ++c) {
        const auto uKeys = static_cast<std::size_t>(n + 1);
        // A curve of n segments has n + 1 keys. The five arrays go to the curve's constructor, and
        // this function frees none of them.
        auto* aTimes = new float[uKeys];
        auto* aPoints = new TsgVector3f[uKeys];
        auto* aTension = new float[uKeys];
        auto* aContinuity = new float[uKeys];
        auto* aBias = new float[uKeys];
        aTimes[0] = 0.0f;
        for (std::size_t j = 1; j < uKeys; ++j) {
            // Added up step by step: 8 segments reach exactly 1, while other counts can end
            // slightly off through rounding.
            aTimes[j] = aTimes[j - 1] + fStep;
        }
        for (std::size_t j = 0; j < uKeys; ++j) {
            aTension[j] = params.m_fTension;
            aContinuity[j] = params.m_fContinuity;
            aBias[j] = params.m_fBias;
        }
        if (iMode == 0) {
            for (std::size_t j = 0; j < uKeys; ++j) {
                aPoints[j] = randomPoint(params.m_fRangeX, params.m_fRangeY, params.m_fRangeZ);
            }
        } else if (iMode == 1) {
            for (std::size_t j = 0; j < uKeys; ++j) {
                // The box grows with the key's time, so a curve starts at the origin and spreads
                // out. With a range of 100, the key at t = 0.5 lies within 25 of it on each axis.
                const float t = aTimes[j];
                aPoints[j] = randomPoint(t * params.m_fRangeX, t * params.m_fRangeY, t * params.m_fRangeZ);
            }
        } else {
            // Mode 2 gives all curves the same pair of anchors, mode 3 moves on by one per curve.
            // With 10 curves and 4 anchors, mode 2 runs each from anchor 2 to 3, while in mode 3
            // curve 3 runs from anchor 3 back to 0.
            const std::size_t k = iMode == 2 ? static_cast<std::size_t>(iCurves) % uAnchors
                                             : static_cast<std::size_t>(c) % uAnchors;
            aPoints[0] = anchorPosition(k);
            for (std::size_t j = 1; j + 1 < uKeys; ++j) {
                aPoints[j] = randomPoint(params.m_fRangeX, params.m_fRangeY, params.m_fRangeZ);
            }
            aPoints[uKeys - 1] = anchorPosition(k + 1 < uAnchors ? k + 1 : 0);
        }
        m_aCurves.push_back(
            std::make_unique<TsgTcbCurve>(static_cast<int>(n), aTimes, aPoints, aTension, aContinuity, aBias));
    }
    m_iSampleCount = static_cast<std::int32_t>(iSamples);
    m_aSamples.assign(m_aCurves.size(), std::vector<TsgVector3f>(static_cast<std::size_t>(iSamples)));
}

void TsgTcbCurveSet::Sample(float fStart, float fEnd, std::int32_t /*iCount*/)
{
    ++m_iSamplings;
    // Recorded before the early return, so that Update doesn't call again for the same interval
    // when there is nothing to sample.
    m_fSampledStart = fStart;
    m_fSampledEnd = fEnd;
    if (m_iSampleCount < 2) {
        return;
    }
    for (std::size_t i = 0; i < m_aCurves.size(); ++i) {
        // Uses the count the buffers were sized with, so the write fits each row.
        m_aCurves[i]->SamplePositions(fStart, fEnd, m_iSampleCount, m_aSamples[i].data());
    }
}

void TsgTcbCurveSet::TakeColour(TsgSpatial* pSpatial) { TsgMaterialDiffuse(pSpatial, m_kColour); }

void TsgEmitFadingStrip(TsgEffectSink& sink, const TsgColorRGB& c, const TsgVector3f* pSamples, std::int32_t iCount)
{
    sink.Begin(TsgEffectSink::LINE_STRIP);
    float fAlpha = 1.0f;
    // Four samples get alphas 1, 0.75, 0.5 and 0.25: the last vertex keeps 1 / iCount and doesn't
    // reach 0.
    const float fStep = static_cast<float>(1.0 / iCount);
    for (std::int32_t i = 0; i < iCount; ++i) {
        sink.Color(c.r, c.g, c.b, fAlpha);
        sink.Vertex(pSamples[i]);
        fAlpha = fAlpha - fStep;
    }
    sink.End();
}
