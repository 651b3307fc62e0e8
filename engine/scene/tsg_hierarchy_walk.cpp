/*
 * Runs one pass over a scene graph with an explicit stack instead of recursion. For each spatial,
 * Enter does the pass's step on the way down and lets a node list its successors; once these are
 * finished, Leave does the step on the way up. Frames index into one shared entry array, so a
 * frame's entries sit above those of its parent and are dropped when it ends. Open bits and a
 * serial on the spatials stop cycles and repeated visits. Nested walks each get their own buffers
 * and serial, up to a fixed depth.
 */
#include "engine/scene/tsg_hierarchy_walk.h"

#include <cstdio>
#include <memory>
#include <optional>

#include "engine/cameras_lights/tsg_camera.h"
#include "engine/core/tsg_chain_walk.h"
#include "engine/core/tsg_controller.h"
#include "engine/core/tsg_controller_run.h"
#include "engine/render/tsg_renderer.h"
#include "engine/scene/tsg_convex_region.h"
#include "engine/scene/tsg_node.h"
#include "engine/scene/tsg_portal.h"
#include "platform/debug_output.h"

// The walk reads and sets the spatials' walk marks and calls the nodes'
// protected steps.
struct TsgWalkAccess {
    static TsgNode* NodeOf(TsgSpatial* p) { return p->m_bNode ? static_cast<TsgNode*>(p) : nullptr; }
    static std::uint16_t& Open(TsgSpatial* p) { return p->m_uOpenPasses; }
    static std::uint32_t& Serial(TsgSpatial* p) { return p->m_uWalkSerial; }
    static bool NamesParent(const TsgSpatial* p, const TsgNode* pNode) { return p->m_pParent == pNode; }
    static void PlaceAttached(TsgNode* p) { p->PlaceAttached(); }
    static void PlaceSelf(TsgSpatial* p) { p->PlaceSelf(); }
};

namespace {

using Entry = TsgWalkList::Entry;

// One spatial being walked. m_uBegin to m_uEnd is its range in the entry array and m_uNext the
// entry to try next; the later fields keep what Leave must undo or compare.
struct Frame {
    TsgSpatial* m_pSpatial = nullptr;
    TsgNode* m_pNode = nullptr;
    std::size_t m_uBegin = 0;
    std::size_t m_uNext = 0;
    std::size_t m_uEnd = 0;
    TsgPortal* m_pPortal = nullptr;
    std::int32_t m_iPushed = 0;
    bool m_bMask = false;
    std::uint32_t m_uMask = 0;
    // Set by a child whose bound changed in the POSTPROCESS pass.
    bool m_bMoved = false;
    TsgSphere m_kBefore;
};

struct Buffers {
    std::vector<Frame> m_aFrames;
    std::vector<Entry> m_aEntries;
};

thread_local int t_iNesting = 0;
// Whether the outermost walk running has said it went past MAX_NESTED.
thread_local bool t_bToldNesting = false;
thread_local std::uint32_t t_uSerial = 0;
thread_local std::uint64_t t_uEntered = 0;

// One set per nesting level, kept for the next walk at that level.
Buffers& buffersAt(int iLevel)
{
    // Held by pointer, so the buffers an outer walk is using stay put when a deeper level makes
    // this vector grow.
    thread_local std::vector<std::unique_ptr<Buffers>> t_aBuffers;
    while (static_cast<int>(t_aBuffers.size()) <= iLevel) {
        t_aBuffers.push_back(std::make_unique<Buffers>());
    }
    return *t_aBuffers[static_cast<std::size_t>(iLevel)];
}

bool sameSphere(const TsgSphere& a, const TsgSphere& b)
{
    return a.m_vCenter.x == b.m_vCenter.x && a.m_vCenter.y == b.m_vCenter.y && a.m_vCenter.z == b.m_vCenter.z &&
           a.m_fRadius == b.m_fRadius;
}

void runControllers(TsgSpatial* p, std::int32_t iMode, float fTime)
{
    TsgRunControllers(p, fTime, iMode);
}

class Walk {
public:
    Walk(TsgWalkPass& pass, Buffers& buffers, std::uint32_t uSerial)
        : m_pass(pass), m_aFrames(buffers.m_aFrames), m_aEntries(buffers.m_aEntries),
          m_uSerial(uSerial), m_uBit(static_cast<std::uint16_t>(1u << pass.m_eKind))
    {
        m_aFrames.clear();
        m_aEntries.clear();
    }
    ~Walk()
    {
        // A search that stopped early leaves the spatials it was inside.
        for (const Frame& f : m_aFrames) {
            TsgWalkAccess::Open(f.m_pSpatial) &= static_cast<std::uint16_t>(~m_uBit);
        }
        m_aFrames.clear();
        m_aEntries.clear();
    }

