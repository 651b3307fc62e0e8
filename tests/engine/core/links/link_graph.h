/*
 * Turns a run of bytes into a graph of linked engine objects, so that the same bytes replay the
 * same choices, and takes the graph apart again. Build works in three stages fed by one Draw: it
 * makes objects, then makes random link calls between them, then picks the roots. Whatever is made
 * goes through Keep into one owning list, and Any picks from that list by type. A constructor can
 * therefore only be given objects already listed, while the later link calls join objects in
 * either direction and can close loops. Because of those loops, Release cuts links first and
 * empties the list last.
 */
#pragma once
// Random object graphs built through the engine's own calls, from a source
// of bytes (a seeded generator or a fuzzer's input): nodes, meshes (some
// sharing containers), screen polygons and Bezier meshes with their meshes
// and patches, shaders and their constants, gloss and bump maps, planar
// shadows and reflections, portals and their regions, lights, cameras and
// the nodes that place them, effect chains, controller chains of several
// kinds, render, light and texture states, IK joints and goals, skin
// controllers; linked by children, effects, controllers and their next
// links (so chains share tails and loop), morph targets, IK lists, kiro
// parts, bones, shader slots, lights, controllers' and effects' objects,
// several top-level objects. A call the engine refuses is left refused.
// Each object's links can be listed (link_graph_links.h), so a test can
// compare a graph with what a load made of it.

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
#include "engine/animation/geometry/tsg_skin_controller.h"
#include "engine/animation/tsg_float_kiro_controller.h"
#include "engine/cameras_lights/tsg_camera.h"
#include "engine/cameras_lights/tsg_directional_light.h"
#include "engine/cameras_lights/tsg_point_light.h"
#include "engine/core/tsg_smart_data_container.h"
#include "engine/geometry/tsg_bezier_mesh.h"
#include "engine/geometry/tsg_bezier_triangle.h"
#include "engine/geometry/tsg_screen_polygon.h"
#include "engine/geometry/tsg_tri_mesh.h"
#include "engine/multipass/tsg_bump_map.h"
#include "engine/multipass/tsg_gloss_map.h"
#include "engine/multipass/tsg_planar_reflection.h"
#include "engine/multipass/tsg_planar_shadow.h"
#include "engine/render/opengl/tsg_effect_model.h"
#include "engine/render/tsg_alpha_state.h"
#include "engine/render/tsg_image.h"
#include "engine/render/tsg_light_state.h"
#include "engine/render/tsg_shader.h"
#include "engine/render/tsg_texture.h"
#include "engine/render/tsg_texture_state.h"
#include "engine/scene/tsg_camera_node.h"
#include "engine/scene/tsg_camera_target_node.h"
#include "engine/scene/tsg_convex_region.h"
#include "engine/scene/tsg_light_node.h"
#include "engine/scene/tsg_light_target_node.h"
#include "engine/scene/tsg_node.h"
#include "engine/scene/tsg_portal.h"
#include "tests/engine/core/links/link_graph_links.h"

namespace link_graph {

// Draws numbers from bytes; past the end every draw is 0.
class Draw {
public:
    // Draw keeps no position of its own: the callable has to remember how far it has read, and
    // whatever it captures by reference must outlive the Draw.
    explicit Draw(std::function<std::uint8_t()> next) : m_next(std::move(next)) {}
    // 0 .. uBound - 1.
    std::size_t Below(std::size_t uBound)
    {
        // With no real choice no byte is spent, so how many bytes a step uses depends on what has
        // been made so far. A bound of 0 also gives 0, which is no valid index, so callers rule
        // out an empty list first.
        if (uBound <= 1) {
            return 0;
        }
        std::size_t uValue = m_next();
        // One byte covers bounds up to 256; above that a second byte is taken as the low half. The
        // result then spans 0 to 65535, so a larger bound would never see its upper values.
        if (uBound > 256) {
            uValue = uValue << 8 | m_next();
        }
        // The remainder favours low values slightly. For a bound of 27, 256 is 9 * 27 + 13, so 0
        // to 12 each come from ten byte values and 13 to 26 from nine.
        return uValue % uBound;
    }

private:
    std::function<std::uint8_t()> m_next;
};

// A graph and everything made for it. Its objects' counted links may loop,
// so the graph lets go of every link it can set before it releases them;
// what only a constructor links (a held spatial, a region's portals, a
// shader's constants) links an object made earlier, so those never loop.
class Graph {
public:
    Graph() = default;
    // A copy would list the same objects, and the first of the two to be destroyed would cut the
    // links under the other.
    Graph(const Graph&) = delete;
    Graph& operator=(const Graph&) = delete;
    ~Graph() { Release(); }

