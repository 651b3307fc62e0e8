/*
 * Draw turns bytes into bounded choices, and Graph spends them in three stages: it makes objects,
 * links them at random, then picks the roots. Making comes first because links and roots are drawn
 * from the objects already kept. linksOf reads one object's outgoing links as plain records, which
 * a caller can follow from the roots to walk the graph, loops included. The graph holds a counted
 * pointer to each object it keeps, so links can be cut in any order during the release without an
 * object vanishing midway.
 */
#pragma once
// Random object graphs built through the engine's own calls, from a source
// of bytes (a seeded generator or a fuzzer's input): nodes, meshes (some
// sharing containers), gloss maps, effect chains, controller chains of
// several kinds, render and texture states, IK joints and goals; linked by
// children, effects, controllers and their next links (so chains share
// tails and loop), morph targets, IK lists, kiro parts, controllers' and
// effects' objects, several top-level objects. A call the engine refuses is
// left refused. Each object's links can be listed (counted or plain, sole
// or not), so a test can compare a graph with what a load made of it.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/animation/geometry/tsg_ik_controller.h"
#include "engine/animation/geometry/tsg_ik_goal.h"
#include "engine/animation/geometry/tsg_ik_joint.h"
#include "engine/animation/geometry/tsg_keyframe_controller.h"
#include "engine/animation/geometry/tsg_morph_kiro_controller.h"
#include "engine/animation/tsg_float_kiro_controller.h"
#include "engine/core/tsg_smart_data_container.h"
#include "engine/core/tsg_stream_link.h"
#include "engine/geometry/tsg_tri_mesh.h"
#include "engine/multipass/tsg_gloss_map.h"
#include "engine/render/opengl/tsg_effect_model.h"
#include "engine/render/tsg_alpha_state.h"
#include "engine/render/tsg_image.h"
#include "engine/render/tsg_texture.h"
#include "engine/render/tsg_texture_state.h"
#include "engine/scene/tsg_node.h"

