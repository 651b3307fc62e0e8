#pragma once

#include <cstdint>

#include "engine/effects/tsg_field_effect.h"
#include "engine/effects/tsg_tcb_curve_set.h"
#include "engine/geometry/tsg_tri_mesh.h"
#include "engine/render/tsg_render_state.h"

// The part the curve field and the curve morph share: the generating and
// sampling fields (IDs 10240 to 10253), the controllers run with the time,
// and the curve set they keep.
template <class S, std::int32_t TYPE>
class TsgTcbCurveEffect : public TsgFieldEffect<S, TYPE> {
public:
    bool UpdateForTime(float fTime) override
    {
        TsgUpdateControllers(this, fTime);
        return true;
    }

    TsgTcbCurveParams GetParams() const
    {
        return {m_iMode, m_iCurveCount, m_iSegmentCount, m_fRangeX, m_fRangeY, m_fRangeZ,   m_fTension,
                m_fContinuity, m_fBias, m_iSeed, m_iSampleCount, m_fStart, m_fEnd, m_fLineWidth};
    }
    const TsgTcbCurveSet& GetCurveSet() const { return m_kSet; }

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

protected:
    TsgTcbCurveEffect() = default;

    // Curves and samples brought up to date, colour from the material.
    void Refresh()
    {
        TsgTriMesh* pMesh = this->template GetTarget<TsgTriMesh>();
        m_kSet.Update(GetParams(), pMesh);
        m_kSet.TakeColour(pMesh);
    }

    TsgTcbCurveSet m_kSet;
};

// The table rows of the shared fields, for S's own table.
#define TSG_TCB_CURVE_FIELDS(S)                                                                        \
    {&S::m_iMode, 10240}, {&S::m_iCurveCount, 10241}, {&S::m_iSegmentCount, 10242},                    \
        {&S::m_fRangeX, 10243}, {&S::m_fRangeY, 10244}, {&S::m_fRangeZ, 10245}, {&S::m_fTension, 10246}, \
        {&S::m_fContinuity, 10247}, {&S::m_fBias, 10248}, {&S::m_iSeed, 10249}, {&S::m_iSampleCount, 10250}, \
        {&S::m_fStart, 10251}, {&S::m_fEnd, 10252}, {&S::m_fLineWidth, 10253}
