#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/tsg_object.h"
#include "engine/core/tsg_smart_pointer.h"
#include "engine/math/tsg_quaternionf.h"
#include "engine/math/tsg_vector3f.h"

class TsgIKGoal;
class TsgSpatial;

TSG_TYPE_RECORD(TsgIKJoint, TsgObject);

// One joint of an IK chain: the spatial it drives (a plain pointer into the
// scene) and, per axis of the parent, whether and within which limits and
// with which damping that spatial may translate and rotate.
class TsgIKJoint : public TsgObject {
public:
    using GoalList = std::vector<TsgSmartPointer<TsgIKGoal>>;
    // The goals as a controller holds them.
    using HeldGoals = std::vector<TsgHeldPointer<TsgIKGoal>>;

    TsgIKJoint();
    explicit TsgIKJoint(TsgSpatial* pObject);

    const TsgTypeRecord* getTypeRecord() const override;
    void Load(TsgStream& stream, TsgStreamLink* pLink) override;
    // A link that names no spatial leaves the joint without one.
    void ResolveLinks(TsgStream& stream, TsgStreamLink* pLink) override;
    bool CollectForSave(TsgStream& stream) override;
    void Save(TsgStream& stream) const override;
    TsgStringTreePtr BuildStringTree(bool bFull) override;
    std::size_t GetHeapSize() const override;
    std::size_t GetStreamedSize() const override;

    // The world triple of the driven spatial from its local transform; the
    // scaled form also sets the world scale. IK never changes scales, so
    // both recompute the same triple.
    void RefreshWorldScaled();
    void RefreshWorld();
    // The world triples of the driven spatial and everything below it, so
    // that effectors that are not joints follow a step; the count of
    // spatials refreshed.
    std::int64_t RefreshSubtree();
    // Axis k of the parent in world space (the unit axis without a parent).
    TsgVector3f ParentAxis(int k) const;
    // One step along (about) parent axis k that lowers the summed squared
    // distance of the goals below best: written into the driven spatial
    // (clamped to the limits) and best lowered; false leaves all as it was.
    bool TryTranslate(int k, const GoalList& aGoals, float& fBest) { return TryTranslateIn(k, aGoals, fBest); }
    bool TryTranslate(int k, const HeldGoals& aGoals, float& fBest) { return TryTranslateIn(k, aGoals, fBest); }
    // The rotation limits of axis k bound how far the local rotation is
    // turned about parent axis k (its twist about that axis); a step about
    // one axis that would carry another rotating axis further out of its
    // limits is refused.
    bool TryRotate(int k, const GoalList& aGoals, float& fBest) { return TryRotateIn(k, aGoals, fBest); }
    bool TryRotate(int k, const HeldGoals& aGoals, float& fBest) { return TryRotateIn(k, aGoals, fBest); }
    template <class List>
    bool TryTranslateIn(int k, const List& aGoals, float& fBest);
    template <class List>
    bool TryRotateIn(int k, const List& aGoals, float& fBest);
    // How far the angle of q about axis k lies outside that axis' rotation
    // limits (0 inside them).
    float OutsideRotationLimits(const TsgQuaternionf& q, int k) const;

    void SetTranslationLimits(int iAxis, float fMin, float fMax);
    void SetRotationLimits(int iAxis, float fMin, float fMax);

    TsgSpatial* GetObject() const { return m_pObject; }
    void SetObject(TsgSpatial* p) { m_pObject = p; }

    bool m_abAllowTranslation[3] = {false, false, false};
    float m_afMinTranslation[3];
    float m_afMaxTranslation[3];
    float m_afDampTranslation[3] = {1.0f, 1.0f, 1.0f};
    bool m_abAllowRotation[3] = {false, false, false};
    float m_afMinRotation[3];
    float m_afMaxRotation[3];
    float m_afDampRotation[3] = {1.0f, 1.0f, 1.0f};

    static TsgStringTreePtr ExpandStringTree(TsgObject* pObject, bool bFull);

private:
    // Rounding a turn may move another axis' angle by.
    static constexpr float LIMIT_SLACK = 1e-5f;

    TsgPlainPointer<TsgSpatial> m_pObject;
};

TSG_REGISTER_STREAM_CLASS(TsgIKJoint)