namespace link_graph {

// Draws numbers from bytes; past the end every draw is 0.
class Draw {
public:
    explicit Draw(std::function<std::uint8_t()> next) : m_next(std::move(next)) {}
    // 0 .. uBound - 1.
    std::size_t Below(std::size_t uBound)
    {
        // With one choice or none there is nothing to decide, so no byte is spent. Bytes are thus
        // used up at a rate that depends on what the graph holds so far.
        if (uBound <= 1) {
            return 0;
        }
        std::size_t uValue = m_next();
        // One byte covers bounds up to 256; a larger bound takes a second byte as the low half.
        // With a bound of 300, bytes 2 and 5 make 517, and 517 % 300 gives 217. The remainder
        // favours low results slightly: with a bound of 12, results 0 to 3 come from 22 byte
        // values each, the others from 21.
        if (uBound > 256) {
            uValue = uValue << 8 | m_next();
        }
        return uValue % uBound;
    }

private:
    std::function<std::uint8_t()> m_next;
};

// One outgoing link as seen from its holder. The pointer is plain, so a record keeps nothing alive
// and must not outlast the graph or scene it was read from. linksOf fills the fields by position,
// so their order here matters.
struct Link {
    TsgObject* m_pTo;
    // Counted links keep their target alive; the check of a load demands that those kept form no
    // loop.
    bool m_bCounted;
    // A sole target may have one holder at most in a loaded scene. Random linking may give it
    // several here, for instance when two controllers get the same next one.
    bool m_bSole;
    // An effect's stored target: a load makes the spatial whose chain holds
    // the effect its target, whatever was stored.
    bool m_bTarget = false;
    // What the holder is without a counted one.
    TsgLinkRole m_eRole = TsgLinkRole::PART;
};

// Every link the object holds now, in no promised order; none left out.
inline std::vector<Link> linksOf(TsgObject* p)
{
    std::vector<Link> aLinks;
    // The check of a load tells roles apart: where a held object's loop could have been broken at
    // an onward link, a dropped data link is a failure. A wrong role here would therefore change
    // the verdict.
    constexpr TsgLinkRole ONWARD = TsgLinkRole::ONWARD;
    constexpr TsgLinkRole DATA = TsgLinkRole::DATA;
    auto add = [&](TsgObject* pTo, bool bCounted, bool bSole, bool bTarget = false,
                   TsgLinkRole eRole = TsgLinkRole::PART) {
        // Getters below may give null for an unset link or empty slot; dropping it here spares
        // each caller a test.
        if (pTo != nullptr) {
            aLinks.push_back({pTo, bCounted, bSole, bTarget, eRole});
        }
    };
    // Only the head of the chain belongs to the object. Later controllers are listed as the next
    // link of the one before them.
    add(p->GetFirstController(), true, true);
    // The casts are separate tests rather than else branches, so an object that is several of
    // these classes gets the links of each.
    if (auto* pController = TsgObject::CastTo<TsgController>(p)) {
        add(pController->GetObject(), false, false);
        add(pController->GetNext(), true, true, false, ONWARD);
    }
    if (auto* pKiro = TsgObject::CastTo<TsgKiroController>(p)) {
        for (const auto& pPart : pKiro->GetParts()) {
            add(pPart.Get(), false, false);
        }
    }
    if (auto* pMorph = TsgObject::CastTo<TsgMorphKiroController>(p)) {
        // A target listed twice gives two equal records. The check gathers links in a multiset, so
        // it notices if a load keeps one more than the graph had.
        for (const auto& spTarget : pMorph->GetMorphTargets()) {
            add(spTarget.Get(), true, false, false, ONWARD);
        }
    }
    if (auto* pIK = TsgObject::CastTo<TsgIKController>(p)) {
        for (const auto& spJoint : pIK->GetJoints()) {
            add(spJoint.Get(), true, false, false, ONWARD);
        }
        for (const auto& spGoal : pIK->GetGoals()) {
            add(spGoal.Get(), true, false, false, ONWARD);
        }
    }
    if (auto* pJoint = TsgObject::CastTo<TsgIKJoint>(p)) {
        add(pJoint->GetObject(), false, false);
    }
    if (auto* pGoal = TsgObject::CastTo<TsgIKGoal>(p)) {
        add(pGoal->GetTarget(), false, false);
        add(pGoal->GetEffector(), false, false);
    }
    if (auto* pEffect = TsgObject::CastTo<TsgEffectState>(p)) {
        // The one link marked as a stored target, so that a walk can choose to leave it out.
        add(pEffect->GetTargetObject(), false, false, true);
        add(pEffect->GetNext(), true, true, false, ONWARD);
    }
    if (auto* pSpatial = TsgObject::CastTo<TsgSpatial>(p)) {
        add(pSpatial->GetFirstEffect(), true, true);
        for (TsgRenderState* pState : pSpatial->GetRenderStates()) {
            add(pState, true, false);
        }
    }
    if (auto* pNode = TsgObject::CastTo<TsgNode>(p)) {
        for (std::int32_t i = 0; i < pNode->GetQuantity(); ++i) {
            add(pNode->GetChild(i).Get(), true, true);
        }
    }
    if (auto* pGloss = TsgObject::CastTo<TsgGlossMap>(p)) {
        add(pGloss->GetChild(), true, false);
        add(pGloss->GetTextureState(), true, false);
        add(pGloss->GetBlendingState(), true, false);
    }
    if (auto* pMesh = TsgObject::CastTo<TsgTriMesh>(p)) {
        add(pMesh->GetVertexContainer(), true, false, false, DATA);
        add(pMesh->GetNormalContainer(), true, false, false, DATA);
        add(pMesh->GetColorContainer(), true, false, false, DATA);
        add(pMesh->GetIndexContainer(), true, false, false, DATA);
    }
    if (auto* pTextures = TsgObject::CastTo<TsgTextureState>(p)) {
        for (std::int32_t i = 0; i < TsgTextureState::MAX_UNITS; ++i) {
            add(pTextures->GetTexture(i), true, false);
        }
    }
    if (auto* pTexture = TsgObject::CastTo<TsgTexture>(p)) {
        add(pTexture->GetImage(), true, false, false, DATA);
    }
    return aLinks;
}

// A graph and everything made for it. Its objects' counted links may loop,
// so the graph lets go of every link it can set before it releases them.
class Graph {
public:
    Graph() = default;
    // A copy would hold the same objects, and the first of the two to be destroyed would cut the
    // links of the other.
    Graph(const Graph&) = delete;
    Graph& operator=(const Graph&) = delete;
    ~Graph() { Release(); }