    bool Run(TsgSpatial* pRoot, TsgWalkList::How eHow)
    {
        // A walk of the same kind already inside this spatial must not start again from it. Each
        // kind has its own bit: a kind of value 3 uses 1 << 3 = 8.
        if ((TsgWalkAccess::Open(pRoot) & m_uBit) != 0) {
            return false;
        }
        const bool bEntered = Enter(pRoot, eHow, nullptr);
        while (!m_aFrames.empty() && !m_bStop) {
            const std::size_t uTop = m_aFrames.size() - 1;
            Frame& top = m_aFrames[uTop];
            if (top.m_uNext < top.m_uEnd) {
                // The index moves on before Enter runs, as Enter may push a frame and leave top
                // dangling.
                const std::size_t uEntry = top.m_uNext++;
                if (MayEnter(m_aEntries[uEntry], top)) {
                    // The entry keeps the spatial alive until its frame ends.
                    Entry& e = m_aEntries[uEntry];
                    // The arguments are passed by value; the entries listed inside the call can
                    // reallocate the array and invalidate e.
                    Enter(e.m_spSpatial.Get(), e.m_eHow, e.m_pPortal);
                }
                continue;
            }
            Leave(uTop);
        }
        return bEntered;
    }

private:
    bool MayEnter(const Entry& e, const Frame& from) const
    {
        TsgSpatial* p = e.m_spSpatial.Get();
        // The open bit stops cycles, including those through an outer walk of the same kind. The
        // serial stops a second visit in this walk, so a spatial reached by two paths runs once.
        if ((TsgWalkAccess::Open(p) & m_uBit) != 0 || TsgWalkAccess::Serial(p) == m_uSerial) {
            return false;
        }
        // A listed child may have been moved or detached by a step that ran since; it is entered
        // only while it still names this node as parent.
        return (e.m_eHow != TsgWalkList::CHILD && e.m_eHow != TsgWalkList::DIRECT) ||
               TsgWalkAccess::NamesParent(p, from.m_pNode);
    }

    bool Enter(TsgSpatial* p, TsgWalkList::How eHow, TsgPortal* pPortal)
    {
        Frame f;
        f.m_pSpatial = p;
        f.m_pNode = TsgWalkAccess::NodeOf(p);
        f.m_uBegin = m_aEntries.size();
        bool bDescend = true;
        // A refused spatial gets no marks and no frame, so another path in the same walk may still
        // enter it.
        if (!EnterStep(f, eHow, pPortal, bDescend)) {
            return false;
        }
        // Marked once its own step ran: a walk that step starts (a billboard
        // placing its subtree) leaves it marked for this one.
        ++t_uEntered;
        TsgWalkAccess::Open(p) |= m_uBit;
        TsgWalkAccess::Serial(p) = m_uSerial;
        if (bDescend && f.m_pNode != nullptr && !m_bStop) {
            TsgWalkList list(m_aEntries);
            f.m_pNode->PassOn(m_pass, list);
        }
        f.m_uNext = f.m_uBegin;
        // A leaf lists nothing, so its begin and end are equal and the loop goes straight to
        // Leave.
        f.m_uEnd = m_aEntries.size();
        m_aFrames.push_back(f);
        return true;
    }

