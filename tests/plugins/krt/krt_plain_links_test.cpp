// What a loaded scene's plain links (a controller's object, a door's room, a
// skin's bones) keep alive: each shape is written through the stream's own
// writer and loaded as the importer loads it, or through the stream and
// then changed through the engine's calls. Under the sanitizer build a
// link left pointing at a freed object fails here; the live counts catch
// what a loop of holds would leak.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/animation/geometry/tsg_keyframe_controller.h"
#include "engine/animation/geometry/tsg_skin_controller.h"
#include "engine/animation/tsg_euler_kiro_controller.h"
#include "engine/animation/tsg_float_kiro_controller.h"
#include "engine/core/tsg_smart_data_container.h"
#include "engine/core/tsg_stream.h"
#include "engine/geometry/tsg_tri_mesh.h"
#include "engine/math/tsg_quaternionf.h"
#include "engine/scene/tsg_convex_region.h"
#include "engine/scene/tsg_node.h"
#include "engine/scene/tsg_portal.h"
#include "player/document/mem_chunk_writer.h"
#include "player/sdk/float_parameter.h"
#include "player/sdk/tick_clock.h"
#include "plugins/krt/krt_scene_importer.h"
#include "tests/engine/animation/tsg_kiro_fixture.h"
#include "tests/player/sdk/chunk_fixture.h"
#include "tests/plugins/krt/krt_scene_entry.h"

