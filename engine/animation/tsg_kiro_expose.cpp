// Turning the raw keys of the player-backed Kiro controllers into player
// parameters with key tracks, and handing those to the host's table.
#include <cstring>

#include "engine/animation/tsg_float_kiro_controller.h"
#include "engine/animation/tsg_int_kiro_controller.h"
#include "engine/animation/tsg_kiro_controller.h"
#include "engine/animation/tsg_kiro_raw_keys.h"
#include "engine/core/tsg_host_context.h"
#include "engine/math/tsg_math.h"
#include "player/sdk/anim_controller.h"
#include "player/sdk/anim_key.h"
#include "player/sdk/float_parameter.h"
#include "player/sdk/int_parameter.h"

namespace {

// attachHostTrack sets these only on a parameter that took a track with keys; one whose track
// stayed empty keeps the flags it was created with.
constexpr int EXPOSED_FLAGS = ParameterI::FLAG_DEFAULT | ParameterI::FLAG_ANIMATED | ParameterI::FLAG_ANIMATABLE;
constexpr int STYLE_PLAIN = 1;
constexpr int STYLE_LIST = 2;
constexpr int STYLE_ANGLE = 0x41;

// Number of value floats as buildHostTrack needs it. Color answers 4 although three floats are
// read, because 4 tells the caller to leave alpha at its default; with 0 a key gets the default
// value array unchanged.
int componentsOf(TsgKiroValueShape eShape)
{
    switch (eShape) {
    case TsgKiroValueShape::Scalar:
        return 1;
    case TsgKiroValueShape::Vector2:
        return 2;
    case TsgKiroValueShape::Vector3:
        return 3;
    case TsgKiroValueShape::Color:
        return 4;
    case TsgKiroValueShape::Quaternion:
        // Rotations have no player track: their controller builds its own.
        return 0;
    }
    return 0;
}

// Copies the bytes instead of casting the pointer, since a record is a plain byte array and
// reading a float through it would break the aliasing rules.
float recordFloat(const std::uint8_t* pRecord, std::size_t uOffset)
{
    float fValue = 0.0f;
    std::memcpy(&fValue, pRecord + uOffset, sizeof(fValue));
    return fValue;
}

}  // namespace

const char* TsgKiroController::hostParamName() const
{
    const char* sName = GetName();
    return sName != nullptr ? sName : "?";
}