    const std::vector<TsgObject*>& GetRoots() const { return m_aRoots; }
    // Counts entries, not distinct objects: a container shared by two meshes is kept once for each
    // mesh.
    std::size_t GetObjectCount() const { return m_aspMade.size(); }

    // From a source that gives only zeros this makes two nodes, takes no link step and picks the
    // first node as the single root.
    void Build(Draw& draw)
    {
        // Gives 2 to 24 rounds. Each round keeps one or two objects, so the list is never empty
        // when links and roots are drawn from it.
        const std::size_t uObjects = 2 + draw.Below(23);
        for (std::size_t i = 0; i < uObjects; ++i) {
            Make(draw);
        }
        // Up to three steps for each entry. The list has 48 entries at most, which makes the bound
        // 145, so one byte decides.
        const std::size_t uSteps = draw.Below(3 * m_aspMade.size() + 1);
        for (std::size_t i = 0; i < uSteps; ++i) {
            Link(draw);
        }
        const std::size_t uRoots = 1 + draw.Below(3);
        for (std::size_t i = 0; i < uRoots; ++i) {
            TsgObject* p = m_aspMade[draw.Below(m_aspMade.size())].Get();
            // The same object may be drawn again; it is listed once, so there are one to three
            // roots.
            if (std::find(m_aRoots.begin(), m_aRoots.end(), p) == m_aRoots.end()) {
                m_aRoots.push_back(p);
            }
        }
    }

    // Lets go of every link the calls can set, then of the objects.
    void Release()
    {
        // Chains first, so no walk along one meets a loop.
        for (auto& sp : m_aspMade) {
            if (auto* pController = TsgObject::CastTo<TsgController>(sp.Get())) {
                pController->SetNext(nullptr);
            }
            if (auto* pEffect = TsgObject::CastTo<TsgEffectState>(sp.Get())) {
                pEffect->SetNext(nullptr);
            }
        }
        for (auto& sp : m_aspMade) {
            TsgObject* p = sp.Get();
            while (TsgController* pController = p->GetFirstController()) {
                // A refused detach leaves the same controller at the head, and without the break
                // this loop would never end.
                if (!p->DetachController(pController)) {
                    break;
                }
            }
            // Kiro parts and the objects of controllers, joints and goals stay set: linksOf lists
            // them as not counted, so they cannot hold a loop together.
            if (auto* pMorph = TsgObject::CastTo<TsgMorphKiroController>(p)) {
                pMorph->GetMorphTargets().clear();
            }
            if (auto* pIK = TsgObject::CastTo<TsgIKController>(p)) {
                pIK->GetJoints().clear();
                pIK->GetGoals().clear();
            }
            if (auto* pSpatial = TsgObject::CastTo<TsgSpatial>(p)) {
                pSpatial->RemoveAllRenderStates();
                while (TsgEffectState* pEffect = pSpatial->GetFirstEffect()) {
                    if (!pSpatial->DetachEffect(pEffect)) {
                        break;
                    }
                }
            }
            if (auto* pNode = TsgObject::CastTo<TsgNode>(p)) {
                for (std::int32_t i = 0; i < pNode->GetQuantity(); ++i) {
                    pNode->DetachChildAt(i);
                }
            }
        }
        // The roots are plain pointers, so they go before the objects they point to.
        m_aRoots.clear();
        m_aspMade.clear();
    }

private:
    template <class T>
    std::vector<T*> All() const
    {
        std::vector<T*> a;
        for (const auto& sp : m_aspMade) {
            if (auto* p = TsgObject::CastTo<T>(sp.Get())) {
                a.push_back(p);
            }
        }
        return a;
    }