    // The pointers are borrowed from the list of made objects and dangle once the objects are
    // released.
    const std::vector<TsgObject*>& GetRoots() const { return m_aRoots; }
    // Counts whatever Keep listed, including containers, textures and states made along with a
    // larger object, so it can be well above the number of Make calls.
    std::size_t GetObjectCount() const { return m_aspMade.size(); }

    // From a source that gives only zeros, this makes two plain nodes (2 + 0 objects, kind 0 each
    // time), no link calls, and one root, the first node.
    void Build(Draw& draw)
    {
        Build(draw, [] {});
    }
    // The same, with `check` run after each object made and each call.
    template <class Check>
    void Build(Draw& draw, Check check)
    {
        // Between 2 and 24 calls of Make. Each lists at least one new object, so the list is not
        // empty when the steps and roots below draw from it.
        const std::size_t uObjects = 2 + draw.Below(23);
        for (std::size_t i = 0; i < uObjects; ++i) {
            Make(draw);
            // Runs before the roots are chosen, so on a first Build the check sees an empty root
            // list and has to work from GetMade.
            check();
        }
        // Up to three link calls per listed object, counted after the making is done. With 24
        // objects the bound is 73, giving 0 to 72 steps; from 86 objects on the bound passes 256
        // and the draw takes two bytes.
        const std::size_t uSteps = draw.Below(3 * m_aspMade.size() + 1);
        for (std::size_t i = 0; i < uSteps; ++i) {
            Link(draw);
            check();
        }
        const std::size_t uRoots = 1 + draw.Below(3);
        for (std::size_t i = 0; i < uRoots; ++i) {
            TsgObject* p = m_aspMade[draw.Below(m_aspMade.size())].Get();
            // The same object can be drawn again, and a repeat is dropped, so one to three draws
            // leave one to three distinct roots.
            if (std::find(m_aRoots.begin(), m_aRoots.end(), p) == m_aRoots.end()) {
                m_aRoots.push_back(p);
            }
        }
    }

    const std::vector<TsgSmartPointer<TsgObject>>& GetMade() const { return m_aspMade; }
    // Whether Link also takes links back: slots set and emptied, detaches,
    // cleared owners and targets (a graph saved keeps the calls above).
    void SetUnlinking(bool bUnlinking) { m_bUnlinking = bUnlinking; }
    // Lets go of the objects alone, every link left as the calls made it.
    void ReleaseObjects()
    {
        // Objects that hold one another in a loop of counted links outlive this call. The
        // destructor cannot reach them afterwards either, because Release walks the list that has
        // just been emptied.
        m_aRoots.clear();
        m_aspMade.clear();
    }

