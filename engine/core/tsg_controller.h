#pragma once

#include <cstdint>
#include <utility>

#include "engine/core/tsg_chain_walk.h"
#include "engine/core/tsg_object.h"
#include "engine/core/tsg_smart_pointer.h"

TSG_TYPE_RECORD(TsgController, TsgObject);

// Base of every animation controller. A controller animates one object,
// which it points back to without counting, and belongs to that object's
// chain, which holds it (and each controller its next) by counted pointers.
//
// It lives with the object system: objects, spatials, cameras and lights of
// the core run their chains; the controller kinds build on it above.
class TsgController : public TsgObject {
public:
    enum RepeatType : std::int32_t { CLAMP = 0, WRAP = 1, CYCLE = 2 };
    enum Mode : std::int32_t { PREPROCESS = 0, TRANSFORM = 1, POSTPROCESS = 2 };

    TsgController();
    ~TsgController() override;

    const TsgTypeRecord* getTypeRecord() const override;
    void Load(TsgStream& stream, TsgStreamLink* pLink) override;
    void ResolveLinks(TsgStream& stream, TsgStreamLink* pLink) override;
    bool CollectForSave(TsgStream& stream) override;
    void Save(TsgStream& stream) const override;
    TsgStringTreePtr BuildStringTree(bool bFull) override;
    std::size_t GetHeapSize() const override;
    std::size_t GetStreamedSize() const override;
    // This controller, else a match under its object, else under the later
    // controllers of the chain; each object searched once
    // (tsg_chain_search.h).
    TsgObject* FindByName(const char* sName) override;
    void CollectNamed(const char* sName, std::vector<TsgObject*>& aFound) override;
    // Its object and the next controller.
    bool ReadChainLink(TsgChainLinkParts& parts) const override;

    // Stores the controlled object; not counted, and none once it ends.
    virtual void SetObject(TsgObject* pObject) { m_pObject = pObject; }
    // Advances to the time (seconds) and writes the target's fields; every
    // caller ignores the answer.
    virtual bool Update(float fTime) = 0;
    // Whether its update rewrites the positions and normals of the geometry
    // it controls (morph and skin controllers): their buffers then stream.
    virtual bool RewritesVertices() const { return false; }

    // The scene time folded into [min time, max time] by the repeat type.
    float mapControllerTime(float fTime) const;

    static TsgStringTreePtr ExpandStringTree(TsgObject* pObject, bool bFull);

    TsgObject* GetObject() const { return m_pObject; }
    TsgController* GetNext() const { return m_spNext.Get(); }
    // Leads on to pNext and its chain, which take this one's object; false,
    // and nothing changed, when pNext has a holder or would close a loop of
    // counted links.
    bool SetNext(TsgController* pNext);

    std::int32_t GetRepeatType() const { return m_iRepeatType; }
    void SetRepeatType(std::int32_t iType) { m_iRepeatType = iType; }
    float GetMinTime() const { return m_fMinTime; }
    void SetMinTime(float fTime) { m_fMinTime = fTime; }
    float GetMaxTime() const { return m_fMaxTime; }
    void SetMaxTime(float fTime) { m_fMaxTime = fTime; }
    float GetPhase() const { return m_fPhase; }
    void SetPhase(float fPhase) { m_fPhase = fPhase; }
    float GetFrequency() const { return m_fFrequency; }
    void SetFrequency(float fFrequency) { m_fFrequency = fFrequency; }
    std::int32_t GetMode() const { return m_iMode; }
    void SetMode(std::int32_t iMode) { m_iMode = iMode; }
    bool IsActive() const { return m_bActive; }
    // The controller pass it last ran in (tsg_controller_run.h); 0 for none.
    std::uint64_t GetLastPass() const { return m_uLastPass; }
    void SetLastPass(std::uint64_t uPass) { m_uLastPass = uPass; }

protected:
    friend struct TsgControllerLinks;
    std::int32_t m_iRepeatType = CLAMP;
    float m_fMinTime = 0.0f;
    float m_fMaxTime = 0.0f;
    float m_fPhase = 0.0f;
    float m_fFrequency = 1.0f;
    TsgPlainPointer<TsgObject> m_pObject;
    TsgHeldPointer<TsgController> m_spNext{this};
    bool m_bActive = true;
    std::int32_t m_iMode = TRANSFORM;

private:
    std::uint64_t m_uLastPass = 0;
};

// A controller chain's links, for the one chain logic.
struct TsgControllerLinks {
    static TsgHeldPointer<TsgController>& Next(TsgController* p) { return p->m_spNext; }
    static TsgObject* Owner(const TsgController* p) { return p->GetObject(); }
    static void SetOwner(TsgController* p, TsgObject* pOwner) { p->SetObject(pOwner); }
};
using TsgControllerChain = TsgChain<TsgController, TsgControllerLinks>;

TSG_REGISTER_ABSTRACT_STREAM_CLASS(TsgController)