namespace {

template <class T>
T* named(T* pObject, const char* sName)
{
    pObject->SetName(sName);
    return pObject;
}

std::vector<uint8_t> saved(const std::vector<TsgObject*>& apTop)
{
    TsgStream stream;
    for (TsgObject* p : apTop)
        stream.Insert(p);
    std::vector<uint8_t> aBytes;
    EXPECT_TRUE(stream.SaveToBuffer(aBytes));
    return aBytes;
}

std::vector<uint8_t> scene_entry(const std::vector<uint8_t>& aStream) { return krt_scene_entry(aStream); }

TsgConvexRegion* new_room(const char* sName, TsgConvexRegion* pBehindDoor)
{
    const std::vector<TsgVector3f> aDoor = {{0, -1, -1}, {0, 1, -1}, {0, 1, 1}, {0, -1, 1}};
    return named(new TsgConvexRegion({new TsgPortal(aDoor, pBehindDoor, true)}, nullptr), sName);
}

TsgConvexRegion* behind_door(TsgObject* pRoom)
{
    return static_cast<TsgConvexRegion*>(pRoom)->GetPortal(0)->GetAdjacentRegion();
}

TsgTriMesh* new_triangle()
{
    auto* pPoints = new TsgSmartVector3fDataContainer;
    pPoints->GetArray() = {TsgVector3f(0, 0, 0), TsgVector3f(1, 0, 0), TsgVector3f(0, 1, 0)};
    auto* pIndices = new TsgSmartIntDataContainer;
    pIndices->GetArray() = {0, 1, 2};
    return new TsgTriMesh(3, pPoints, nullptr, nullptr, nullptr, 1, pIndices, nullptr, nullptr, nullptr, nullptr,
                          nullptr, nullptr, nullptr);
}

// A mesh whose skin hangs all three vertices on the bone.
TsgTriMesh* new_skinned(TsgSpatial* pBone)
{
    TsgTriMesh* pMesh = new_triangle();
    auto* pSkin = new TsgSkinController;
    pSkin->SetBones({pBone}, {{{0, 1.0f, {0, 0, 0}}, {1, 1.0f, {1, 0, 0}}, {2, 1.0f, {0, 1, 0}}}});
    pMesh->AttachController(pSkin);
    return pMesh;
}

TsgSkinController* skin_of(TsgNode* pNode, int iChild)
{
    return static_cast<TsgSkinController*>(pNode->GetChild(iChild)->GetFirstController());
}

// Gives pHolder a keyframe controller that drives another object X.
void drive_from(TsgObject* pHolder, TsgObject* pX)
{
    auto* pKeys = new TsgKeyframeController;
    pKeys->SetTranslateKeys({0.0f, 1.0f}, {{0, 0, 0}, {0, 0, 5}});
    pHolder->AttachController(pKeys);
    pKeys->SetObject(pX);
}

// A root whose keyframe controller drives another object X.
TsgNode* new_root_driving(TsgObject* pX)
{
    TsgNode* pRoot = named(new TsgNode, "root");
    drive_from(pRoot, pX);
    return pRoot;
}

// One frame as the player runs it.
void play(TsgNode* pRoot, float fTime)
{
    TsgSpatial::PropagateRenderState(nullptr, pRoot);
    pRoot->UpdatePreprocessControllers(fTime);
    pRoot->UpdateWorldTransform(fTime);
    pRoot->RefreshWorldBound();
    pRoot->UpdatePostprocessControllers(fTime);
}

// What the root's first link leads to: the controller's object or the
// room behind the first door, none when the link was let go.
TsgObject* linked_from(TsgNode* pRoot)
{
    if (TsgController* pController = pRoot->GetFirstController())
        return pController->GetObject();
    return behind_door(pRoot);
}

// A loaded scene saved as the importer saves it: its root alone.
std::vector<uint8_t> saved_scene(KrtSceneImporterC& importer)
{
    MemChunkWriterC writer;
    writer.open(DOCUMENT_SIGNATURE, DOCUMENT_SIGNATURE_LENGTH);
    EXPECT_EQ(importer.save(&writer), 0);
    return scene_entry(saved({importer.get_root()->Get()}));
}

TEST(KrtPlainLinks, ALoadedSceneHoldsEveryObjectItsLinksReach)
{
    // The root reaches X only through a plain link (a controller's object,
    // a door's room); X is a second top-level record, held by one, or a
    // child of nothing whose own plain link leads back. The importer's
    // scene holds all its load made: X is there after the load, after a
    // save and a second load, and goes when the scene is released.
    struct Case {
        const char* sName;
        std::function<std::vector<uint8_t>()> make;
        bool bBack;  // X's own link leads back to the root
    };
    const Case aCases[] = {
        {"controller, X the second record", [] {
             TsgSmartPointer<TsgNode> spX = named(new TsgNode, "X");
             TsgSmartPointer<TsgNode> spRoot = new_root_driving(spX.Get());
             return saved({spRoot.Get(), spX.Get()});
         }, false},
        {"controller, X below the second record", [] {
             TsgSmartPointer<TsgNode> spSecond = new TsgNode;
             TsgNode* pX = named(new TsgNode, "X");
             spSecond->AttachChild(pX);
             TsgSmartPointer<TsgNode> spRoot = new_root_driving(pX);
             return saved({spRoot.Get(), spSecond.Get()});
         }, false},
        {"controllers driving each other", [] {
             TsgSmartPointer<TsgNode> spX = named(new TsgNode, "X");
             TsgSmartPointer<TsgNode> spRoot = new_root_driving(spX.Get());
             drive_from(spX.Get(), spRoot.Get());
             return saved({spRoot.Get()});
         }, true},
        {"door, X the second record", [] {
             TsgSmartPointer<TsgConvexRegion> spX = new_room("X", nullptr);
             TsgSmartPointer<TsgConvexRegion> spRoot = new_room("root", spX.Get());
             return saved({spRoot.Get(), spX.Get()});
         }, false},
        {"door, X below the second record", [] {
             TsgSmartPointer<TsgNode> spSecond = new TsgNode;
             TsgConvexRegion* pX = new_room("X", nullptr);
             spSecond->AttachChild(pX);
             TsgSmartPointer<TsgConvexRegion> spRoot = new_room("root", pX);
             return saved({spRoot.Get(), spSecond.Get()});
         }, false},
        {"rooms whose doors lead to each other, X a child of nothing", [] {
             // The root's child r1 leads to X, and X back to r1.
             TsgSmartPointer<TsgConvexRegion> spX = new_room("X", nullptr);
             TsgConvexRegion* pFirst = new_room("root", spX.Get());
             TsgSmartPointer<TsgNode> spRoot = new TsgNode;
             spRoot->AttachChild(pFirst);
             spX->GetPortal(0)->SetAdjacentRegion(pFirst);
             return saved({spRoot.Get()});
         }, true},
    };
    for (const Case& c : aCases) {
        const std::vector<uint8_t> aEntry = scene_entry(c.make());
        const int iLive = TsgObject::GetLiveCount();
        {
            // What the scene's first plain link leads to, and X's own back.
            auto check = [&](KrtSceneImporterC& importer, const char* sWhen) {
                ASSERT_TRUE(*importer.get_root()) << c.sName << sWhen;
                TickClockC clock(120, 8, 4096);
                importer.initialize(1, nullptr, &clock);
                TsgNode* pRoot = importer.get_root()->Get();
                play(pRoot, 0.5f);
                TsgNode* pFrom = pRoot;
                if (pRoot->GetFirstController() == nullptr && pRoot->GetQuantity() > 0 &&
                    TsgObject::CastTo<TsgConvexRegion>(pRoot->GetChild(0).Get()) != nullptr &&
                    TsgObject::CastTo<TsgConvexRegion>(pRoot) == nullptr) {
                    pFrom = static_cast<TsgNode*>(pRoot->GetChild(0).Get());
                }
                TsgObject* pX = linked_from(pFrom);
                ASSERT_NE(pX, nullptr) << c.sName << sWhen;
                EXPECT_STREQ(pX->GetName(), "X") << c.sName << sWhen;
                if (c.bBack) {
                    EXPECT_EQ(linked_from(static_cast<TsgNode*>(pX)), pFrom) << c.sName << sWhen;
                }
            };
            KrtSceneImporterC importer;
            load_document(aEntry, &importer);
            check(importer, ", loaded");
            KrtSceneImporterC reloaded;
            load_document(saved_scene(importer), &reloaded);
            check(reloaded, ", saved and loaded again");
        }
        EXPECT_EQ(TsgObject::GetLiveCount(), iLive) << c.sName << ": released with the scene";
    }
}

TEST(KrtPlainLinks, AnEulerControllerLinkedOnlyThroughItsPartsKeepsThemAndFollowsTheTracks)
{
    // The root's Euler controller turns the root; its three Float parts are
    // linked only from its parts list, each writing an angle of the
    // composite, as a stream written from the parts' description has them.
    constexpr std::uint32_t TURN = 1040;
    std::uint32_t auPartIds[3] = {};
    std::vector<uint8_t> aEntry;
    {
        TsgSmartPointer<TsgNode> spRoot = named(new TsgNode, "root");
        auto* pEuler = named(new TsgEulerKiroController, "turn");
        pEuler->SetParamId(TURN);
        pEuler->SetFlag(1);
        spRoot->AttachController(pEuler);
        pEuler->SetObject(spRoot.Get());
        std::vector<TsgSmartPointer<TsgFloatKiroController>> aParts;
        for (int i = 0; i < 3; ++i) {
            auto* pPart = new TsgFloatKiroController;
            pPart->SetFlag(1);
            pPart->SetParamId(992 + static_cast<std::uint32_t>(i));
            pPart->SetValueKind(TsgFloatKiroController::ANGLE);
            pPart->SetObject(pEuler);
            pEuler->GetParts()[static_cast<std::size_t>(i)] = pPart;
            auPartIds[i] = pPart->GetId();
            aParts.emplace_back(pPart);
        }
        aEntry = scene_entry(saved({spRoot.Get()}));
    }
    const int iLive = TsgObject::GetLiveCount();
    {
        auto check = [&](KrtSceneImporterC& importer, const char* sWhen) {
            ASSERT_TRUE(*importer.get_root()) << sWhen;
            TsgNode* pRoot = importer.get_root()->Get();
            auto* pEuler = TsgObject::CastTo<TsgEulerKiroController>(pRoot->GetFirstController());
            ASSERT_NE(pEuler, nullptr) << sWhen;
            for (int i = 0; i < 3; ++i) {
                ASSERT_NE(pEuler->KiroPart(i), nullptr) << sWhen << ": part " << i;
                EXPECT_EQ(pEuler->KiroPart(i)->GetObject(), pEuler) << sWhen << ": part " << i;
            }
            // The player's tracks: 180 degrees about X at 1 s, the other
            // axes still; at 0.5 s the root is turned 90 degrees about X.
            KiroHost host;
            for (int i = 0; i < 3; ++i) {
                FloatParameterC* pTrack = host.provider.Add(
                    auPartIds[i], 992 + i, FloatParameterC::create(nullptr, "p", 0, 0, 0, true, 0, 0, 0.01f));
                setKeys(pTrack, {{0, {0.0f}}, {4096, {i == 0 ? 180.0f : 0.0f}}});
            }
            TsgQuaternionf qTurn(0, 0, 0, 0);
            ASSERT_TRUE(pRoot->InsertField(TURN, &qTurn));
            play(pRoot, 0.5f);
            pRoot->RemoveExtraData(TURN);
            const float h = std::sqrt(0.5f);
            EXPECT_NEAR(std::fabs(qTurn.Dot(TsgQuaternionf(h, h, 0, 0))), 1.0f, 1e-5f) << sWhen;
        };
        KrtSceneImporterC importer;
        load_document(aEntry, &importer);
        check(importer, "loaded");
        KrtSceneImporterC reloaded;
        load_document(saved_scene(importer), &reloaded);
        check(reloaded, "saved and loaded again");
    }
    EXPECT_EQ(TsgObject::GetLiveCount(), iLive) << "released with the scene";
}

TEST(KrtPlainLinks, APartKeptPastItsSceneReadsNoneWhereOnlyTheSceneHeld)
{
    // Loaded through the stream, then one part kept through the engine's
    // calls: with the scene taken over, what the part links stays readable;
    // once the scene is released, a plain link to what only the scene held
    // reads none, and nothing is left alive.
    struct Case {
        const char* sName;
        std::function<std::vector<uint8_t>()> make;
        // Keeps a part of the loaded stream, answers what the part links.
        std::function<TsgSmartPointer<TsgObject>(TsgStream&)> keep;
        std::function<TsgObject*(TsgObject*)> linked;
    };
    const Case aCases[] = {
        {"two rooms lead to X, the second kept", [] {
             TsgSmartPointer<TsgConvexRegion> spX = new_room("X", nullptr);
             TsgSmartPointer<TsgConvexRegion> spA = new_room("a", spX.Get());
             TsgSmartPointer<TsgConvexRegion> spB = new_room("b", spX.Get());
             return saved({spA.Get(), spB.Get()});
         },
         [](TsgStream& s) { return TsgSmartPointer<TsgObject>(s.GetObjectAt(1)); },
         [](TsgObject* p) -> TsgObject* { return behind_door(p); }},
        {"a room detached from the root", [] {
             TsgSmartPointer<TsgConvexRegion> spX = new_room("X", nullptr);
             TsgSmartPointer<TsgNode> spRoot = new TsgNode;
             spRoot->AttachChild(new_room("y", spX.Get()));
             return saved({spRoot.Get()});
         },
         [](TsgStream& s) {
             auto* pRoot = static_cast<TsgNode*>(s.GetObjectAt(0));
             return TsgSmartPointer<TsgObject>(pRoot->DetachChildAt(0).Get());
         },
         [](TsgObject* p) -> TsgObject* { return behind_door(p); }},
        {"a bone shared by skins of two scenes, the second kept", [] {
             TsgNode* pBone = named(new TsgNode, "X");
             TsgSmartPointer<TsgNode> spFirst = new TsgNode;
             spFirst->AttachChild(new_skinned(pBone));
             TsgSmartPointer<TsgNode> spSecond = new TsgNode;
             spSecond->AttachChild(new_skinned(pBone));
             TsgSmartPointer<TsgNode> spBone = pBone;  // held by nothing saved
             return saved({spFirst.Get(), spSecond.Get()});
         },
         [](TsgStream& s) { return TsgSmartPointer<TsgObject>(s.GetObjectAt(1)); },
         [](TsgObject* p) -> TsgObject* {
             auto* pScene = static_cast<TsgNode*>(p);
             play(pScene, 0.5f);
             return skin_of(pScene, 0)->GetBone(0);
         }},
    };
    for (const Case& c : aCases) {
        const std::vector<uint8_t> aBytes = c.make();
        for (const bool bTakeOver : {true, false}) {
            const int iLive = TsgObject::GetLiveCount();
            {
                TsgSmartPointer<TsgObject> spPart;
                TsgLoadedScene aScene;
                {
                    TsgStream stream;
                    ASSERT_TRUE(stream.LoadFromBuffer(0, static_cast<int32_t>(aBytes.size()), aBytes.data()))
                        << c.sName;
                    spPart = c.keep(stream);
                    if (bTakeOver)
                        aScene = stream.TakeLoaded();
                }
                TsgObject* pX = c.linked(spPart.Get());
                if (bTakeOver) {
                    ASSERT_NE(pX, nullptr) << c.sName;
                    EXPECT_STREQ(pX->GetName(), "X") << c.sName;
                } else {
                    EXPECT_EQ(pX, nullptr) << c.sName << ": the scene was released";
                }
            }
            EXPECT_EQ(TsgObject::GetLiveCount(), iLive) << c.sName << ": released with the part";
        }
    }
}

TEST(KrtPlainLinks, NoHoldOutlivesTheScene)
{
    // Holds the engine's calls cannot see: the scene is the only owner of
    // what only plain links reach, so once it is let go nothing keeps X.
    // Each shape counts from its own start, so one leak cannot hide the other.
    {
        const int iLive = TsgObject::GetLiveCount();
        // The skin's bone is reached only through the skin; the scene is
        // hung under that bone and let go.
        TsgSmartPointer<TsgNode> spBone = named(new TsgNode, "X");
        TsgSmartPointer<TsgNode> spRoot = named(new TsgNode, "root");
        spRoot->AttachChild(new_skinned(spBone.Get()));
        const std::vector<uint8_t> aBytes = saved({spRoot.Get()});
        spRoot.Reset();
        spBone.Reset();
        ASSERT_EQ(TsgObject::GetLiveCount(), iLive);
        {
            KrtSceneImporterC importer;
            load_document(scene_entry(aBytes), &importer);
            ASSERT_TRUE(*importer.get_root());
            TsgNode* pRoot = importer.get_root()->Get();
            play(pRoot, 0.5f);
            auto* pLoadedBone = TsgObject::CastTo<TsgNode>(skin_of(pRoot, 0)->GetBone(0));
            ASSERT_NE(pLoadedBone, nullptr);
            pLoadedBone->AttachChild(pRoot);
        }
        EXPECT_EQ(TsgObject::GetLiveCount(), iLive) << "the scene hung under its bone";
    }
    {
        // A controller let go of its object: the object goes with the scene
        // while the controller lives on.
        const int iLive = TsgObject::GetLiveCount();
        TsgSmartPointer<TsgNode> spX = named(new TsgNode, "X");
        TsgSmartPointer<TsgNode> spRoot = new_root_driving(spX.Get());
        const std::vector<uint8_t> aBytes = saved({spRoot.Get()});
        spRoot.Reset();
        spX.Reset();
        ASSERT_EQ(TsgObject::GetLiveCount(), iLive);
        TsgSmartPointer<TsgController> spKeys;
        {
            KrtSceneImporterC importer;
            load_document(scene_entry(aBytes), &importer);
            ASSERT_TRUE(*importer.get_root());
            spKeys = importer.get_root()->Get()->GetFirstController();
            ASSERT_TRUE(spKeys);
            ASSERT_NE(spKeys->GetObject(), nullptr);
            spKeys->SetObject(nullptr);
        }
        EXPECT_EQ(TsgObject::GetLiveCount(), iLive + 1) << "only the controller is left";
        spKeys.Reset();
        EXPECT_EQ(TsgObject::GetLiveCount(), iLive);
    }
}

TEST(KrtPlainLinks, ALoopThroughAPlainLinkIsFreedWithTheScene)
{
    // X is reached only through the root's plain link and holds the root as
    // its child: kept by the root it would keep the root forever.
    struct Case {
        const char* sName;
        std::function<std::vector<uint8_t>()> make;
    };
    const Case aCases[] = {
        {"controller's object above the root", [] {
             TsgSmartPointer<TsgNode> spX = named(new TsgNode, "X");
             TsgSmartPointer<TsgNode> spRoot = new_root_driving(spX.Get());
             spX->AttachChild(spRoot.Get());
             return saved({spRoot.Get()});
         }},
        {"skin's bone above the root", [] {
             TsgSmartPointer<TsgNode> spBone = named(new TsgNode, "X");
             TsgSmartPointer<TsgNode> spRoot = named(new TsgNode, "root");
             spRoot->AttachChild(new_skinned(spBone.Get()));
             spBone->AttachChild(spRoot.Get());
             return saved({spRoot.Get()});
         }},
    };
    for (const Case& c : aCases) {
        const std::vector<uint8_t> aEntry = scene_entry(c.make());
        const int iLive = TsgObject::GetLiveCount();
        {
            KrtSceneImporterC importer;
            load_document(aEntry, &importer);
            ASSERT_TRUE(*importer.get_root()) << c.sName;
            TickClockC clock(120, 8, 4096);
            importer.initialize(1, nullptr, &clock);
            play(importer.get_root()->Get(), 0.5f);
        }
        EXPECT_EQ(TsgObject::GetLiveCount(), iLive) << c.sName;
    }
}

}  // namespace
