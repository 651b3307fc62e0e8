#pragma once

#include <cstdint>
#include <vector>

#include "engine/animation/geometry/tsg_ik_goal.h"
#include "engine/animation/geometry/tsg_ik_joint.h"
#include "engine/animation/geometry/tsg_pointer_set.h"
#include "engine/core/tsg_controller.h"
#include "engine/core/tsg_smart_pointer.h"

TSG_TYPE_RECORD(TsgIKController, TsgController);

// Moves a chain of joints so that the goals' effectors approach their
// targets: each update visits the joints a number of times and keeps every
// single-axis translation or rotation step that lowers the summed squared
// distance. The time is not used.
class TsgIKController : public TsgController {
public:
    enum Order : std::int32_t { END_TO_ROOT = 0, ROOT_TO_END = 1 };
    // More passes per update than any chain needs; beyond it a count is
    // damage, not data.
    static constexpr std::int32_t MAX_ITERATIONS = 4096;
    // The work of one update: passes x joints x (goals + spatials refreshed
    // after a step). A record that asks for more is solved with fewer
    // passes, and says so once; a chain of which not even one pass fits
    // visits as many joints as fit (at least one) and the next update goes
    // on from there, so every chain moves toward its goals.
    static constexpr std::int64_t MAX_WORK = 1 << 18;

    using JointList = std::vector<TsgSmartPointer<TsgIKJoint>>;
    using GoalList = TsgIKJoint::GoalList;

    TsgIKController();
    TsgIKController(JointList aspJoints, GoalList aspGoals, std::int32_t iIterations, std::int32_t iOrder);

    const TsgTypeRecord* getTypeRecord() const override;
    // Joint and goal counts beyond the data, a joint named twice, and
    // iteration counts below 0 or above MAX_ITERATIONS fail the load.
    void Load(TsgStream& stream, TsgStreamLink* pLink) override;
    // A link that names no joint (goal) leaves its entry empty.
    void ResolveLinks(TsgStream& stream, TsgStreamLink* pLink) override;
    bool CollectForSave(TsgStream& stream) override;
    void Save(TsgStream& stream) const override;
    TsgStringTreePtr BuildStringTree(bool bFull) override;
    std::size_t GetHeapSize() const override;
    std::size_t GetStreamedSize() const override;
    // Empty entries, joints without a spatial and goals without both ends
    // are skipped.
    bool Update(float fTime) override;

    // The summed squared distance of the complete goals.
    float GoalError() const;

    using HeldJoints = std::vector<TsgHeldPointer<TsgIKJoint>>;
    using HeldGoals = TsgIKJoint::HeldGoals;
    const HeldJoints& GetJoints() const { return m_aspJoints; }
    const HeldGoals& GetGoals() const { return m_aspGoals; }
    // Appends a joint (or a goal); false, nothing changed, for none or one
    // that would close a loop of counted links (a joint whose controller
    // chain holds this controller).
    bool AddJoint(TsgIKJoint* pJoint);
    bool AddGoal(TsgIKGoal* pGoal);
    void ClearJointsAndGoals();
    std::int32_t GetIterations() const { return m_iIterations; }
    void SetIterations(std::int32_t i) { m_iIterations = i; }
    std::int32_t GetOrder() const { return m_iOrder; }
    void SetOrder(std::int32_t i) { m_iOrder = i; }

    static TsgStringTreePtr ExpandStringTree(TsgObject* pObject, bool bFull);

private:
    void VisitJoint(TsgIKJoint& joint, float& fBest);
    // The world triples of every joint and all below it, each spatial once:
    // from the joints with no joint above them. The count refreshed.
    std::int64_t RefreshChain();
    // The visits of joints with a spatial an update makes: the iterations'
    // passes, or as many as MAX_WORK allows (whole passes when one fits),
    // at least one.
    std::int64_t GetVisitsWithin(std::int64_t iJoints, std::int64_t iRefreshed) const;

protected:
    HeldJoints m_aspJoints;  // root to end
    HeldGoals m_aspGoals;

private:
    std::int32_t m_iIterations = 0;
    std::int32_t m_iOrder = END_TO_ROOT;
    bool m_bWorkWarned = false;
    // Where in the visiting order the next update goes on when not even
    // one pass fits in an update.
    std::int64_t m_iNextVisit = 0;
    // Scratch of RefreshChain, kept so that an update allocates nothing:
    // spatials with a joint at or above them, spatials with none, a path.
    TsgPointerSet m_kUnderJoint;
    TsgPointerSet m_kFree;
    std::vector<const TsgSpatial*> m_apPath;
};

TSG_REGISTER_STREAM_CLASS(TsgIKController)
