#pragma once
// Morph targets and IK lists set past the checked setters, as a subclass
// writing its fields can: the loops the setters refuse, for the tests of
// what a load makes of them.

#include "engine/animation/geometry/tsg_ik_controller.h"
#include "engine/animation/geometry/tsg_morph_kiro_controller.h"

namespace raw_links {

struct MorphFields : TsgMorphKiroController {
    static constexpr auto TARGETS = &MorphFields::m_aspTargets;
};

// Appends a morph target whatever loop it closes.
inline void addMorphTarget(TsgMorphKiroController* pMorph, TsgGeometry* pTarget)
{
    auto& aspTargets = pMorph->*MorphFields::TARGETS;
    aspTargets.emplace_back(pMorph);
    aspTargets.back() = pTarget;
}

struct IKFields : TsgIKController {
    static constexpr auto JOINTS = &IKFields::m_aspJoints;
    static constexpr auto GOALS = &IKFields::m_aspGoals;
};

// Appends a joint (a goal) whatever loop it closes.
inline void addJoint(TsgIKController* pIK, TsgIKJoint* pJoint)
{
    auto& aspJoints = pIK->*IKFields::JOINTS;
    aspJoints.emplace_back(pIK);
    aspJoints.back() = pJoint;
}
inline void addGoal(TsgIKController* pIK, TsgIKGoal* pGoal)
{
    auto& aspGoals = pIK->*IKFields::GOALS;
    aspGoals.emplace_back(pIK);
    aspGoals.back() = pGoal;
}

}  // namespace raw_links