    // The pass's part on the way down; false when the spatial is not
    // entered at all, bDescend false when what it lists is left out.
    bool EnterStep(Frame& f, TsgWalkList::How eHow, TsgPortal* pPortal, bool& bDescend)
    {
        TsgSpatial* p = f.m_pSpatial;
        TsgNode* pNode = f.m_pNode;
        const float fTime = m_pass.m_fTime;
        switch (m_pass.m_eKind) {
        case TsgWalkPass::UPDATE:
            if (pNode != nullptr) {
                // A node does only its own part here, because the walk brings in its children;
                // anything else runs its whole update at once. Most other passes split the same
                // way.
                pNode->UpdateOwn(fTime);
            } else {
                p->UpdateWorldTransform(fTime);
            }
            return true;
        case TsgWalkPass::PLACE:
            if (pNode != nullptr) {
                TsgWalkAccess::PlaceSelf(p);
            } else {
                p->PlaceInWorld();
            }
            return true;
        case TsgWalkPass::PREPROCESS:
            if (pNode != nullptr) {
                runControllers(p, TsgController::PREPROCESS, fTime);
            } else {
                p->UpdatePreprocessControllers(fTime);
            }
            return true;
        case TsgWalkPass::POSTPROCESS:
            f.m_kBefore = p->GetWorldBound();
            if (pNode != nullptr) {
                runControllers(p, TsgController::POSTPROCESS, fTime);
            } else {
                p->UpdatePostprocessControllers(fTime);
            }
            return true;
        case TsgWalkPass::STATES:
            // m_bRootStates decides whether this pass pushes the root's own states. Leave tests
            // the same condition, so pushes and pops pair up.
            if (p != m_pass.m_pRoot || m_pass.m_bRootStates) {
                p->PushOwnRenderStates(*m_pass.m_pStacks);
            }
            if (pNode == nullptr) {
                p->UpdateRenderStates(*m_pass.m_pStacks);
            }
            return true;
        case TsgWalkPass::DRAW:
            return EnterDraw(f, eHow, pPortal, bDescend);
        case TsgWalkPass::PICK:
            if (pNode != nullptr) {
                // A ray that misses the node's sphere cannot hit what the sphere encloses, so the
                // whole subtree is left out.
                bDescend = sphereTestRay(p->GetWorldBound(), m_pass.m_vOrigin, m_pass.m_vDirection);
            } else {
                p->Pick(m_pass.m_vOrigin, m_pass.m_vDirection, *m_pass.m_pPicks);
            }
            return true;
        case TsgWalkPass::FIND:
            // The base version is called by name for a node, so that its children are left to the
            // walk.
            m_pass.m_pFound = pNode != nullptr ? p->TsgSpatial::FindByName(m_pass.m_sName) : p->FindByName(m_pass.m_sName);
            m_bStop = m_pass.m_pFound != nullptr;
            return true;
        case TsgWalkPass::COLLECT:
            if (pNode != nullptr) {
                p->TsgSpatial::CollectNamed(m_pass.m_sName, *m_pass.m_pCollected);
            } else {
                p->CollectNamed(m_pass.m_sName, *m_pass.m_pCollected);
            }
            return true;
        case TsgWalkPass::VISIT:
            if (m_pass.m_visit) {
                m_pass.m_visit(p);
            }
            return true;
        }
        return true;
    }

    bool EnterDraw(Frame& f, TsgWalkList::How eHow, TsgPortal* pPortal, bool& bDescend)
    {
        TsgSpatial* p = f.m_pSpatial;
        TsgCamera* pCamera = m_pass.m_pCamera;
        if (eHow == TsgWalkList::CHILD) {
            if (p->IsForceCulled() || pCamera == nullptr) {
                return false;
            }
            // Saved before IsVisible and the draw, so that Leave can give the next sibling the
            // mask this one started with.
            f.m_bMask = true;
            f.m_uMask = pCamera->GetActivePlaneMask();
            if (!p->IsVisible()) {
                bDescend = false;
                return true;
            }
        }
        if (pPortal != nullptr) {
            f.m_iPushed = pPortal->OpenView(pCamera);
            // A negative count means the view was not opened, so no frame is made and CloseView is
            // not called.
            if (f.m_iPushed < 0) {
                return false;
            }
            f.m_pPortal = pPortal;
        }
        if (f.m_pNode != nullptr) {
            f.m_pNode->DrawOwn(m_pass.m_pRenderer);
        } else {
            p->Draw(m_pass.m_pRenderer);
        }
        return true;
    }

