// Each linking call refuses a link that would close a loop of counted links
// of any kind, or give a chain link a second holder, whoever else holds
// what it names: the call answers its refusal, every object keeps the links
// it had, and once the objects are let go nothing stays alive.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/animation/geometry/tsg_ik_controller.h"
#include "engine/animation/geometry/tsg_ik_joint.h"
#include "engine/animation/geometry/tsg_keyframe_controller.h"
#include "engine/animation/geometry/tsg_morph_kiro_controller.h"
#include "engine/cameras_lights/tsg_point_light.h"
#include "engine/geometry/tsg_tri_mesh.h"
#include "engine/multipass/tsg_gloss_map.h"
#include "engine/multipass/tsg_planar_reflection.h"
#include "engine/multipass/tsg_planar_shadow.h"
#include "engine/render/opengl/tsg_effect_model.h"
#include "engine/render/tsg_alpha_state.h"
#include "engine/render/tsg_shader_constants.h"
#include "engine/scene/tsg_billboard_node.h"
#include "engine/scene/tsg_bsp_node.h"
#include "engine/scene/tsg_convex_region.h"
#include "engine/scene/tsg_dlod_node.h"
#include "engine/scene/tsg_switch_node.h"
#include "tests/engine/core/links/link_graph_links.h"
#include "tests/engine/geometry/geometry_test_helpers.h"
#include "tests/engine/scene/raw_links.h"

namespace {

// The objects of one case, by name, and every link each holds.
struct Shape {
    // The map holds a reference to each named object, so a detach or a cleared link cannot free
    // one in mid-case. Its sorted order makes two State strings comparable.
    std::map<std::string, TsgSmartPointer<TsgObject>> aspObjects;

