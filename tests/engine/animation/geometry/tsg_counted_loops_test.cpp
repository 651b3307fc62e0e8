// Counted links of every kind a load resolves go through one loop check: a
// stream whose links, counted, would close a loop loads with one link of
// the loop refused, so the scene is freed when it is released. One loop per
// kind of link, each written through the stream's own writer; the live count
// (and, in the sanitizer build, the leak check) catches a loop kept. Each
// loads the same in every order of its records, and no geometry loses its
// data to a loop.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/animation/geometry/tsg_ik_controller.h"
#include "engine/animation/geometry/tsg_ik_goal.h"
#include "engine/animation/geometry/tsg_ik_joint.h"
#include "engine/animation/geometry/tsg_morph_kiro_controller.h"
#include "engine/animation/tsg_float_kiro_controller.h"
#include "engine/core/tsg_smart_data_container.h"
#include "engine/core/tsg_stream.h"
#include "engine/geometry/tsg_tri_mesh.h"
#include "engine/render/tsg_effect_state.h"
#include "engine/render/tsg_alpha_state.h"
#include "engine/render/tsg_image.h"
#include "engine/render/tsg_texture.h"
#include "engine/render/tsg_texture_state.h"
#include "engine/scene/tsg_node.h"
#include "tests/engine/core/tsg_record_orders.h"
#include "tests/engine/geometry/geometry_test_helpers.h"
#include "tests/engine/scene/raw_animation_links.h"
#include "tests/engine/scene/raw_links.h"

// The effect kinds live above these libraries: a bare one streams as the
// base record.
class TsgLoopTestEffect;
// The specialisation must stand before getTypeRecord names it, which is why the class is declared
// ahead of it. The first member links to the base's record, so casts to TsgEffectState recognise
// this class.
template <>
inline constexpr TsgTypeRecord TsgTypeOf<TsgLoopTestEffect>{&TsgTypeOf<TsgEffectState>, "TsgLoopTestEffect"};
class TsgLoopTestEffect : public TsgEffectState {
public:
    const TsgTypeRecord* getTypeRecord() const override { return &TsgTypeOf<TsgLoopTestEffect>; }
    std::int32_t GetEffectType() const override { return MODEL; }
};
TSG_REGISTER_STREAM_CLASS(TsgLoopTestEffect)