// Adds a player key for each raw key, at the tick of its time and with its values copied as
// stored. An empty track is a valid result when the timing check fails: the caller still builds
// its parameter, and attachHostTrack then frees the track. Null tells the caller to make no
// parameter at all.
AnimControllerC* TsgKiroController::buildHostTrack(const TsgKiroRawKeys* pRawKeys, int iTrackType)
{
    if (pRawKeys == nullptr || pRawKeys->GetCount() == 0 || host_context_top() == nullptr) {
        return nullptr;
    }
    AnimControllerC* pTrack = AnimControllerC::create(iTrackType);
    if (pTrack == nullptr) {
        return nullptr;
    }
    const int iFlags = GetHostKeyFlags();
    passOutOfRangeTypes(pTrack);
    if (!checkTimingSync(pRawKeys)) {
        return pTrack;
    }
    const int iComponents = componentsOf(pRawKeys->GetShape());
    const bool bTcb = pRawKeys->GetKeyType() == KEY_TCB;
    // Ease in, ease out, tension, continuity and bias close a TCB record.
    const std::size_t uTcbOffset = pRawKeys->GetLayout().uSize - 5 * sizeof(float);
    for (int i = 0; i < pRawKeys->GetCount(); ++i) {
        AnimKeyC* pKey = pTrack->add_key(timeToTicks(pRawKeys->GetTime(i)));
        auto* pFloatKey = static_cast<FloatAnimKeyC*>(pKey);
        // A key that could not be added is skipped; the track then has fewer keys than the raw
        // list, and evaluateRawKeys refuses such a pair.
        if (pFloatKey == nullptr) {
            continue;
        }
        pFloatKey->set_flags(iFlags);
        // A scalar TCB record of 28 bytes has ease in at 8, ease out at 12, tension at 16,
        // continuity at 20 and bias at 24. The offset means something for TCB records only, hence
        // the test.
        if (bTcb) {
            const std::uint8_t* pRecord = pRawKeys->GetRecord(i);
            pFloatKey->set_ease_in(recordFloat(pRecord, uTcbOffset));
            pFloatKey->set_ease_out(recordFloat(pRecord, uTcbOffset + 4));
            pFloatKey->set_bias(recordFloat(pRecord, uTcbOffset + 16));
            pFloatKey->set_continuity(recordFloat(pRecord, uTcbOffset + 12));
            pFloatKey->set_tension(recordFloat(pRecord, uTcbOffset + 8));
        }
        float afValue[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        // A colour key's alpha is always 1 in the player.
        const int iRead = iComponents == 4 ? 3 : iComponents;
        for (int c = 0; c < iRead; ++c) {
            afValue[c] = pRawKeys->GetValue(i, c);
        }
        pFloatKey->set_value(afValue);
    }
    // evaluateRawKeys matches track key i with raw record i, so that pairing holds only if sorting
    // moves nothing, that is, if the raw keys are already in time order.
    pTrack->sort_keys();
    pTrack->prepare();
    return pTrack;
}

// Takes over pTrack in both branches, so the caller must not use it afterwards.
void TsgKiroController::attachHostTrack(ParameterI* pParam, AnimControllerC* pTrack)
{
    if (pTrack != nullptr && pTrack->get_key_count() > 0) {
        // The parameter came with an empty track of its own, which setting
        // another one would leave to nobody.
        AnimControllerC* pOwn = pParam->get_controller();
        pParam->set_controller(pTrack);
        if (pOwn != pTrack) {
            DataObjectI::release(pOwn);
        }
        pParam->set_flags(EXPOSED_FLAGS);
    } else {
        DataObjectI::release(pTrack);
    }
}

// Returns 1 only when exposeToHost made no parameter; a disabled controller, an empty key list, a
// missing target or a refused registration give 0. The provider keeps the parameter when
// add_exposed_param returns 0 or more.
int TsgKiroController::bindToHostWith(TsgHostContext* pContext, const TsgKiroRawKeys* pRawKeys)
{
    if (GetFlag() == 0 || pRawKeys == nullptr || pRawKeys->GetCount() == 0) {
        return 0;
    }
    ParameterI* pParam = exposeToHost();
    if (pParam == nullptr) {
        return 1;
    }
    const char* sTarget = GetTargetName();
    if (pContext == nullptr || pContext->m_pParams == nullptr || sTarget == nullptr) {
        // Nothing would ever own it.
        DataObjectI::release(pParam);
        return 0;
    }
    TsgTrackProviderI* pProvider = pContext->m_pParams;
    const std::int32_t iGroup = pProvider->group_for_name(sTarget);
    if (pProvider->add_exposed_param(GetId(), static_cast<std::int32_t>(m_uParamId), iGroup, pParam, m_bExposed) < 0) {
        DataObjectI::release(pParam);
    }
    return 0;
}

ParameterI* TsgFloatKiroController::exposeToHost()
{
    AnimControllerC* pTrack = buildHostTrack(m_pRawKeys, AnimControllerC::TYPE_FLOAT);
    if (pTrack == nullptr) {
        return nullptr;
    }
    const int iStyle = m_iValueKind == ANGLE || m_iValueKind == ANGLE_DEGREES ? STYLE_ANGLE : STYLE_PLAIN;
    FloatParameterC* pParam = FloatParameterC::create(nullptr, hostParamName(), 0.0f, 0, iStyle, true, 0.0f, 0.0f, 0.01f);
    if (const float* pField = controlledField<float>()) {
        float fValue = *pField;
        // An ANGLE field is in radians and the parameter value in degrees: a field of 1.5708
        // starts the parameter at about 90. An ANGLE_DEGREES field is copied as it is.
        if (m_iValueKind == ANGLE) {
            fValue *= TsgMath::RAD_TO_DEG;
        }
        pParam->set_value(0, &fValue);
    }
    attachHostTrack(pParam, pTrack);
    return pParam;
}

ParameterI* TsgIntKiroController::exposeToHost()
{
    AnimControllerC* pTrack = buildHostTrack(m_pRawKeys, AnimControllerC::TYPE_INT);
    if (pTrack == nullptr) {
        return nullptr;
    }
    IntParameterC* pParam = IntParameterC::create(nullptr, hostParamName(), 0, 0, STYLE_PLAIN, true, 0, 0, 1);
    int iValue = 0;
    bool bHasField = false;
    // The kind decides the field type to ask for: a byte for BOOLEAN, a 32-bit integer otherwise.
    // A nonzero byte such as 5 becomes 1, so that it matches the True label added below.
    if (m_iValueKind == BOOLEAN) {
        if (const std::uint8_t* pByte = controlledField<std::uint8_t>()) {
            iValue = *pByte != 0 ? 1 : 0;
            bHasField = true;
        }
    } else if (const std::int32_t* pField = controlledField<std::int32_t>()) {
        iValue = *pField;
        bHasField = true;
    }
    // Without a field under the parameter ID, the parameter keeps the value it was created with.
    if (bHasField) {
        pParam->set_value(0, &iValue);
    }
    attachHostTrack(pParam, pTrack);
    if (m_iValueKind == INTEGER) {
        pParam->set_style(STYLE_PLAIN);
    } else if (m_iValueKind == ENUMERATION) {
        pParam->set_style(STYLE_LIST);
        pParam->clear_labels();
        for (int i = 0; i < GetLabelCount(); ++i) {
            pParam->add_label(GetLabelValue(i), GetLabelText(i).c_str());
        }
    } else if (m_iValueKind == BOOLEAN) {
        pParam->set_style(STYLE_LIST);
        pParam->clear_labels();
        pParam->add_label(0, "False");
        pParam->add_label(1, "True");
    }
    return pParam;
}