    template <class T>
    T* Any(Draw& draw) const
    {
        // The list follows the order of making, so the same bytes pick the same object. Null means
        // nothing of that class exists yet, and then no byte is spent.
        const std::vector<T*> a = All<T>();
        return a.empty() ? nullptr : a[draw.Below(a.size())];
    }

    TsgObject* AnyObject(Draw& draw) const { return m_aspMade[draw.Below(m_aspMade.size())].Get(); }

    // Whether a chain from p ends: attaching walks to its end.
    template <class T>
    static bool Ends(T* p)
    {
        std::vector<T*> aSeen;
        for (; p != nullptr; p = p->GetNext()) {
            // For a chain A, B, A the third step finds A already seen and gives false. An empty
            // chain ends at once and gives true.
            if (std::find(aSeen.begin(), aSeen.end(), p) != aSeen.end()) {
                return false;
            }
            aSeen.push_back(p);
        }
        return true;
    }

    // Adds a holder to p, which may have others already, as a mesh's container does.
    void Keep(TsgObject* p) { m_aspMade.emplace_back(p); }

    void Make(Draw& draw)
    {
        switch (draw.Below(12)) {
        case 0:
        case 1:
            Keep(new TsgNode);
            break;
        case 2: {
            // About half the meshes try to share both containers of an earlier mesh; with no
            // earlier mesh they get new ones.
            TsgTriMesh* pShared = draw.Below(2) == 0 ? Any<TsgTriMesh>(draw) : nullptr;
            auto* pPoints = pShared != nullptr ? pShared->GetVertexContainer() : new TsgSmartVector3fDataContainer;
            auto* pIndices = pShared != nullptr ? pShared->GetIndexContainer() : new TsgSmartIntDataContainer;
            if (pShared == nullptr) {
                pPoints->GetArray() = {TsgVector3f(0, 0, 0), TsgVector3f(1, 0, 0), TsgVector3f(0, 1, 0)};
                pIndices->GetArray() = {0, 1, 2};
            }
            // The 3 and the 1 fit the three points and the single index triple. Shared containers
            // come from a mesh made here, so they fit too.
            auto* pMesh = new TsgTriMesh(3, pPoints, nullptr, nullptr, nullptr, 1, pIndices, nullptr, nullptr,
                                         nullptr, nullptr, nullptr, nullptr, nullptr);
            Keep(pMesh);
            // Kept in its own right, the container can be drawn as a root, a kiro part or a holder
            // of controllers.
            Keep(pMesh->GetVertexContainer());
            break;
        }
        case 3:
            if (TsgSpatial* pHeld = Any<TsgSpatial>(draw)) {
                // The held spatial was made earlier, so these links alone cannot form a loop. That
                // matters because Release does not cut them.
                Keep(new TsgGlossMap(pHeld, new TsgTexture, 0));
            } else {
                // Without a spatial to hold, a node is made instead, so the round still adds an
                // object.
                Keep(new TsgNode);
            }
            break;
        case 4:
        case 5:
            Keep(new TsgEffectModel);
            break;
        case 6:
            Keep(new TsgMorphKiroController);
            break;
        case 7:
            Keep(new TsgFloatKiroController);
            break;
        case 8:
            Keep(new TsgKeyframeController);
            break;
        case 9:
            Keep(new TsgIKController);
            // The cast gives both branches one pointer type. The joint or goal is not yet tied to
            // the controller, and its spatials are null if none has been made.
            Keep(draw.Below(2) == 0 ? static_cast<TsgObject*>(new TsgIKJoint(Any<TsgSpatial>(draw)))
                                    : new TsgIKGoal(Any<TsgSpatial>(draw), Any<TsgSpatial>(draw), 1.0f));
            break;
        case 10:
            Keep(new TsgAlphaState);
            break;
        default: {
            auto* pTextures = new TsgTextureState;
            auto* pTexture = new TsgTexture;
            pTexture->SetImage(new TsgImage);
            pTextures->SetTexture(0, pTexture);
            Keep(pTextures);
            Keep(pTexture->GetImage());
            break;
        }
        }
    }