    void Leave(std::size_t uTop)
    {
        Frame f = m_aFrames[uTop];
        m_aFrames.pop_back();
        // Releases the entries this frame listed. The entry of the spatial itself belongs to the
        // parent frame, below m_uBegin, and stays.
        m_aEntries.resize(f.m_uBegin);
        TsgSpatial* p = f.m_pSpatial;
        TsgNode* pNode = f.m_pNode;
        const bool bRoot = m_aFrames.empty();
        switch (m_pass.m_eKind) {
        case TsgWalkPass::UPDATE:
            if (pNode != nullptr) {
                pNode->FinishUpdate(m_pass.m_fTime);
            }
            // Children leave before their parent, so a parent's bound is refreshed after theirs.
            // The root's is not refreshed here.
            if (!bRoot) {
                p->RefreshWorldBound();
            }
            break;
        case TsgWalkPass::PLACE:
            if (pNode != nullptr) {
                TsgWalkAccess::PlaceAttached(pNode);
            }
            if (!bRoot) {
                p->RefreshWorldBound();
            }
            break;
        case TsgWalkPass::POSTPROCESS:
            if (f.m_bMoved) {
                p->RefreshWorldBound();
            }
            // A change climbs one level at a time and stops at the first parent whose sphere comes
            // out the same.
            if (!bRoot && !sameSphere(f.m_kBefore, p->GetWorldBound())) {
                m_aFrames.back().m_bMoved = true;
            }
            break;
        case TsgWalkPass::STATES:
            if (p != m_pass.m_pRoot || m_pass.m_bRootStates) {
                p->PopOwnRenderStates(*m_pass.m_pStacks);
            }
            break;
        case TsgWalkPass::DRAW:
            if (f.m_pPortal != nullptr) {
                f.m_pPortal->CloseView(m_pass.m_pCamera, f.m_iPushed);
            }
            if (f.m_bMask) {
                m_pass.m_pCamera->SetActivePlaneMask(f.m_uMask);
            }
            break;
        case TsgWalkPass::FIND:
            // Links are searched after the node and its subtree, so a match among those wins. A
            // hit ends the loop, and ~Walk clears the marks left open.
            if (pNode != nullptr) {
                m_pass.m_pFound = pNode->FindInLinked(m_pass.m_sName);
                m_bStop = m_pass.m_pFound != nullptr;
            }
            break;
        case TsgWalkPass::COLLECT:
            if (pNode != nullptr) {
                pNode->CollectInLinked(m_pass.m_sName, *m_pass.m_pCollected);
            }
            break;
        default:
            break;
        }
        // Cleared last, so the steps above still run with the spatial marked as open.
        TsgWalkAccess::Open(p) &= static_cast<std::uint16_t>(~m_uBit);
    }

    TsgWalkPass& m_pass;
    std::vector<Frame>& m_aFrames;
    std::vector<Entry>& m_aEntries;
    std::uint32_t m_uSerial;
    std::uint16_t m_uBit;
    bool m_bStop = false;
};

}  // namespace

namespace TsgHierarchyWalk {

bool Run(TsgWalkPass& pass, TsgSpatial* pRoot, TsgWalkList::How eHow)
{
    if (pRoot == nullptr) {
        return false;
    }
    if (t_iNesting >= MAX_NESTED) {
        // Said once per outermost walk, however many holds lie deeper.
        if (!t_bToldNesting) {
            t_bToldNesting = true;
            char sMessage[160];
            std::snprintf(sMessage, sizeof(sMessage),
                          "Walks nested %d deep (multi-pass nodes holding each other): what lies deeper is left out.\n",
                          MAX_NESTED);
            OutputDebugStringA(sMessage);
        }
        return false;
    }
    if (pass.m_eKind == TsgWalkPass::DRAW) {
        if (pass.m_pRenderer == nullptr) {
            return false;
        }
        pass.m_pCamera = pass.m_pRenderer->GetCamera();
    }
    pass.m_pRoot = pRoot;
    const TsgPassHold keep(pRoot);
    struct Nesting {
        Nesting() { ++t_iNesting; }
        ~Nesting()
        {
            if (--t_iNesting == 0) {
                t_bToldNesting = false;
            }
        }
        Nesting(const Nesting&) = delete;
        Nesting& operator=(const Nesting&) = delete;
    };
    // Read before the count goes up: the outermost walk uses level 0, the one inside it level 1.
    Buffers& buffers = buffersAt(t_iNesting);
    const Nesting nesting;
    // The update passes run each controller once; a draw that re-places a
    // path at other times (a trail) runs them as often as it asks.
    std::optional<TsgControllerPass> controllerPass;
    if (pass.m_eKind == TsgWalkPass::UPDATE || pass.m_eKind == TsgWalkPass::PREPROCESS ||
        pass.m_eKind == TsgWalkPass::POSTPROCESS) {
        controllerPass.emplace();
    }
    // A fresh serial makes the visit marks of earlier walks stale without touching the spatials.
    Walk walk(pass, buffers, ++t_uSerial);
    return walk.Run(pRoot, eHow);
}

void PlacePathAt(TsgSpatial* pSpatial, float fTime)
{
    thread_local std::vector<TsgSpatial*> t_apPath;
    t_apPath.clear();
    for (TsgSpatial* p : TsgChainLinks<TsgSpatial, TsgParentLink>(pSpatial, TsgParentLink{})) {
        t_apPath.push_back(p);
    }
    // The path was collected from the spatial up to the root and is run root first, because each
    // placement builds on its parent's. World bounds and attached objects are not refreshed by
    // this loop.
    for (auto it = t_apPath.rbegin(); it != t_apPath.rend(); ++it) {
        runControllers(*it, TsgController::TRANSFORM, fTime);
        TsgWalkAccess::PlaceSelf(*it);
    }
}

// Counts spatials entered on this thread over all walks; nothing here resets it.
std::uint64_t EnteredCount() { return t_uEntered; }

}  // namespace TsgHierarchyWalk
