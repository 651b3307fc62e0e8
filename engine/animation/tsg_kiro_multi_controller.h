/*
 * Implements a whole multi-component controller once, with the value kind supplied by Traits at
 * compile time. Loading fills an owned raw key list; binding turns that list into a player
 * parameter with a key track and registers it with the host. Update later finds that parameter
 * again by ID and writes its value at the given time into the controlled field. Bezier keys take
 * their curve from the raw list instead, so the list must outlive the binding.
 */
#pragma once

#include <cstring>

#include "engine/animation/tsg_kiro_controller.h"
#include "engine/animation/tsg_kiro_raw_keys.h"
#include "engine/core/tsg_stream.h"
#include "player/sdk/parameter.h"

// What the colour, two- and three-vector Kiro controllers share: raw keys
// after the base record, the update from the player's value of the kind,
// and the debug tree. Traits give the field, the player value and writing
// one into the other.
template <class Derived, class Traits>
class TsgKiroMultiController : public TsgKiroController {
public:
    // The list stored at the end is deleted here, so one passed to SetRawKeys must come from new
    // and must not be deleted elsewhere.
    ~TsgKiroMultiController() override { delete m_pRawKeys; }

    const TsgTypeRecord* getTypeRecord() const override { return &TsgTypeOf<Derived>; }

    void Load(TsgStream& stream, TsgStreamLink* pLink) override
    {
        TsgKiroController::Load(stream, pLink);
        if (!stream.HasError()) {
            // The key type fixes the record size, so m_iKeyType must be final before the keys are
            // read. A failure here shows in the stream's error state, as the result is not used.
            TsgLoadRawKeyPart(stream, Traits::SHAPE, m_iKeyType, &m_pRawKeys);
        }
    }
    void Save(TsgStream& stream) const override
    {
        TsgKiroController::Save(stream);
        TsgSaveRawKeyPart(stream, m_pRawKeys);
    }
    std::size_t GetHeapSize() const override
    {
        const char* sName = GetName();
        return sizeof(Derived) + (m_pRawKeys != nullptr ? m_pRawKeys->GetByteCount() : 0) +
               (sName != nullptr ? std::strlen(sName) + 1 : 0);
    }
    std::size_t GetStreamedSize() const override
    {
        // Has to agree with what Save writes, part by part.
        return TsgKiroController::GetStreamedSize() + TsgRawKeyPartSize(m_pRawKeys);
    }
    TsgStringTreePtr BuildStringTree(bool bFull) override
    {
        if (!bFull) {
            return std::make_unique<TsgStringTree>(&ExpandStringTree, this, &TsgTypeOf<Derived>);
        }
        return buildPlayerBackedTree(&TsgTypeOf<Derived>, m_pRawKeys);
    }
    static TsgStringTreePtr ExpandStringTree(TsgObject* pObject, bool bFull)
    {
        auto* pController = TsgObject::CastTo<Derived>(pObject);
        // The qualified call bypasses virtual dispatch, so an override in Derived is not entered
        // from here.
        return pController == nullptr ? nullptr : pController->TsgKiroMultiController::BuildStringTree(bFull);
    }

    int SaveHostData(ChunkWriterI*) override { return 0; }
    int LoadHostData(ChunkFileReaderC*) override { return 0; }
    int ResolveHostFiles(TsgHostContext*) override { return 0; }
    void CollectHostFiles(std::vector<FileHandleC*>&) override {}

    bool Update(float fTime) override
    {
        ParameterI* pTrack = nullptr;
        std::int32_t iTicks = 0;
        typename Traits::Field* pField = nullptr;
        // The type test has to precede the cast to Traits::Param below. On a mismatch the field
        // keeps its value.
        if (!findUpdateTarget(fTime, pTrack, iTicks, pField) || pTrack->get_type() != Traits::PARAM_TYPE) {
            return false;
        }
        typename Traits::Value value = Traits::Start();
        float afCurve[4] = {};
        if (evaluateBezier(m_pRawKeys, pTrack, iTicks, afCurve)) {
            Traits::FromCurve(afCurve, value);
        } else {
            // Takes the unmapped ticks: buildHostTrack gave the out-of-range types to the track
            // itself.
            static_cast<typename Traits::Param*>(pTrack)->get_value(iTicks, value);
        }
        Traits::Write(value, *pField);
        return false;
    }
    ParameterI* exposeToHost() override
    {
        // PARAM_TYPE serves both as track type here and as the parameter type that Update checks.
        AnimControllerC* pTrack = buildHostTrack(m_pRawKeys, Traits::PARAM_TYPE);
        if (pTrack == nullptr) {
            return nullptr;
        }
        typename Traits::Param* pParam = Traits::MakeHostParam(hostParamName());
        if (const typename Traits::Field* pField = controlledField<typename Traits::Field>()) {
            const typename Traits::Value value = Traits::FromField(*pField);
            pParam->set_value(0, &value);
        }
        attachHostTrack(pParam, pTrack);
        return pParam;
    }
    int BindToHost(TsgHostContext* pContext) override { return bindToHostWith(pContext, m_pRawKeys); }
    void ComputeTimeRange() override { computeTimeRangeOf(m_pRawKeys); }
    bool ReservedQuery() override { return false; }

    virtual TsgKiroRawKeys* GetRawKeys() const { return m_pRawKeys; }
    // Stores the list; an earlier one stays with whoever holds it.
    virtual void SetRawKeys(TsgKiroRawKeys* pRawKeys) { m_pRawKeys = pRawKeys; }

private:
    TsgKiroRawKeys* m_pRawKeys = nullptr;  // owned
};