    void Link(Draw& draw)
    {
        switch (draw.Below(12)) {
        case 0:
        case 1:
            if (TsgNode* pNode = Any<TsgNode>(draw)) {
                // The child may be the node itself or one of its ancestors; whatever AttachChild
                // then does is accepted.
                if (TsgSpatial* pChild = Any<TsgSpatial>(draw)) {
                    pNode->AttachChild(pChild);
                }
            }
            break;
        case 2:
            if (TsgController* pController = Any<TsgController>(draw)) {
                TsgObject* pHolder = AnyObject(draw);
                // Setting next links at random can close a chain into a loop, and attaching to
                // such a chain would walk it forever.
                if (Ends(pHolder->GetFirstController())) {
                    pHolder->AttachController(pController);
                }
            }
            break;
        case 3:
            if (TsgController* pController = Any<TsgController>(draw)) {
                // The draw includes pController itself, so a chain may loop on one element. It
                // cannot give null, as at least one controller exists.
                pController->SetNext(Any<TsgController>(draw));
            }
            break;
        case 4:
            if (TsgController* pController = Any<TsgController>(draw)) {
                pController->SetObject(AnyObject(draw));
            }
            break;
        case 5:
            if (TsgSpatial* pSpatial = Any<TsgSpatial>(draw)) {
                TsgEffectState* pEffect = Any<TsgEffectState>(draw);
                if (pEffect != nullptr && Ends(pSpatial->GetFirstEffect())) {
                    pSpatial->AttachEffect(pEffect);
                }
            }
            break;
        case 6:
            if (TsgEffectState* pEffect = Any<TsgEffectState>(draw)) {
                pEffect->SetNext(Any<TsgEffectState>(draw));
            }
            break;
        case 7:
            if (TsgMorphKiroController* pMorph = Any<TsgMorphKiroController>(draw)) {
                if (TsgGeometry* pTarget = Any<TsgGeometry>(draw)) {
                    pMorph->GetMorphTargets().emplace_back(pTarget);
                }
            }
            break;
        case 8:
            if (TsgKiroController* pKiro = Any<TsgKiroController>(draw)) {
                pKiro->GetParts().emplace_back(AnyObject(draw));
            }
            break;
        case 9:
            if (TsgIKController* pIK = Any<TsgIKController>(draw)) {
                if (draw.Below(2) == 0) {
                    // A joint listed twice is no controller a load takes.
                    TsgIKJoint* pJoint = Any<TsgIKJoint>(draw);
                    auto& aspJoints = pIK->GetJoints();
                    if (pJoint != nullptr && std::find(aspJoints.begin(), aspJoints.end(), pJoint) == aspJoints.end()) {
                        aspJoints.emplace_back(pJoint);
                    }
                } else if (TsgIKGoal* pGoal = Any<TsgIKGoal>(draw)) {
                    // Unlike joints, a goal may be listed more than once.
                    pIK->GetGoals().emplace_back(pGoal);
                }
            }
            break;
        case 10:
            if (TsgSpatial* pSpatial = Any<TsgSpatial>(draw)) {
                if (TsgRenderState* pState = Any<TsgRenderState>(draw)) {
                    pSpatial->SetRenderState(pState);
                }
            }
            break;
        default:
            if (TsgEffectState* pEffect = Any<TsgEffectState>(draw)) {
                // With no spatial in the graph this passes null.
                pEffect->SetTarget(Any<TsgSpatial>(draw));
            }
            break;
        }
    }

    // Holds the kept objects until Release, even those no root reaches.
    std::vector<TsgSmartPointer<TsgObject>> m_aspMade;
    std::vector<TsgObject*> m_aRoots;
};

}  // namespace link_graph
