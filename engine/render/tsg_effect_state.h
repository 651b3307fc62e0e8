#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/core/tsg_chain_walk.h"
#include "engine/core/tsg_object.h"
#include "engine/core/tsg_plain_pointer.h"

class TsgSpatial;

class TsgRenderer;

TSG_TYPE_RECORD(TsgEffectState, TsgObject);

// Base of the procedural effects hung on a spatial. An effect draws for its
// target (not counted) and links the next effect of the target's chain
// (counted), so releasing the chain's head releases the whole chain.
//
// The spatial classes live above this library: the target is held through
// its TsgObject part; a loaded target must be a TsgSpatial.
class TsgEffectState : public TsgObject {
public:
    enum EffectType : std::int32_t {
        MODEL = 0,
        BILLBOARD = 1,
        STREAM = 2,
        METABALLS = 3,
        SPIKES = 4,
        TEX_DISPLACEMENT = 5,
        BILLBOARD_WITH_TRAIL = 6,
        TCB_CURVE_FIELD = 7,
        TCB_CURVE_MORPH = 8,
        TEX_TRANSFORMER = 9
    };
    // First parameter ID of the animatable fields of every effect class.
    static constexpr std::uint32_t FIRST_PARAM_ID = 10240;

    ~TsgEffectState() override;

    const TsgTypeRecord* getTypeRecord() const override;
    void Load(TsgStream& stream, TsgStreamLink* pLink) override;
    void ResolveLinks(TsgStream& stream, TsgStreamLink* pLink) override;
    bool CollectForSave(TsgStream& stream) override;
    void Save(TsgStream& stream) const override;
    TsgStringTreePtr BuildStringTree(bool bFull) override;
    std::size_t GetHeapSize() const override;
    std::size_t GetStreamedSize() const override;
    // This effect, else a match on the target, else on the later effects;
    // each object searched once (tsg_chain_search.h).
    TsgObject* FindByName(const char* sName) override;
    void CollectNamed(const char* sName, std::vector<TsgObject*>& aFound) override;
    // Its target and the next effect.
    bool ReadChainLink(TsgChainLinkParts& parts) const override;

    // Stores the target without counting or checking it.
    virtual void SetTarget(TsgObject* pTarget) { m_pTarget = pTarget; }
    virtual std::int32_t GetEffectType() const = 0;
    // Runs every controller of the effect's chain, whatever its mode.
    virtual bool UpdateForTime(float fTime);
    // Preparation after the scene is bound to the player.
    virtual bool Prepare() { return true; }
    // Draws through the renderer for the current pass of the target mesh;
    // the base draws nothing, and no effect draws without a renderer.
    virtual bool drawEffect(TsgRenderer*) { return true; }

    TsgObject* GetTargetObject() const { return m_pTarget.Get(); }
    // The target as a spatial (or the class asked for), none otherwise.
    template <class S = TsgSpatial>
    S* GetTarget() const
    {
        return TsgObject::CastTo<S>(m_pTarget.Get());
    }
    TsgEffectState* GetNext() const { return m_spNext.Get(); }
    // Leads on to pNext and its chain, which take this effect's target;
    // false, and nothing changed, when pNext has a holder or would close a
    // loop of counted links.
    bool SetNext(TsgEffectState* pNext);
    // Gives every effect after this one in its chain this one's target.
    void ShareTargetAlongChain();

    static TsgStringTreePtr ExpandStringTree(TsgObject* pObject, bool bFull);

protected:
    friend struct TsgEffectLinks;
    TsgEffectState();

    TsgHeldPointer<TsgEffectState> m_spNext{this};

private:
    // Plain: an effect kept past its target reads none.
    TsgPlainPointer<TsgObject> m_pTarget;
};

// An effect chain's links, for the one chain logic.
struct TsgEffectLinks {
    static TsgHeldPointer<TsgEffectState>& Next(TsgEffectState* p) { return p->m_spNext; }
    static TsgObject* Owner(const TsgEffectState* p) { return p->GetTargetObject(); }
    static void SetOwner(TsgEffectState* p, TsgObject* pOwner) { p->SetTarget(pOwner); }
};
using TsgEffectChain = TsgChain<TsgEffectState, TsgEffectLinks>;

TSG_REGISTER_ABSTRACT_STREAM_CLASS(TsgEffectState)
