#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/tsg_controller.h"

class AnimControllerC;
class ParameterI;
class TsgKiroRawKeys;

TSG_TYPE_RECORD(TsgKiroController, TsgController);

// Base of the controllers whose values come from the player document: one
// field of the controlled object, chosen by the parameter ID under which the
// object registered it, driven by the player track the host keeps for
// (this object's ID, parameter ID). The flag byte enables the controller.
class TsgKiroController : public TsgController {
public:
    enum KeyType : std::int32_t { KEY_STEP = 0, KEY_LINEAR = 1, KEY_TCB = 2, KEY_BEZIER = 3 };

    TsgKiroController();
    ~TsgKiroController() override;

    const TsgTypeRecord* getTypeRecord() const override;
    void Load(TsgStream& stream, TsgStreamLink* pLink) override;
    void ResolveLinks(TsgStream& stream, TsgStreamLink* pLink) override;
    bool CollectForSave(TsgStream& stream) override;
    void Save(TsgStream& stream) const override;
    TsgStringTreePtr BuildStringTree(bool bFull) override;
    std::size_t GetHeapSize() const override;
    std::size_t GetStreamedSize() const override;

    virtual void SetType(std::int32_t iType) { m_iKeyType = iType; }
    virtual std::int32_t GetType() const { return m_iKeyType; }
    // Index 0 is the type before the first key, 1 the type after the last;
    // other indices are ignored (and read as 0).
    virtual void SetOutOfRangeType(std::uint16_t uIndex, std::int32_t iValue);
    virtual std::int32_t GetOutOfRangeType(std::uint16_t uIndex) const;
    // Seconds to player ticks, truncated toward zero; 0 without a host
    // context or time context.
    virtual std::int32_t timeToTicks(float fTime) const;
    // Folds ticks outside the key range back into it for the repeating
    // out-of-range types (2 and 3).
    virtual std::int32_t mapOutOfRangeTime(std::int32_t iTicks) const;
    virtual void SetParamId(std::uint32_t uParamId) { m_uParamId = uParamId; }
    virtual std::uint32_t GetParamId() const { return m_uParamId; }
    virtual void SetExposed(bool bExposed) { m_bExposed = bExposed; }
    virtual bool IsExposed() const { return m_bExposed; }
    // Min and max time from the raw key times.
    virtual void ComputeTimeRange() = 0;
    virtual bool ReservedQuery() = 0;
    // True when every raw key time falls on a frame start of its own;
    // otherwise warns once per host-context cycle.
    virtual bool checkTimingSync(const TsgKiroRawKeys* pRawKeys);
    // Hands ORT before and after to the track, each only when it is 0 to 3.
    virtual void passOutOfRangeTypes(AnimControllerC* pTrack) const;
    // The player key flag for the key type (Bezier keys are linear there).
    virtual int GetHostKeyFlags() const;
    // The name of the object finally animated, past any Kiro controllers.
    virtual const char* GetTargetName() const;

    // A new player parameter whose key track is made from the raw keys, for
    // the kinds the player drives; none for the others, without raw keys or
    // without a host context. The caller owns it.
    virtual ParameterI* exposeToHost() { return nullptr; }

    // The player parameter of (object ID, parameter ID) in the current host
    // context's track provider; none without either.
    ParameterI* findHostTrack(std::uint32_t uObjectId, std::uint32_t uParamId) const;

    std::int32_t GetOrtBefore() const { return m_iOrtBefore; }
    std::int32_t GetOrtAfter() const { return m_iOrtAfter; }
    const std::vector<TsgPlainPointer<TsgObject>>& GetParts() const { return m_apParts; }
    std::vector<TsgPlainPointer<TsgObject>>& GetParts() { return m_apParts; }

    static TsgStringTreePtr ExpandStringTree(TsgObject* pObject, bool bFull);

protected:
    // Steps shared by the player-backed updates: enabled, a player track, a
    // controlled object with a field of type T registered under the
    // parameter ID. False when the update must leave everything as it is.
    template <class T>
    bool findUpdateTarget(float fTime, ParameterI*& pTrack, std::int32_t& iTicks, T*& pField)
    {
        if (GetFlag() == 0) {
            return false;
        }
        pTrack = findHostTrack(GetId(), m_uParamId);
        if (pTrack == nullptr) {
            return false;
        }
        iTicks = timeToTicks(fTime);
        if (m_pObject == nullptr) {
            return false;
        }
        pField = m_pObject->FindField<T>(m_uParamId);
        return pField != nullptr;
    }
    // The Bezier path of an update: the raw curve at the out-of-range-mapped
    // tick, for key type 3 only.
    bool evaluateBezier(const TsgKiroRawKeys* pRawKeys, ParameterI* pTrack, std::int32_t iTicks, float* afOut) const;

    // The timing check over any list of key times, for kinds whose raw
    // records are not of the fixed shapes.
    using KeyTimeReader = float (*)(const void* pKeys, int iIndex);
    bool checkTimingSyncOf(const void* pKeys, int iCount, KeyTimeReader pTimeAt);
    // The player track of the raw keys (track type of the kind), keys in
    // raw order with this controller's flags and ORT; empty when the timing
    // check fails. None without raw keys or host context.
    AnimControllerC* buildHostTrack(const TsgKiroRawKeys* pRawKeys, int iTrackType);
    // The parameter takes the track when it holds keys (flags 0x380); an
    // empty track is freed.
    static void attachHostTrack(ParameterI* pParam, AnimControllerC* pTrack);
    // BindToHost of the player-backed kinds: exposes, then registers under
    // (ID, parameter ID) in the group of the target's name.
    int bindToHostWith(TsgHostContext* pContext, const TsgKiroRawKeys* pRawKeys);
    // The exposed parameter's name: this object's, or "?".
    const char* hostParamName() const;
    // The controlled object's field under the parameter ID, or none.
    template <class T>
    T* controlledField() const
    {
        return m_pObject == nullptr ? nullptr : m_pObject->FindField<T>(m_uParamId);
    }

    // The min and max time of the raw key times (both 0 without keys).
    void computeTimeRangeOf(const TsgKiroRawKeys* pRawKeys);
    // The same over any list of key times.
    void computeTimeRangeOf(const void* pKeys, int iCount, KeyTimeReader pTimeAt);
    // The debug lines shared by the player-backed kinds: raw key count and
    // the key count of the player track found now.
    TsgStringTreePtr buildPlayerBackedTree(const TsgTypeRecord* pRecord, const TsgKiroRawKeys* pRawKeys);

    std::int32_t m_iKeyType = KEY_LINEAR;
    std::int32_t m_iOrtBefore = 0;
    std::int32_t m_iOrtAfter = 0;
    bool m_bExposed = false;
    std::uint32_t m_uParamId = 0;
    std::vector<TsgPlainPointer<TsgObject>> m_apParts;  // not counted
};

TSG_REGISTER_ABSTRACT_STREAM_CLASS(TsgKiroController)

// The first controller of the object's chain that is a Kiro controller with
// the parameter ID, or none.
TsgKiroController* TsgFindKiroController(const TsgObject* pObject, std::uint32_t uParamId);