namespace {

// Gives pHolder a morph controller whose one target is pTarget.
void morphInto(TsgObject* pHolder, TsgGeometry* pTarget)
{
    // Past the checked setter, which refuses the loop: a stream can still
    // hold one.
    auto* pMorph = new TsgMorphKiroController;
    // The holder now counts the morph, and the next line makes the morph count its target. When
    // the target leads back to the holder, neither count can reach zero without help.
    pHolder->AttachController(pMorph);
    raw_links::addMorphTarget(pMorph, pTarget);
}

// A mesh whose chain of two effects leads back from the second to the
// first; the second is listed, to break the loop by hand.
TsgTriMesh* meshWithEffectLoop(std::vector<TsgSmartPointer<TsgObject>>& aHolders)
{
    TsgTriMesh* pMesh = oneTriangle();
    auto* pFirst = new TsgLoopTestEffect;
    auto* pSecond = new TsgLoopTestEffect;
    pMesh->AttachEffect(pFirst);
    pMesh->AttachEffect(pSecond);
    // The attach calls build first -> second, and this raw link closes the ring.
    raw_links::setNext(pSecond, pFirst);
    // The order matters: breakEffectLoop cuts the link of the object at index 1.
    aHolders = {pMesh, pSecond};
    return pMesh;
}

void breakEffectLoop(std::vector<TsgSmartPointer<TsgObject>>& aHolders)
{
    // One cut is enough. The mesh still holds the first effect and the first holds the second, so
    // both go when the mesh goes.
    static_cast<TsgEffectState*>(aHolders[1].Get())->SetNext(nullptr);
}

// The chain's link back went, never the mesh's link to the chain.
void expectTwoEffects(TsgObject* pMesh)
{
    // The checked cast comes first because the static_cast below trusts the type. A failed ASSERT
    // returns from this helper alone, not from the test that called it.
    ASSERT_NE(TsgObject::CastTo<TsgTriMesh>(pMesh), nullptr);
    TsgEffectState* pFirst = static_cast<TsgTriMesh*>(pMesh)->GetFirstEffect();
    ASSERT_NE(pFirst, nullptr);
    ASSERT_NE(pFirst->GetNext(), nullptr);
    EXPECT_EQ(pFirst->GetNext()->GetNext(), nullptr);
}

// Each case is built as a live loop, saved, and loaded from every order of its records, then taken
// apart by hand. The saved bytes are loaded again, and so are the bytes that loadInEveryOrder
// returned. The live count must be back at its starting value after each part, so an object kept
// alive by a loop shows up at once.
TEST(TsgCountedLoops, ALoopOfAnyKindOfCountedLinkIsRefusedByTheLoad)
{
    struct Case {
        const char* sName;
        // Makes the shape; every object that heads a controller chain is
        // listed, so the loop can be let go by hand once it is saved.
        std::function<TsgObject*(std::vector<TsgSmartPointer<TsgObject>>&)> build;
        // Breaks a loop the controller lists alone do not hold, when there is one.
        std::function<void(std::vector<TsgSmartPointer<TsgObject>>&)> letGo = nullptr;
        // What the loaded scene kept, beyond every mesh's data.
        std::function<void(TsgObject* pRoot)> kept = nullptr;
    };
    // Each builder returns the root to save and fills aHolders. The holders keep the shape
    // reachable after the root pointer is dropped, and their controller lists are emptied later to
    // open the loop.
    const Case aCases[] = {
        {"a mesh morphing into itself", [](auto& aHolders) {
             TsgTriMesh* pMesh = oneTriangle();
             // The shortest loop: the mesh holds the morph and the morph holds the mesh.
             morphInto(pMesh, pMesh);
             aHolders = {pMesh};
             return pMesh;
         }},
        {"two meshes morphing into each other", [](auto& aHolders) {
             TsgTriMesh* pFirst = oneTriangle();
             TsgTriMesh* pSecond = oneTriangle();
             // The ring has four links: first mesh, its morph, second mesh, its morph, and back to
             // the first. Emptying either controller list would open it.
             morphInto(pFirst, pSecond);
             morphInto(pSecond, pFirst);
             aHolders = {pFirst, pSecond};
             return pFirst;
         }},
        {"a container whose controller morphs the mesh holding it", [](auto& aHolders) {
             TsgTriMesh* pMesh = oneTriangle();
             morphInto(pMesh->GetVertexContainer(), pMesh);
             // The morph hangs on the container and not on the mesh, so the container must be
             // listed too, or the detaching loop would find nothing to remove.
             aHolders = {pMesh, pMesh->GetVertexContainer()};
             return pMesh;
         }},
        {"an index container whose controller morphs the mesh holding it", [](auto& aHolders) {
             TsgTriMesh* pMesh = oneTriangle();
             morphInto(pMesh->GetIndexContainer(), pMesh);
             aHolders = {pMesh, pMesh->GetIndexContainer()};
             return pMesh;
         }},
        {"a render state whose controller morphs the mesh holding it", [](auto& aHolders) {
             TsgTriMesh* pMesh = oneTriangle();
             auto* pState = new TsgAlphaState;
             pMesh->SetRenderState(pState);
             morphInto(pState, pMesh);
             aHolders = {pMesh, pState};
             return pMesh;
         }},
        {"an IK joint whose own controller lists it", [](auto& aHolders) {
             auto* pJoint = new TsgIKJoint;
             // The IK controller starts with empty lists, and the joint is added past its normal
             // interface once the controller already hangs on that joint.
             auto* pIK = new TsgIKController({}, {}, 1, 0);
             pJoint->AttachController(pIK);
             raw_links::addJoint(pIK, pJoint);
             aHolders = {pJoint};
             return pJoint;
         }},
        {"an IK goal whose own controller lists it", [](auto& aHolders) {
             auto* pGoal = new TsgIKGoal;
             auto* pIK = new TsgIKController({}, {}, 1, 0);
             pGoal->AttachController(pIK);
             raw_links::addGoal(pIK, pGoal);
             aHolders = {pGoal};
             return pGoal;
         }},
        {"a mesh whose IK joint's controller morphs the mesh", [](auto& aHolders) {
             TsgTriMesh* pMesh = oneTriangle();
             auto* pJoint = new TsgIKJoint;
             // The joint can go in through the constructor here because no loop exists yet. The
             // morph on the next line closes it: mesh, IK controller, joint, morph, mesh.
             pMesh->AttachController(new TsgIKController({pJoint}, {}, 1, 0));
             morphInto(pJoint, pMesh);
             aHolders = {pMesh, pJoint};
             return pMesh;
         }},
        {"a texture's image whose controller morphs the mesh using the texture", [](auto& aHolders) {
             TsgTriMesh* pMesh = oneTriangle();
             auto* pTextures = new TsgTextureState;
             auto* pTexture = new TsgTexture;
             auto* pImage = new TsgImage;
             pTexture->SetImage(pImage);
             pTextures->SetTexture(0, pTexture);
             pMesh->SetRenderState(pTextures);
             // The longest way round: mesh, texture state, texture, image, morph, mesh. Of the
             // objects between the mesh and the morph, only the image carries a controller, so it
             // is the one listed.
             morphInto(pImage, pMesh);
             aHolders = {pMesh, pImage};
             return pMesh;
         }},
        {"an effect whose controller morphs the mesh it is on", [](auto& aHolders) {
             TsgTriMesh* pMesh = oneTriangle();
             auto* pEffect = new TsgLoopTestEffect;
             pMesh->AttachEffect(pEffect);
             morphInto(pEffect, pMesh);
             aHolders = {pMesh, pEffect};
             return pMesh;
         }},
        {"a controller heading its own controller chain", [](auto& aHolders) {
             auto* pController = new TsgMorphKiroController;
             // The controller becomes the first entry of its own controller list, so it holds
             // itself directly. Detaching it from that list lets it go.
             pController->AttachController(pController);
             aHolders = {pController};
             return pController;
         }},
        {"a controller chain whose last controller leads back to its first", [](auto& aHolders) {
             TsgTriMesh* pMesh = oneTriangle();
             auto* pFirst = new TsgMorphKiroController;
             auto* pLast = new TsgMorphKiroController;
             pMesh->AttachController(pFirst);
             pMesh->AttachController(pLast);
             // The mesh's list is now a ring with no end. The letGo step must cut the last link
             // before the detaching loop runs, since that loop relies on reaching an empty list.
             raw_links::setNext(pLast, pFirst);
             aHolders = {pMesh, pLast};
             return pMesh;
         },
         [](auto& aHolders) { static_cast<TsgController*>(aHolders[1].Get())->SetNext(nullptr); }},
        {"an effect chain whose effect leads back to itself", [](auto& aHolders) {
             TsgTriMesh* pMesh = oneTriangle();
             auto* pEffect = new TsgLoopTestEffect;
             pMesh->AttachEffect(pEffect);
             // The effect counts itself through its next link, so dropping the mesh alone would
             // not free it.
             raw_links::setNext(pEffect, pEffect);
             aHolders = {pMesh, pEffect};
             return pMesh;
         },
         [](auto& aHolders) { static_cast<TsgEffectState*>(aHolders[1].Get())->SetNext(nullptr); }},
        {"an effect chain whose second effect leads back to the first", meshWithEffectLoop, breakEffectLoop,
         expectTwoEffects},
        {"an effect loop whose second effect a controller of the root reaches first", [](auto& aHolders) {
             // Met first or not, the second effect loses its link back.
             TsgTriMesh* pMesh = meshWithEffectLoop(aHolders);
             auto* pController = new TsgFloatKiroController;
             // The controller on the root gives the load a second way to the second effect, one
             // that does not pass through the first. Which effect is met first must not decide
             // which link is refused.
             pController->GetParts().emplace_back(aHolders[1].Get());
             auto* pRoot = new TsgNode;
             pRoot->AttachController(pController);
             pRoot->AttachChild(pMesh);
             return pRoot;
         },
         breakEffectLoop,
         [](TsgObject* pRoot) { expectTwoEffects(static_cast<TsgNode*>(pRoot)->GetChild(0).Get()); }},
        {"two meshes sharing containers, whose controller morphs the second", [](auto& aHolders) {
             auto* pRoot = new TsgNode;
             TsgTriMesh* pMesh = oneTriangle();
             // Both meshes use the same vertex and index containers, and this one is attached
             // first. The load can therefore reach the shared container through a mesh that is not
             // part of the loop.
             auto* pFirst = new TsgTriMesh(3, pMesh->GetVertexContainer(), nullptr, nullptr, nullptr, 1,
                                           pMesh->GetIndexContainer(), nullptr, nullptr, nullptr, nullptr, nullptr,
                                           nullptr, nullptr);
             pRoot->AttachChild(pFirst);
             pRoot->AttachChild(pMesh);
             morphInto(pMesh->GetVertexContainer(), pMesh);
             // The container alone is listed, because its controller list is what closes the loop:
             // second mesh, vertex container, morph, second mesh.
             aHolders = {pMesh->GetVertexContainer()};
             return pRoot;
         },
         nullptr,
         [](TsgObject* pRoot) {
             // The morph's target goes, never the second mesh's positions.
             auto* pNode = static_cast<TsgNode*>(pRoot);
             ASSERT_EQ(pNode->GetQuantity(), 2);
             auto* pMesh = TsgObject::CastTo<TsgTriMesh>(pNode->GetChild(1).Get());
             ASSERT_NE(pMesh, nullptr);
             auto* pMorph = TsgObject::CastTo<TsgMorphKiroController>(pMesh->GetVertexContainer()->GetFirstController());
             ASSERT_NE(pMorph, nullptr);
             // The refused link leaves its slot behind: the list still has one entry, and that
             // entry is null. Code that walks the morph targets of a loaded scene must expect
             // this.
             ASSERT_EQ(pMorph->GetMorphTargets().size(), 1u);
             EXPECT_EQ(pMorph->GetMorphTargets()[0], nullptr);
         }},
        {"two nodes holding each other as children", [](auto& aHolders) {
             auto* pFirst = new TsgNode;
             auto* pSecond = new TsgNode;
             pFirst->AttachChild(pSecond);
             // Child links are counted as well, so two nodes are enough for a loop. No controller
             // is involved, which is why this case needs its own letGo to detach the child.
             raw_links::addChild(pSecond, pFirst);
             aHolders = {pFirst, pSecond};
             return pFirst;
         },
         [](auto& aHolders) { static_cast<TsgNode*>(aHolders[1].Get())->DetachChildAt(0); }},
    };
    for (const Case& c : aCases) {
        // Taken before the case builds anything, so each later comparison covers this case alone.
        const int iLive = TsgObject::GetLiveCount();
        std::vector<std::uint8_t> aBytes;
        std::vector<std::uint8_t> aKept;
        {
            // Declared inside the block so that the last holders are gone before the count is
            // checked after it.
            std::vector<TsgSmartPointer<TsgObject>> aHolders;
            TsgSmartPointer<TsgObject> spRoot = c.build(aHolders);
            TsgStream stream;
            stream.Insert(spRoot.Get());
            ASSERT_TRUE(stream.SaveToBuffer(aBytes)) << c.sName;
            // The stream holds what was inserted, so it is emptied before the shape is taken
            // apart.
            stream.RemoveAll();
            // Has to run while the shape is still whole, because it works from the live root.
            aKept = record_orders::loadInEveryOrder(spRoot.Get(), c.sName);
            spRoot.Reset();
            // Rings made of next links or child links are cut first. The detaching below can then
            // empty each list and so open the loops that run through a controller.
            if (c.letGo)
                c.letGo(aHolders);
            for (auto& sp : aHolders) {
                while (TsgController* pController = sp->GetFirstController()) {
                    sp->DetachController(pController);
                }
            }
        }
        // Fatal on purpose: if the hand-made shape itself stayed alive, the counts below would say
        // nothing about the load.
        ASSERT_EQ(TsgObject::GetLiveCount(), iLive) << c.sName << ": the shape let go by hand";
        {
            TsgStream stream;
            ASSERT_TRUE(stream.LoadFromBuffer(0, static_cast<std::int32_t>(aBytes.size()), aBytes.data()))
                << c.sName;
            // Shows that the load really created objects; otherwise the equal count after the
            // block would prove nothing.
            EXPECT_GT(TsgObject::GetLiveCount(), iLive) << c.sName;
        }
        EXPECT_EQ(TsgObject::GetLiveCount(), iLive) << c.sName << ": released with the scene";
        if (aKept.empty()) {
            continue;  // loadInEveryOrder said why
        }
        {
            TsgStream stream;
            ASSERT_TRUE(record_orders::load(stream, aKept)) << c.sName;
            // Whichever link was refused, it must not be one that gives a mesh its vertices or
            // indices.
            for (const TsgSceneHold& hold : stream.TakeLoaded()) {
                if (auto* pMesh = TsgObject::CastTo<TsgTriMesh>(hold.Get())) {
                    EXPECT_NE(pMesh->GetVertexContainer(), nullptr) << c.sName;
                    EXPECT_NE(pMesh->GetIndexContainer(), nullptr) << c.sName;
                }
            }
            if (c.kept) {
                // The checks inside kept do not print the case, so the trace adds its name to
                // their failures.
                SCOPED_TRACE(c.sName);
                c.kept(stream.GetObjectAt(0));
            }
        }
        EXPECT_EQ(TsgObject::GetLiveCount(), iLive) << c.sName << ": released with the scene";
    }
}

}  // namespace
