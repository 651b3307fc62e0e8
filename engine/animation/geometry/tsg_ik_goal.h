#pragma once

#include "engine/core/tsg_object.h"
#include "engine/math/tsg_vector3f.h"

class TsgSpatial;

TSG_TYPE_RECORD(TsgIKGoal, TsgObject);

// A target spatial that an effector spatial should reach, weighted. Both
// are plain pointers into the scene.
class TsgIKGoal : public TsgObject {
public:
    TsgIKGoal() = default;
    TsgIKGoal(TsgSpatial* pTarget, TsgSpatial* pEffector, float fWeight);

    const TsgTypeRecord* getTypeRecord() const override;
    void Load(TsgStream& stream, TsgStreamLink* pLink) override;
    // A link that names no spatial leaves the end empty.
    void ResolveLinks(TsgStream& stream, TsgStreamLink* pLink) override;
    bool CollectForSave(TsgStream& stream) override;
    void Save(TsgStream& stream) const override;
    TsgStringTreePtr BuildStringTree(bool bFull) override;
    std::size_t GetHeapSize() const override;
    std::size_t GetStreamedSize() const override;

    // Both ends present: a goal without one takes no part in a solve.
    bool IsComplete() const { return m_pTarget != nullptr && m_pEffector != nullptr; }
    // World translations of the two ends (of a complete goal).
    const TsgVector3f& GetTargetPosition() const;
    const TsgVector3f& GetEffectorPosition() const;
    float SquaredDistance() const;

    TsgSpatial* GetTarget() const { return m_pTarget; }
    void SetTarget(TsgSpatial* p) { m_pTarget = p; }
    TsgSpatial* GetEffector() const { return m_pEffector; }
    void SetEffector(TsgSpatial* p) { m_pEffector = p; }
    float GetWeight() const { return m_fWeight; }
    void SetWeight(float f) { m_fWeight = f; }

    static TsgStringTreePtr ExpandStringTree(TsgObject* pObject, bool bFull);

private:
    TsgPlainPointer<TsgSpatial> m_pTarget;
    TsgPlainPointer<TsgSpatial> m_pEffector;
    float m_fWeight = 1.0f;
};

TSG_REGISTER_STREAM_CLASS(TsgIKGoal)
