#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/curves/tsg_curve.h"
#include "engine/math/tsg_color_rgb.h"
#include "engine/math/tsg_vector3f.h"

class TsgEffectSink;
class TsgSpatial;
class TsgTriMesh;

// What generates a set of random TCB curves: the fields the curve field and
// curve morph effects share, in record order.
struct TsgTcbCurveParams {
    std::int32_t m_iMode = 0;
    std::int32_t m_iCurveCount = 10;
    std::int32_t m_iSegmentCount = 8;
    float m_fRangeX = 100.0f;
    float m_fRangeY = 100.0f;
    float m_fRangeZ = 100.0f;
    float m_fTension = 0.0f;
    float m_fContinuity = 0.0f;
    float m_fBias = 0.0f;
    std::int32_t m_iSeed = 0;
    std::int32_t m_iSampleCount = 50;
    float m_fStart = 0.0f;
    float m_fEnd = 1.0f;
    float m_fLineWidth = 1.0f;
};

// The derived state: curves regenerated when a generating value changes,
// resampled when the range changes; anchors of the mesh taken once.
class TsgTcbCurveSet {
public:
    // Bounds on what a stream may ask a generation for.
    static constexpr std::int64_t MAX_CURVES = 4096;
    static constexpr std::int64_t MAX_SEGMENTS = 4096;
    static constexpr std::int64_t MAX_KEYS = 1 << 20;
    static constexpr std::int64_t MAX_SAMPLES = 1 << 22;

    TsgTcbCurveSet();
    ~TsgTcbCurveSet();

    // Anchors on the first call, then generation and sampling as needed.
    void Update(const TsgTcbCurveParams& params, TsgTriMesh* pMesh);
    // Regenerates from the parameters (the anchors as they stand).
    void Generate(const TsgTcbCurveParams& params, TsgTriMesh* pMesh);
    void Sample(float fStart, float fEnd, std::int32_t iCount);
    // The material's diffuse colour when the spatial has one.
    void TakeColour(TsgSpatial* pSpatial);

    std::size_t GetCurveCount() const { return m_aCurves.size(); }
    const TsgCurve* GetCurve(std::size_t i) const { return m_aCurves[i].get(); }
    const std::vector<TsgVector3f>& GetSamples(std::size_t i) const { return m_aSamples[i]; }
    std::int32_t GetSampleCount() const { return m_iSampleCount; }
    const std::vector<std::int32_t>& GetAnchors() const { return m_aAnchors; }
    const TsgColorRGB& GetColour() const { return m_kColour; }
    int GetGenerations() const { return m_iGenerations; }
    int GetSamplings() const { return m_iSamplings; }

private:
    TsgTcbCurveParams m_kGenerated;  // the eleven generating values used last
    float m_fSampledStart;
    float m_fSampledEnd;
    std::int32_t m_iSampleCount = 0;
    std::vector<std::unique_ptr<TsgCurve>> m_aCurves;
    std::vector<std::vector<TsgVector3f>> m_aSamples;
    std::vector<std::int32_t> m_aAnchors;
    bool m_bAnchorsCollected = false;
    TsgColorRGB m_kColour{1.0f, 1.0f, 1.0f};
    int m_iGenerations = 0;
    int m_iSamplings = 0;
};

// Sends one line strip fading from alpha 1 by 1 / count per sample.
void TsgEmitFadingStrip(TsgEffectSink& sink, const TsgColorRGB& c, const TsgVector3f* pSamples, std::int32_t iCount);