    // Lets go of every link the calls can set, then of the objects.
    void Release()
    {
        // Chains first, so no walk along one meets a loop.
        for (auto& sp : m_aspMade) {
            // Covers each listed controller, attached or not, since a loop may run through
            // controllers that no object has as its first. For a chain A, B, A, both next links
            // are gone before anything is detached.
            if (auto* pController = TsgObject::CastTo<TsgController>(sp.Get())) {
                pController->SetNext(nullptr);
            }
            if (auto* pEffect = TsgObject::CastTo<TsgEffectState>(sp.Get())) {
                pEffect->SetNext(nullptr);
            }
        }
        // The list still holds a count on each object during this pass, so cutting a link cannot
        // destroy an object that is yet to be visited. That is why the list is cleared only after
        // the loop.
        for (auto& sp : m_aspMade) {
            TsgObject* p = sp.Get();
            while (TsgController* pController = p->GetFirstController()) {
                // A refused detach leaves the same first controller in place, so without the break
                // this loop would never end. The effect loop below is guarded the same way.
                if (!p->DetachController(pController)) {
                    break;
                }
            }
            if (auto* pMorph = TsgObject::CastTo<TsgMorphKiroController>(p)) {
                pMorph->ClearMorphTargets();
            }
            if (auto* pIK = TsgObject::CastTo<TsgIKController>(p)) {
                pIK->ClearJointsAndGoals();
            }
            if (auto* pSkin = TsgObject::CastTo<TsgSkinController>(p)) {
                // Two empty lists replace the bones, and their lengths match as SetBones is given
                // them elsewhere.
                pSkin->SetBones({}, {});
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
            if (auto* pGeometry = TsgObject::CastTo<TsgGeometry>(p)) {
                pGeometry->SetVertexShader(nullptr);
                pGeometry->SetVertexShaderConstants(nullptr);
                pGeometry->SetPixelShader(nullptr);
                pGeometry->SetPixelShaderConstants(nullptr);
            }
            if (auto* pLights = TsgObject::CastTo<TsgLightState>(p)) {
                pLights->DetachAllLights();
            }
            // A region is given its portals only by its constructor, so a loop such as region to
            // portal to the same region can be cut only from the portal's side.
            if (auto* pPortal = TsgObject::CastTo<TsgPortal>(p)) {
                pPortal->SetAdjacentRegion(nullptr);
            }
            // Does nothing unless p is one of the four node kinds that place a camera or light, so
            // it can be called for each object without a test.
            SetLinked(p, nullptr, nullptr);
        }
        // The roots are plain pointers into the list, so they go before the objects they point to.
        m_aRoots.clear();
        m_aspMade.clear();
    }

private:
    // Gives the matches in the order they were made, which keeps a drawn index tied to the same
    // object on replay. A base class such as TsgSpatial also finds objects of its derived classes.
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

    // Gives null when nothing of the type has been made, and callers that pass the result straight
    // on pass that null too. With no match or a single one, no byte is drawn.
    template <class T>
    T* Any(Draw& draw) const
    {
        const std::vector<T*> a = All<T>();
        return a.empty() ? nullptr : a[draw.Below(a.size())];
    }

    // Relies on the list not being empty. That holds in the link steps, which run only after Make
    // has been called at least twice.
    TsgObject* AnyObject(Draw& draw) const { return m_aspMade[draw.Below(m_aspMade.size())].Get(); }

    // Whether a chain from p ends: attaching walks to its end.
    template <class T>
    static bool Ends(T* p)
    {
        // Remembers each link passed, so a loop that starts further down the chain is found as
        // well. For A, B, C, B the walk stops at the second B and answers false; an empty chain
        // ends at once and answers true.
        std::vector<T*> aSeen;
        for (; p != nullptr; p = p->GetNext()) {
            if (std::find(aSeen.begin(), aSeen.end(), p) != aSeen.end()) {
                return false;
            }
            aSeen.push_back(p);
        }
        return true;
    }

    // The camera or light a node that places one links, when p is such a node.
    static void SetLinked(TsgObject* p, TsgCamera* pCamera, TsgLight* pLight)
    {
        // Each kind uses one of the two arguments and ignores the other, so callers can pass both
        // without knowing the kind. Passing null for both clears the link.
        if (auto* pCameraNode = TsgObject::CastTo<TsgCameraNode>(p)) {
            pCameraNode->SetCamera(pCamera);
        } else if (auto* pCameraTarget = TsgObject::CastTo<TsgCameraTargetNode>(p)) {
            pCameraTarget->SetCamera(pCamera);
        } else if (auto* pLightNode = TsgObject::CastTo<TsgLightNode>(p)) {
            pLightNode->SetLight(pLight);
        } else if (auto* pLightTarget = TsgObject::CastTo<TsgLightTargetNode>(p)) {
            pLightTarget->SetLight(pLight);
        }
    }

    // Kept unless already made (shared) or none.
    void Keep(TsgObject* p)
    {
        auto isP = [p](const TsgSmartPointer<TsgObject>& sp) { return sp.Get() == p; };
        // Keeps the list free of nulls and repeats, so callers can pass optional or shared parts
        // without checking. One entry per object also means sharing does not raise its odds of
        // being drawn.
        if (p != nullptr && std::none_of(m_aspMade.begin(), m_aspMade.end(), isP)) {
            m_aspMade.emplace_back(p);
        }
    }

    // Points come in threes, each three forming a right triangle one unit further along z. Six
    // points are (0,0,0), (1,0,0), (0,1,0), then the same at z = 1. The division is between
    // integers on purpose, so z stays level within a three. The result has no owner yet, so the
    // caller must give it to an object or to Keep.
    static TsgSmartVector3fDataContainer* NewPoints(std::size_t uCount)
    {
        auto* pPoints = new TsgSmartVector3fDataContainer;
        for (std::size_t i = 0; i < uCount; ++i) {
            pPoints->GetArray().emplace_back(static_cast<float>(i % 3 == 1), static_cast<float>(i % 3 == 2),
                                             static_cast<float>(i / 3));
        }
        return pPoints;
    }

    // A mesh of three points and one triangle: containers such a mesh
    // holds fit another of the same shape.
    TsgTriMesh* AnyTriangle(Draw& draw) const
    {
        std::vector<TsgTriMesh*> a;
        for (TsgTriMesh* p : All<TsgTriMesh>()) {
            // Output meshes of Bezier meshes are listed as TsgTriMesh too, so the type alone does
            // not show that the containers have the right size.
            if (p->GetVertexQuantity() == 3 && p->GetTriangleQuantity() == 1 &&
                TsgGeometry::IsFilled(p->GetVertexContainer()) && TsgGeometry::IsFilled(p->GetIndexContainer())) {
                a.push_back(p);
            }
        }
        return a.empty() ? nullptr : a[draw.Below(a.size())];
    }

    void MakeMesh(Draw& draw)
    {
        // Half of the draws try to share, but while no fitting triangle exists the mesh gets its
        // own containers. Points and indices are taken from the same mesh, so they always belong
        // together.
        TsgTriMesh* pShared = draw.Below(2) == 0 ? AnyTriangle(draw) : nullptr;
        TsgSmartVector3fDataContainer* pPoints = pShared != nullptr ? pShared->GetVertexContainer() : NewPoints(3);
        TsgSmartIntDataContainer* pIndices = pShared != nullptr ? pShared->GetIndexContainer() : nullptr;
        if (pIndices == nullptr) {
            pIndices = new TsgSmartIntDataContainer;
            pIndices->GetArray() = {0, 1, 2};
        }
        TsgSmartVector2fDataContainer* pUVs = nullptr;
        if (draw.Below(3) == 0) {
            // A mesh can share points and indices yet have its own UVs, when the other mesh has
            // none filled. The resize gives a new container one entry per vertex and changes
            // nothing in a shared one that already has three.
            pUVs = pShared != nullptr && TsgGeometry::IsFilled(pShared->GetTextureContainer(0))
                       ? pShared->GetTextureContainer(0)
                       : new TsgSmartVector2fDataContainer;
            pUVs->GetArray().resize(3);
        }
        auto* pMesh = new TsgTriMesh(3, pPoints, nullptr, nullptr, pUVs, 1, pIndices, nullptr, nullptr, nullptr,
                                     nullptr, nullptr, nullptr, nullptr);
        Keep(pMesh);
        Keep(pPoints);
        Keep(pIndices);
        Keep(pUVs);
    }

    void MakeBumpMap(Draw& draw)
    {
        TsgTexture* pNormalMap = draw.Below(2) == 0 ? Any<TsgTexture>(draw) : new TsgTexture;
        auto* pBump = new TsgBumpMap(Any<TsgSpatial>(draw), pNormalMap, Any<TsgLight>(draw), draw.Below(2) == 0);
        Keep(pBump);
        Keep(pNormalMap);
        // The bump map makes these states itself. Listing them lets later steps draw them as
        // render states and lets a test see them among the made objects.
        Keep(pBump->GetPlainState());
        Keep(pBump->GetModulatedState());
        Keep(pBump->GetBlendingState());
        for (std::int32_t i = 1; i < TsgTextureState::MAX_UNITS; ++i) {
            Keep(pBump->GetModulatedState()->GetTexture(i));
        }
    }

    TsgShaderConstants* MakeConstants(Draw& draw)
    {
        // The first set of constants is always a fresh one, since there is nothing to copy and Any
        // gives null.
        TsgShaderConstants* pOther = draw.Below(3) == 0 ? Any<TsgShaderConstants>(draw) : nullptr;
        // A copy shares the other's constants.
        auto* pConstants = pOther != nullptr ? new TsgShaderConstants(*pOther) : new TsgShaderConstants;
        if (pOther == nullptr) {
            const float afValues[4] = {1.0f, 2.0f, 3.0f, 4.0f};
            // Only a fresh set adds a constant to the list; the ones a copy shares were listed
            // when the set they came from was made.
            Keep(pConstants->AddConstant("c", 0, 1, TsgShaderConst::USER, 0, afValues));
        }
        Keep(pConstants);
        return pConstants;
    }

    void MakeShader(Draw& draw)
    {
        TsgShaderConstants* pConstants = nullptr;
        // A shader gets constants that may already serve others, a set of its own, or none. The
        // first case also ends up with none if no set has been made yet.
        switch (draw.Below(3)) {
        case 0:
            pConstants = Any<TsgShaderConstants>(draw);
            break;
        case 1:
            pConstants = MakeConstants(draw);
            break;
        default:
            break;
        }
        if (draw.Below(2) == 0) {
            Keep(new TsgVertexShader(pConstants, 0, -1, -1, {-1, -1, -1, -1, -1, -1, -1, -1}));
        } else {
            Keep(new TsgPixelShader(pConstants));
        }
    }

    void MakeScreenPolygon(Draw& draw)
    {
        TsgTriMesh* pShared = draw.Below(2) == 0 ? AnyTriangle(draw) : nullptr;
        TsgSmartVector3fDataContainer* pPoints = pShared != nullptr ? pShared->GetVertexContainer() : NewPoints(3);
        Keep(pPoints);
        auto* pPolygon = new TsgScreenPolygon(3, pPoints, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                              nullptr);
        Keep(pPolygon);
        // The polygon builds its own mesh and index container even when its points are shared, so
        // both are fetched from it to be listed.
        Keep(pPolygon->GetMesh());
        Keep(pPolygon->GetMesh()->GetIndexContainer());
    }

    void MakeBezierMesh(Draw& draw)
    {
        // Six control points make one quadratic triangle.
        TsgBezierMesh* pShared = draw.Below(2) == 0 ? Any<TsgBezierMesh>(draw) : nullptr;
        // No check on the size is needed here, unlike in AnyTriangle, because each Bezier mesh
        // made in this class has six control points.
        TsgSmartVector3fDataContainer* pNet =
            pShared != nullptr && TsgGeometry::IsFilled(pShared->GetVertexContainer()) ? pShared->GetVertexContainer()
                                                                                        : NewPoints(6);
        const std::int32_t iPatches = 1 + static_cast<std::int32_t>(draw.Below(2));
        auto** apPatch = new TsgBezierPatch*[static_cast<std::size_t>(iPatches)];
        for (std::int32_t i = 0; i < iPatches; ++i) {
            // A patch can be taken from an earlier mesh, and both slots can get the same one. A
            // patch made new for the first slot cannot be drawn for the second, as it is listed
            // only after the mesh exists.
            TsgBezierPatch* pPatch = draw.Below(2) == 0 ? Any<TsgBezierPatch>(draw) : nullptr;
            if (pPatch == nullptr) {
                pPatch = new TsgBezierTriangle2(new std::int32_t[6]{0, 1, 2, 3, 4, 5});
            }
            apPatch[i] = pPatch;
        }
        // The patch array is handed to the mesh and not touched again here, which is why the loop
        // below asks the mesh for its patches.
        auto* pMesh = new TsgBezierMesh(6, pNet, draw.Below(2) == 0, nullptr, nullptr, iPatches, apPatch);
        Keep(pMesh);
        Keep(pNet);
        for (std::int32_t i = 0; i < iPatches; ++i) {
            Keep(pMesh->GetPatch(i));
        }
        TsgTriMesh* pOutput = pMesh->GetOutputMesh();
        Keep(pOutput);
        Keep(pOutput->GetVertexContainer());
        Keep(pOutput->GetIndexContainer());
    }

    void MakeOneLinkNode(Draw& draw)
    {
        TsgNode* pNode = nullptr;
        switch (draw.Below(4)) {
        case 0:
            pNode = new TsgCameraNode;
            break;
        case 1:
            pNode = new TsgCameraTargetNode;
            break;
        case 2:
            pNode = new TsgLightNode;
            break;
        default:
            pNode = new TsgLightTargetNode;
            break;
        }
        Keep(pNode);
        SetLinked(pNode, Any<TsgCamera>(draw), Any<TsgLight>(draw));
    }

    void Make(Draw& draw)
    {
        // Kinds 0 to 25 have their own cases and 26 falls to the default. Nodes, meshes and effect
        // models hold two numbers each and so come up about twice as often as the others.
        switch (draw.Below(27)) {
        case 0:
        case 1:
            Keep(new TsgNode);
            break;
        case 2:
        case 3:
            MakeMesh(draw);
            break;
        case 4:
            // A gloss map needs a spatial to hold. Before one exists a plain node is made in its
            // place, so the call still adds an object.
            if (TsgSpatial* pHeld = Any<TsgSpatial>(draw)) {
                auto* pGloss = new TsgGlossMap(pHeld, new TsgTexture, 0);
                Keep(pGloss);
                Keep(pGloss->GetTextureState());
                // The texture was made inside the constructor call, so no local pointer to it is
                // left and it is fetched back from unit 0 of the state.
                Keep(pGloss->GetTextureState()->GetTexture(0));
                Keep(pGloss->GetBlendingState());
            } else {
                Keep(new TsgNode);
            }
            break;
        case 5:
        case 6:
            Keep(new TsgEffectModel);
            break;
        case 7:
            Keep(new TsgMorphKiroController);
            break;
        case 8:
            Keep(new TsgFloatKiroController);
            break;
        case 9:
            Keep(new TsgKeyframeController);
            break;
        case 10:
            Keep(new TsgIKController);
            // A joint or goal comes with each controller, so the step that fills controllers has
            // something to draw. The cast gives both branches of the conditional one type.
            Keep(draw.Below(2) == 0 ? static_cast<TsgObject*>(new TsgIKJoint(Any<TsgSpatial>(draw)))
                                    : new TsgIKGoal(Any<TsgSpatial>(draw), Any<TsgSpatial>(draw), 1.0f));
            break;
        case 11:
            Keep(new TsgAlphaState);
            break;
        case 12: {
            auto* pTextures = new TsgTextureState;
            auto* pTexture = new TsgTexture;
            pTexture->SetImage(new TsgImage);
            pTextures->SetTexture(0, pTexture);
            Keep(pTextures);
            Keep(pTexture);
            Keep(pTexture->GetImage());
            break;
        }
        case 13:
            Keep(new TsgPortal({TsgVector3f(0, 0, 0), TsgVector3f(1, 0, 0), TsgVector3f(0, 1, 0)},
                               Any<TsgConvexRegion>(draw), draw.Below(2) == 0));
            break;
        case 14: {
            std::vector<TsgSmartPointer<TsgPortal>> aspPortals;
            // Up to two portals, and the same one may be drawn twice. While no portal exists the
            // region is made with an empty list.
            for (std::size_t i = draw.Below(3); i > 0; --i) {
                if (TsgPortal* pPortal = Any<TsgPortal>(draw)) {
                    aspPortals.emplace_back(pPortal);
                }
            }
            Keep(new TsgConvexRegion(std::move(aspPortals), draw.Below(2) == 0 ? Any<TsgSpatial>(draw) : nullptr));
            break;
        }
        case 15:
            MakeBumpMap(draw);
            break;
        case 16:
            Keep(new TsgPlanarShadow(Any<TsgSpatial>(draw), Any<TsgTriMesh>(draw), Any<TsgLight>(draw)));
            break;
        case 17:
            Keep(new TsgPlanarReflection(Any<TsgSpatial>(draw), Any<TsgTriMesh>(draw), 0.5f));
            break;
        case 18:
            MakeShader(draw);
            break;
        case 19:
            MakeConstants(draw);
            break;
        case 20:
            MakeScreenPolygon(draw);
            break;
        case 21:
            MakeBezierMesh(draw);
            break;
        case 22:
            Keep(new TsgSkinController);
            break;
        case 23:
            Keep(draw.Below(2) == 0 ? static_cast<TsgLight*>(new TsgPointLight) : new TsgDirectionalLight);
            break;
        case 24:
            Keep(new TsgCamera);
            break;
        case 25: {
            auto* pLights = new TsgLightState;
            pLights->AttachLight(Any<TsgLight>(draw));
            Keep(pLights);
            break;
        }
        default:
            MakeOneLinkNode(draw);
            break;
        }
    }

    void LinkShader(Draw& draw)
    {
        TsgGeometry* pGeometry = Any<TsgGeometry>(draw);
        if (pGeometry == nullptr) {
            return;
        }
        switch (draw.Below(4)) {
        case 0:
            pGeometry->SetVertexShader(Any<TsgVertexShader>(draw));
            break;
        case 1:
            pGeometry->SetVertexShaderConstants(Any<TsgShaderConstants>(draw));
            break;
        case 2:
            pGeometry->SetPixelShader(Any<TsgPixelShader>(draw));
            break;
        default:
            pGeometry->SetPixelShaderConstants(Any<TsgShaderConstants>(draw));
            break;
        }
    }

    void LinkBones(Draw& draw)
    {
        TsgSkinController* pSkin = Any<TsgSkinController>(draw);
        if (pSkin == nullptr) {
            return;
        }
        std::vector<TsgSpatial*> apBones;
        std::vector<std::vector<TsgSkinController::Influence>> aInfluences;
        // Each pass adds one bone and one influence list, so the two vectors keep equal lengths. A
        // bone can be null when no spatial has been made, and two passes can draw the same one.
        for (std::size_t i = 1 + draw.Below(2); i > 0; --i) {
            apBones.push_back(Any<TsgSpatial>(draw));
            // Every geometry made here has a vertex 0.
            aInfluences.push_back({{0, 1.0f, TsgVector3f(0, 0, 0)}});
        }
        pSkin->SetBones(std::move(apBones), std::move(aInfluences));
    }

    void Unlink(Draw& draw)
    {
        switch (draw.Below(6)) {
        case 0:
            if (TsgNode* pNode = Any<TsgNode>(draw)) {
                // Slots 0 to 3 are drawn whatever the node's size. One draw in three empties the
                // slot; the others put a spatial in it.
                pNode->SetChild(static_cast<std::int32_t>(draw.Below(4)),
                                draw.Below(3) == 0 ? nullptr : Any<TsgSpatial>(draw));
            }
            break;
        case 1:
            if (TsgNode* pNode = Any<TsgNode>(draw)) {
                pNode->DetachChild(Any<TsgSpatial>(draw));
            }
            break;
        case 2:
            if (TsgController* pController = Any<TsgController>(draw)) {
                pController->SetObject(nullptr);
            }
            break;
        case 3:
            if (TsgEffectState* pEffect = Any<TsgEffectState>(draw)) {
                pEffect->SetTarget(nullptr);
            }
            break;
        case 4: {
            // The holder is drawn independently of the controller, so often the two are not linked
            // and the detach has nothing to take away.
            TsgObject* pHolder = AnyObject(draw);
            if (TsgController* pController = Any<TsgController>(draw)) {
                pHolder->DetachController(pController);
            }
            break;
        }
        default:
            if (TsgSpatial* pSpatial = Any<TsgSpatial>(draw)) {
                if (TsgEffectState* pEffect = Any<TsgEffectState>(draw)) {
                    pSpatial->DetachEffect(pEffect);
                    pSpatial->AttachEffect(pEffect);
                }
            }
            break;
        }
    }

    void Link(Draw& draw)
    {
        // The flag is tested first, so with unlinking off no byte is spent here and the same input
        // keeps building the same graph. With it on, 86 of the 256 byte values lead to Unlink.
        if (m_bUnlinking && draw.Below(3) == 0) {
            Unlink(draw);
            return;
        }
        switch (draw.Below(17)) {
        case 0:
        case 1:
            if (TsgNode* pNode = Any<TsgNode>(draw)) {
                if (TsgSpatial* pChild = Any<TsgSpatial>(draw)) {
                    // The child may be the node itself or one that already has a parent; nothing
                    // is filtered here and the outcome is left to the call.
                    pNode->AttachChild(pChild);
                }
            }
            break;
        case 2:
            if (TsgController* pController = Any<TsgController>(draw)) {
                TsgObject* pHolder = AnyObject(draw);
                // SetNext in the next case can close a chain into a loop, and attaching to such a
                // holder would walk it without end. The attach is therefore skipped when the
                // holder's chain does not end.
                if (Ends(pHolder->GetFirstController())) {
                    pHolder->AttachController(pController);
                }
            }
            break;
        case 3:
            if (TsgController* pController = Any<TsgController>(draw)) {
                // Sets the link directly, without walking a chain, so it needs no such test. The
                // draw cannot give null, as at least pController exists, but it may give
                // pController itself, a loop of one.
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
                    pMorph->AddMorphTarget(pTarget);
                }
            }
            break;
        case 8:
            if (TsgKiroController* pKiro = Any<TsgKiroController>(draw)) {
                // Any listed object will do as a part, including the controller itself.
                pKiro->GetParts().emplace_back(AnyObject(draw));
            }
            break;
        case 9:
            if (TsgIKController* pIK = Any<TsgIKController>(draw)) {
                if (draw.Below(2) == 0) {
                    // A joint listed twice is no controller a load takes.
                    TsgIKJoint* pJoint = Any<TsgIKJoint>(draw);
                    const auto& aspJoints = pIK->GetJoints();
                    if (pJoint != nullptr && std::find(aspJoints.begin(), aspJoints.end(), pJoint) == aspJoints.end()) {
                        pIK->AddJoint(pJoint);
                    }
                } else if (TsgIKGoal* pGoal = Any<TsgIKGoal>(draw)) {
                    // Only joints are checked for repeats; the same goal may be added more than
                    // once.
                    pIK->AddGoal(pGoal);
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
        case 11:
            if (TsgEffectState* pEffect = Any<TsgEffectState>(draw)) {
                pEffect->SetTarget(Any<TsgSpatial>(draw));
            }
            break;
        case 12:
            if (TsgPortal* pPortal = Any<TsgPortal>(draw)) {
                pPortal->SetAdjacentRegion(Any<TsgConvexRegion>(draw));
            }
            break;
        case 13:
            LinkShader(draw);
            break;
        case 14:
            LinkBones(draw);
            break;
        case 15:
            if (TsgLightState* pLights = Any<TsgLightState>(draw)) {
                pLights->AttachLight(Any<TsgLight>(draw));
            }
            break;
        default:
            if (TsgNode* pNode = Any<TsgNode>(draw)) {
                // Any node may be drawn. For one that places neither camera nor light, the call
                // changes nothing and the step is spent.
                SetLinked(pNode, Any<TsgCamera>(draw), Any<TsgLight>(draw));
            }
            break;
        }
    }

    // Owns the objects: one counted pointer each, no nulls, no repeats, in the order they were
    // made. Draws index into it, so a change in the order of Keep calls changes the graph a given
    // input builds.
    std::vector<TsgSmartPointer<TsgObject>> m_aspMade;
    // Not counted; each entry points to an object that m_aspMade holds.
    std::vector<TsgObject*> m_aRoots;
    bool m_bUnlinking = false;
};

}  // namespace link_graph
