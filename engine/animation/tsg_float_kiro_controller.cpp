/*
 * Writes one float field per update, taking the value from the raw keys' Bezier curve or else from
 * the player's float track. The value kind decides whether the result is converted from degrees to
 * radians on the way to the field. Raw keys are held beside the player track and are streamed
 * after the value kind.
 */
#include "engine/animation/tsg_float_kiro_controller.h"

#include <cstring>

#include "engine/animation/tsg_kiro_raw_keys.h"
#include "engine/core/tsg_stream.h"
#include "engine/math/tsg_math.h"
#include "player/sdk/float_parameter.h"

TsgFloatKiroController::TsgFloatKiroController() = default;

// The raw key list must come from new and have no other owner that deletes it.
TsgFloatKiroController::~TsgFloatKiroController() { delete m_pRawKeys; }

const TsgTypeRecord* TsgFloatKiroController::getTypeRecord() const { return &TsgTypeOf<TsgFloatKiroController>; }

bool TsgFloatKiroController::Update(float fTime)
{
    ParameterI* pTrack = nullptr;
    std::int32_t iTicks = 0;
    float* pField = nullptr;
    if (!findUpdateTarget(fTime, pTrack, iTicks, pField) || pTrack->get_type() != ParameterI::TYPE_FLOAT) {
        return false;
    }
    // The player track is asked only when evaluateBezier declines. The type check above is what
    // permits the cast.
    float fValue = 0.0f;
    if (!evaluateBezier(m_pRawKeys, pTrack, iTicks, &fValue)) {
        static_cast<FloatParameterC*>(pTrack)->get_value(iTicks, fValue);
    }
    *pField = fValue;
    // A track value of 180 becomes about 3.14159 in the field; the other kinds are written as they
    // are.
    if (m_iValueKind == ANGLE) {
        *pField *= TsgMath::DEG_TO_RAD;
    }
    return false;
}

void TsgFloatKiroController::ComputeTimeRange() { computeTimeRangeOf(m_pRawKeys); }

// Not repeatable: a second call scales the keys again. Returns true even when there is nothing to
// convert.
bool TsgFloatKiroController::ConvertRawKeysToDegrees()
{
    if (m_iValueKind != ANGLE || m_pRawKeys == nullptr) {
        return true;
    }
    const bool bTangents = m_pRawKeys->GetLayout().iTangents > 0;
    for (int i = 0; i < m_pRawKeys->GetCount(); ++i) {
        m_pRawKeys->SetValue(i, 0, m_pRawKeys->GetValue(i, 0) * TsgMath::RAD_TO_DEG);
        if (bTangents) {
            // Only the Y part is a value and gets scaled; X passes through unchanged, so the curve
            // keeps its shape.
            m_pRawKeys->SetInTangent(i, 0, m_pRawKeys->GetInX(i, 0), m_pRawKeys->GetInY(i, 0) * TsgMath::RAD_TO_DEG);
            m_pRawKeys->SetOutTangent(i, 0, m_pRawKeys->GetOutX(i, 0),
                                      m_pRawKeys->GetOutY(i, 0) * TsgMath::RAD_TO_DEG);
        }
    }
    return true;
}

void TsgFloatKiroController::Load(TsgStream& stream, TsgStreamLink* pLink)
{
    TsgKiroController::Load(stream, pLink);
    m_iValueKind = stream.ReadI32();
    // The raw key part comes last here, so its result needs no check.
    if (!stream.HasError()) {
        TsgLoadRawKeyPart(stream, TsgKiroValueShape::Scalar, m_iKeyType, &m_pRawKeys);
    }
}

void TsgFloatKiroController::Save(TsgStream& stream) const
{
    TsgKiroController::Save(stream);
    stream.WriteI32(m_iValueKind);
    TsgSaveRawKeyPart(stream, m_pRawKeys);
}

std::size_t TsgFloatKiroController::GetHeapSize() const
{
    const char* sName = GetName();
    return sizeof(*this) + (m_pRawKeys != nullptr ? m_pRawKeys->GetByteCount() : 0) +
           (sName != nullptr ? std::strlen(sName) + 1 : 0);
}

std::size_t TsgFloatKiroController::GetStreamedSize() const
{
    return TsgKiroController::GetStreamedSize() + 4 + TsgRawKeyPartSize(m_pRawKeys);
}

TsgStringTreePtr TsgFloatKiroController::BuildStringTree(bool bFull)
{
    if (!bFull) {
        return std::make_unique<TsgStringTree>(&TsgFloatKiroController::ExpandStringTree, this,
                                               &TsgTypeOf<TsgFloatKiroController>);
    }
    return buildPlayerBackedTree(&TsgTypeOf<TsgFloatKiroController>, m_pRawKeys);
}

TsgStringTreePtr TsgFloatKiroController::ExpandStringTree(TsgObject* pObject, bool bFull)
{
    auto* pController = TsgObject::CastTo<TsgFloatKiroController>(pObject);
    // The qualified call skips virtual dispatch, so a derived object still yields this class's
    // tree.
    return pController == nullptr ? nullptr : pController->TsgFloatKiroController::BuildStringTree(bFull);
}
