#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/tsg_smart_pointer.h"
#include "engine/math/tsg_vector3f.h"
#include "engine/scene/tsg_spatial.h"

class TsgCamera;
class TsgNode;
class TsgPortal;
class TsgRenderer;
struct TsgRenderStateStacks;

// The one walk over the hierarchy that every pass takes (world update,
// placement, controller passes, render states, draw and the multi-pass
// draws, pick, name searches, visits): a loop with a stack of its own, so
// a chain of any depth is walked whole.
//
// A node hands a pass on to the spatials it lists (TsgNode::PassOn). A
// child has one slot of one node, and names that node as its parent: the
// calls that link children refuse a spatial a slot lists already (the
// node's IsListed), and a load keeps one holder of a child and refuses the
// others (children are sole targets, engine/core/tsg_link_plan.h). So the
// parent a pass enters a child from is the one node that lists it, the one
// a detach from any other node leaves it, and the one a save writes and a
// load gives back. A child is entered only from the node it names, and
// each spatial at most once per walk, so a shape built past the calls (a
// child in two slots) is still updated, drawn and run once per pass, and
// diamonds cost what their nodes do. A spatial reached otherwise (a room
// through a portal, the room the eye is in) is entered once per walk too.
// A collection by name (COLLECT) meets objects in the walk's order, and
// TsgObject::CollectByName lists each once, where it was met first,
// however many spatials, slots or links reach it (a child that is also a
// mirror, a receiver or a caster; a state two spatials share); a search
// (FIND) answers the first match in the same order.
// A walk may start inside another one's visit (a multi-pass node draws its
// held subtree, a billboard places its children when drawn): a spatial
// that a walk of the same pass is inside is never entered again, so a link
// that leads back ends there, and walks nest at most MAX_NESTED deep (a
// chain of multi-pass nodes each holding the next): a deeper one is not
// run, and the outermost walk says so once on the debug output, as a load
// says what it refused.
class TsgWalkPass {
public:
    enum Kind : std::uint8_t { UPDATE, PLACE, PREPROCESS, POSTPROCESS, STATES, DRAW, PICK, FIND, COLLECT, VISIT };

    explicit TsgWalkPass(Kind eKind) : m_eKind(eKind) {}

    Kind m_eKind;
    // Where the walk started; what a node does there may differ (a
    // billboard places its children only when it is the one placed).
    TsgSpatial* m_pRoot = nullptr;
    float m_fTime = 0.0f;
    TsgRenderer* m_pRenderer = nullptr;
    TsgCamera* m_pCamera = nullptr;
    TsgRenderStateStacks* m_pStacks = nullptr;
    // Whether the root pushes its own states (not when a node hands the
    // stacks to its children).
    bool m_bRootStates = true;
    TsgVector3f m_vOrigin;
    TsgVector3f m_vDirection;
    TsgSpatial::PickArray* m_pPicks = nullptr;
    const char* m_sName = nullptr;
    TsgObject* m_pFound = nullptr;
    std::vector<TsgObject*>* m_pCollected = nullptr;
    std::function<void(TsgSpatial*)> m_visit;
};

// What a node lists for a pass, in the order the pass takes them.
class TsgWalkList {
public:
    // How an entry is entered: as a child (a draw honours its flags and
    // gives the camera's plane mask back), as a child drawn past its flags,
    // or not from a parent at all (once per walk): through a portal, whose
    // planes bound what is drawn beyond it, or by a jump.
    enum How : std::uint8_t { CHILD, DIRECT, PORTAL, JUMP };

    struct Entry {
        TsgSmartPointer<TsgSpatial> m_spSpatial;
        TsgPortal* m_pPortal;
        How m_eHow;
    };

    explicit TsgWalkList(std::vector<Entry>& aEntries) : m_aEntries(aEntries) {}

    void Child(TsgSpatial* pChild) { Add(pChild, nullptr, CHILD); }
    void Direct(TsgSpatial* pChild) { Add(pChild, nullptr, DIRECT); }
    void Through(TsgPortal* pPortal, TsgSpatial* pBeyond) { Add(pBeyond, pPortal, PORTAL); }
    void Jump(TsgSpatial* pSpatial) { Add(pSpatial, nullptr, JUMP); }

private:
    void Add(TsgSpatial* p, TsgPortal* pPortal, How eHow)
    {
        if (p != nullptr) {
            m_aEntries.push_back({p, pPortal, eHow});
        }
    }
    std::vector<Entry>& m_aEntries;
};

namespace TsgHierarchyWalk {

constexpr int MAX_NESTED = 128;

// Walks the pass from the root; eHow says how the root itself is entered
// (CHILD: a draw honours its flags; DIRECT: past them). False when the root
// was not entered (none, already inside a walk of this pass, nested too
// deep, or skipped by its flags).
bool Run(TsgWalkPass& pass, TsgSpatial* pRoot, TsgWalkList::How eHow = TsgWalkList::DIRECT);

// The spatial and its ancestors placed as at another time, root first:
// each one's TRANSFORM controllers at fTime, then its own world forms; no
// time update of states or effects, no other spatial. What a draw that
// looks back in time (a trail) moves, and moves back.
void PlacePathAt(TsgSpatial* pSpatial, float fTime);

// How many spatials walks have entered on this thread, for tests and
// benches that check a walk's cost.
std::uint64_t EnteredCount();

}  // namespace TsgHierarchyWalk