    template <class T>
    T* Make(const std::string& sName, T* p)
    {
        // State identifies objects by this name, so it has to be unique within a case. Making a
        // second object under the same name would replace the first in the map and drop its
        // reference.
        p->SetName(sName.c_str());
        aspObjects[sName] = p;
        return p;
    }
    template <class T>
    T* Get(const std::string& sName)
    {
        // The cast is unchecked: T must be the class the object was made with or a base of it, as
        // with TsgController for c1. An unknown name makes at() throw.
        return static_cast<T*>(aspObjects.at(sName).Get());
    }
    // Each object's links (target, counted or not) and a spatial's parent.
    std::string State()
    {
        // The text is compared before and after a call. In oneChild, for example, the entry of R
        // contains " +A" and ends in " ^none", while that of A ends in " ^R".
        std::string s;
        for (auto& [sName, sp] : aspObjects) {
            s += sName + ":";
            for (const link_graph::Link& link : link_graph::linksOf(sp.Get())) {
                // Objects a case creates without Make, such as the point light of a shadow, may
                // have no name, and a null pointer must not be appended to a string. Two such
                // objects look alike here.
                const char* sTo = link.m_pTo->GetName();
                s += std::string(" ") + (link.m_bCounted ? "+" : "-") + (sTo != nullptr ? sTo : "?");
            }
            // The parent is written apart from the links, so a refused call that still changed it
            // would show. Controllers, effects and render states fail the cast and get no parent
            // entry.
            if (auto* pSpatial = TsgObject::CastTo<TsgSpatial>(sp.Get())) {
                // The parent's name is appended without a null check, so a node that becomes a
                // parent in a case needs a name from Make.
                s += std::string(" ^") + (pSpatial->GetParent() != nullptr ? pSpatial->GetParent()->GetName() : "none");
            }
            s += ";";
        }
        return s;
    }
};

using Build = std::function<void(Shape&)>;
using Call = std::function<bool(Shape&)>;  // true when refused

// The linking calls refuse in different ways, with -1 or with false. call turns either into true,
// and some cases also check there that the child list did not grow.
struct Case {
    const char* sName;
    Build build;
    Call call;
};

// R holds A, A holds B; X holds B in a second slot (past the calls, which
// give a child one): B then names X.
template <class N>
void secondHolder(Shape& s)
{
    auto* pR = s.Make("R", new TsgNode);
    auto* pA = s.Make("A", new TsgNode);
    // N is the node class under test: the same graph serves plain, BSP, region, switch,
    // level-of-detail and billboard nodes.
    auto* pB = s.Make("B", new N);
    auto* pX = s.Make("X", new TsgNode);
    pR->AttachChild(pA);
    pA->AttachChild(pB);
    // This has to follow the attach to A, since B then has its one regular slot. B taking A would
    // close A, B, A, and B taking R would close R, A, B, R. X lies on neither loop, so a search
    // that went up through X alone would miss both.
    raw_links::addChild(pX, pB);
}

// R holds A; X and the BSP node Z are free.
void oneChild(Shape& s)
{
    auto* pR = s.Make("R", new TsgNode);
    pR->AttachChild(s.Make("A", new TsgNode));
    // X starts with no children, so a refused SetChild(5, A) that leaves it with quantity 1 has
    // appended nothing.
    s.Make("X", new TsgNode);
    s.Make("Z", new TsgBspNode);
}

// A chain of controllers c1 c2 on o1, the second's object cleared.
void controllerChain(Shape& s)
{
    auto* pO1 = s.Make("o1", new TsgNode);
    s.Make("o2", new TsgNode);
    auto* pC1 = s.Make("c1", new TsgKeyframeController);
    auto* pC2 = s.Make("c2", new TsgKeyframeController);
    // The chain runs from c1 to c2: o1 holds c1, and c1 holds c2. Both still name their object
    // here; the cases that need it cleared do so afterwards.
    pO1->AttachController(pC1);
    pO1->AttachController(pC2);
}

// Effects e1 e2 on s1, a free e3.
void effectChain(Shape& s)
{
    auto* pS1 = s.Make("s1", oneTriangle());
    s.Make("s2", oneTriangle());
    pS1->AttachEffect(s.Make("e1", new TsgEffectModel));
    // e1 leads to e2, so e2 is held by e1 and not directly by s1. s2 has no effect yet.
    pS1->AttachEffect(s.Make("e2", new TsgEffectModel));
    s.Make("e3", new TsgEffectModel);
}

const Case CASES[] = {
    // Children: every holder is seen, not only the parent named.
    {"AttachChild: a child loop through a second holder", secondHolder<TsgNode>,
     [](Shape& s) { return s.Get<TsgNode>("B")->AttachChild(s.Get<TsgNode>("A")) == -1; }},
    {"SetChild: a child loop through a second holder", secondHolder<TsgNode>,
     [](Shape& s) { return !s.Get<TsgNode>("B")->SetChild(3, s.Get<TsgNode>("R")) && s.Get<TsgNode>("B")->GetQuantity() == 1; }},
    {"BSP child", secondHolder<TsgBspNode>,
     [](Shape& s) { return !s.Get<TsgBspNode>("B")->AttachPositiveChild(s.Get<TsgNode>("A")); }},
    {"region contents", secondHolder<TsgConvexRegion>,
     [](Shape& s) { return !s.Get<TsgConvexRegion>("B")->AttachContents(s.Get<TsgNode>("R")); }},
    {"switch node", secondHolder<TsgSwitchNode>,
     [](Shape& s) { return s.Get<TsgSwitchNode>("B")->AttachChild(s.Get<TsgNode>("A")) == -1; }},
    {"level-of-detail node", secondHolder<TsgDlodNode>,
     [](Shape& s) { return s.Get<TsgDlodNode>("B")->AttachChild(s.Get<TsgNode>("A")) == -1; }},
    {"billboard node", secondHolder<TsgBillboardNode>,
     [](Shape& s) { return s.Get<TsgBillboardNode>("B")->AttachChild(s.Get<TsgNode>("R")) == -1; }},
    // A child has one slot.
    {"AttachChild: a child another node lists", oneChild,
     [](Shape& s) { return s.Get<TsgNode>("X")->AttachChild(s.Get<TsgNode>("A")) == -1; }},
    {"AttachChild: a child its node lists", oneChild,
     [](Shape& s) { return s.Get<TsgNode>("R")->AttachChild(s.Get<TsgNode>("A")) == -1; }},
    {"SetChild: a child another node lists", oneChild,
     [](Shape& s) { return !s.Get<TsgNode>("X")->SetChild(0, s.Get<TsgNode>("A")); }},
    {"SetChild past the end: a child another node lists", oneChild,
     [](Shape& s) { return !s.Get<TsgNode>("X")->SetChild(5, s.Get<TsgNode>("A")) && s.Get<TsgNode>("X")->GetQuantity() == 1; }},
    {"SetChild: a child in another slot of its node", oneChild,
     [](Shape& s) { return !s.Get<TsgNode>("R")->SetChild(3, s.Get<TsgNode>("A")) && s.Get<TsgNode>("R")->GetQuantity() == 1; }},
    {"BSP child: a child another node lists", oneChild,
     [](Shape& s) { return !s.Get<TsgBspNode>("Z")->AttachPositiveChild(s.Get<TsgNode>("A")); }},
    {"a child detached from one of its two slots",
     [](Shape& s) {
         auto* pR = s.Make("R", new TsgNode);
         auto* pA = s.Make("A", new TsgNode);
         pR->AttachChild(pA);
         raw_links::addChild(pR, pA);
         // One of the two slots still holds A after this, so A taking R would close a loop even
         // though A has just been detached.
         pR->DetachChild(pA);
     },
     [](Shape& s) { return s.Get<TsgNode>("A")->AttachChild(s.Get<TsgNode>("R")) == -1; }},
    {"a node made its own child", [](Shape& s) { s.Make("R", new TsgNode); },
     [](Shape& s) { return s.Get<TsgNode>("R")->AttachChild(s.Get<TsgNode>("R")) == -1; }},
    // Controllers.
    {"a controller attached to itself", [](Shape& s) { s.Make("c1", new TsgKeyframeController); },
     [](Shape& s) { return !s.Get<TsgController>("c1")->AttachController(s.Get<TsgController>("c1")); }},
    {"a controller whose object was cleared, attached again",
     [](Shape& s) {
         controllerChain(s);
         // Clearing the object does not take c1 out of the chain: o1 still holds it, and o2 would
         // become a second holder.
         s.Get<TsgController>("c1")->SetObject(nullptr);
     },
     [](Shape& s) { return !s.Get<TsgNode>("o2")->AttachController(s.Get<TsgController>("c1")); }},
    {"the middle of a chain, its object cleared, attached elsewhere",
     [](Shape& s) {
         controllerChain(s);
         // c2 names no object now, but c1 still leads to it. That link alone has to be enough for
         // the refusal.
         s.Get<TsgController>("c2")->SetObject(nullptr);
     },
     [](Shape& s) { return !s.Get<TsgNode>("o2")->AttachController(s.Get<TsgController>("c2")); }},
    {"a free controller led into a chain", [](Shape& s) {
         controllerChain(s);
         // Nothing leads to c3, so c3 to c2 would close no loop. The refusal is for c2 getting a
         // second holder beside c1.
         s.Make("c3", new TsgKeyframeController);
     },
     [](Shape& s) { return !s.Get<TsgController>("c3")->SetNext(s.Get<TsgController>("c2")); }},
    {"a chain's tail led to its head", controllerChain,
     [](Shape& s) { return !s.Get<TsgController>("c2")->SetNext(s.Get<TsgController>("c1")); }},
    // IK and morphs.
    {"an IK joint given an IK controller that lists it",
     [](Shape& s) {
         auto* pJ = s.Make("J", new TsgIKJoint);
         // The controller holds J from its construction, so attaching it to J would close J, ik,
         // J.
         s.Make("ik", new TsgIKController({pJ}, {}, 1, 0));
     },
     [](Shape& s) { return !s.Get<TsgIKJoint>("J")->AttachController(s.Get<TsgIKController>("ik")); }},
    {"an IK controller given the joint whose chain holds it",
     [](Shape& s) {
         auto* pJ = s.Make("J", new TsgIKJoint);
         // The same loop as in the case before, built from the other end: the chain link exists
         // first and the joint link is the one refused.
         pJ->AttachController(s.Make("ik", new TsgIKController({}, {}, 1, 0)));
     },
     [](Shape& s) { return !s.Get<TsgIKController>("ik")->AddJoint(s.Get<TsgIKJoint>("J")); }},
    {"a mesh morphing into itself",
     [](Shape& s) {
         // The mesh holds the morph through its controller chain, so a morph target link back to
         // the mesh would close a loop of two.
         s.Make("M", oneTriangle())->AttachController(s.Make("morph", new TsgMorphKiroController));
     },
     [](Shape& s) { return !s.Get<TsgMorphKiroController>("morph")->AddMorphTarget(s.Get<TsgTriMesh>("M")); }},
    {"a render state's morph into the mesh holding the state",
     [](Shape& s) {
         auto* pM = s.Make("M", oneTriangle());
         auto* pState = s.Make("alpha", new TsgAlphaState);
         pM->SetRenderState(pState);
         // The loop would run M, alpha, morph, M: a render state link, a controller link and a
         // target link. A check that knew one kind of link would not find it.
         pState->AttachController(s.Make("morph", new TsgMorphKiroController));
     },
     [](Shape& s) { return !s.Get<TsgMorphKiroController>("morph")->AddMorphTarget(s.Get<TsgTriMesh>("M")); }},
    {"a render state whose morph targets the mesh, set on the mesh",
     [](Shape& s) {
         auto* pM = s.Make("M", oneTriangle());
         auto* pState = s.Make("alpha", new TsgAlphaState);
         auto* pMorph = s.Make("morph", new TsgMorphKiroController);
         pState->AttachController(pMorph);
         // These two links are accepted because M does not hold alpha yet. Setting the state on M
         // would then be the closing link.
         pMorph->AddMorphTarget(pM);
     },
     [](Shape& s) { return !s.Get<TsgTriMesh>("M")->SetRenderState(s.Get<TsgAlphaState>("alpha")); }},
    // The multi-pass nodes' hidden holds.
    {"a gloss map holding an ancestor",
     [](Shape& s) {
         auto* pA = s.Make("A", new TsgNode);
         // The map gets A through its constructor and not as an attached child, so the check must
         // read this hold as well to see A, G, A.
         s.Make("G", new TsgGlossMap(pA, nullptr, 0));
     },
     [](Shape& s) { return s.Get<TsgNode>("A")->AttachChild(s.Get<TsgGlossMap>("G")) == -1; }},
    {"a planar reflection holding an ancestor",
     [](Shape& s) {
         auto* pA = s.Make("A", new TsgNode);
         // The triangle is not in the Shape's map. If it outlived the case, the live count at the
         // end would show it.
         s.Make("P", new TsgPlanarReflection(pA, oneTriangle(), 0.5f));
     },
     [](Shape& s) { return s.Get<TsgNode>("A")->AttachChild(s.Get<TsgPlanarReflection>("P")) == -1; }},
    {"a planar shadow holding an ancestor",
     [](Shape& s) {
         auto* pA = s.Make("A", new TsgNode);
         s.Make("P", new TsgPlanarShadow(pA, oneTriangle(), new TsgPointLight));
     },
     [](Shape& s) { return s.Get<TsgNode>("A")->AttachChild(s.Get<TsgPlanarShadow>("P")) == -1; }},
    {"a shadow cast by a shadow that the first one's caster would hold",
     [](Shape& s) {
         auto* pA = s.Make("A", new TsgNode);
         auto* pS1 = s.Make("S1", new TsgPlanarShadow(pA, oneTriangle(), new TsgPointLight));
         // S2 holds S1 and S1 holds A, so A taking S2 would close a loop of three, two links of
         // which are holds given to constructors.
         s.Make("S2", new TsgPlanarShadow(pS1, oneTriangle(), new TsgPointLight));
     },
     [](Shape& s) { return s.Get<TsgNode>("A")->AttachChild(s.Get<TsgPlanarShadow>("S2")) == -1; }},
    // Effects.
    {"an effect whose target was cleared, led on from another chain",
     [](Shape& s) {
         effectChain(s);
         s.Get<TsgTriMesh>("s2")->AttachEffect(s.Get<TsgEffectState>("e3"));
         // With its target cleared e2 looks free, but e1 still leads to it. e3 sits in the chain
         // of s2, so the link would join two chains at e2 without closing a loop.
         s.Get<TsgEffectState>("e2")->SetTarget(nullptr);
     },
     [](Shape& s) { return !s.Get<TsgEffectState>("e3")->SetNext(s.Get<TsgEffectState>("e2")); }},
    {"an effect mid-way in a chain, attached to another spatial",
     [](Shape& s) {
         effectChain(s);
         // The same disguised effect, this time offered to a spatial: s2 would hold e2 as well as
         // e1.
         s.Get<TsgEffectState>("e2")->SetTarget(nullptr);
     },
     [](Shape& s) { return !s.Get<TsgTriMesh>("s2")->AttachEffect(s.Get<TsgEffectState>("e2")); }},
    {"an effect led to itself", effectChain,
     [](Shape& s) { return !s.Get<TsgEffectState>("e3")->SetNext(s.Get<TsgEffectState>("e3")); }},
    // Typed slots: what a load resolves by class takes that class only.
    {"a node in a shader constant slot",
     [](Shape& s) {
         s.Make("M", oneTriangle());
         // N is free and would close no loop, so its class is the sole ground for refusal. The
         // setter accepts the pointer at compile time and has to check the class when called.
         s.Make("N", new TsgNode);
     },
     [](Shape& s) { return !s.Get<TsgTriMesh>("M")->SetVertexShaderConstants(s.Get<TsgNode>("N")); }},
    {"constants in a pixel shader slot",
     [](Shape& s) {
         s.Make("M", oneTriangle());
         // The same class is taken by the constants slots, so this shows that the slots are told
         // apart.
         s.Make("K", new TsgShaderConstants);
     },
     [](Shape& s) { return !s.Get<TsgTriMesh>("M")->SetPixelShader(s.Get<TsgShaderConstants>("K")); }},
};

TEST(TsgLinkingRefusals, EachCallRefusesALoopOrASecondHolderAndChangesNothing)
{
    for (const Case& c : CASES) {
        // The count is taken before the Shape exists and compared after the inner scope has
        // destroyed it. Objects left in a loop of counted links would keep each other alive and
        // raise it.
        const int iLive = TsgObject::GetLiveCount();
        {
            Shape shape;
            c.build(shape);
            // Taken after build, so links made through raw_links and cleared objects belong to the
            // state that must survive the call.
            const std::string sBefore = shape.State();
            // EXPECT and not ASSERT, so that after a link wrongly taken the state is still
            // compared and the remaining cases still run.
            EXPECT_TRUE(c.call(shape)) << c.sName;
            EXPECT_EQ(shape.State(), sBefore) << c.sName << ": nothing changed";
        }
        EXPECT_EQ(TsgObject::GetLiveCount(), iLive) << c.sName << ": left alive";
    }
}

}  // namespace
