/*
 * Drives the controller chain an object carries, checking the links, the reference counts and the
 * answers to searches after each change. Controllers are made with plain new and handed to an
 * object, whose chain then holds the counted reference, so detaching one or ending the object's
 * life can delete it. Each controller points to its object and to the next controller, and name
 * searches, descriptions and the parameter ID lookup follow these links. Later checks in a test
 * depend on the chain left by earlier ones.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/animation/tsg_float_kiro_controller.h"
#include "engine/core/tsg_smart_data_container.h"
#include "tsg_test_controller.h"

namespace {

// Copies the chain into a vector so that one comparison covers both membership and order. The walk
// has no bound and relies on the last next link being null.
std::vector<TsgController*> chainOf(const TsgObject& object)
{
    std::vector<TsgController*> aChain;
    for (TsgController* p = object.GetFirstController(); p != nullptr; p = p->GetNext()) {
        aChain.push_back(p);
    }
    return aChain;
}

TEST(TsgController, DefaultsAndRecord)
{
    TsgTestController controller;
    EXPECT_EQ(controller.GetRepeatType(), TsgController::CLAMP);
    EXPECT_EQ(controller.GetMode(), TsgController::TRANSFORM);
    EXPECT_EQ(controller.GetMinTime(), 0.0f);
    EXPECT_EQ(controller.GetMaxTime(), 0.0f);
    EXPECT_EQ(controller.GetPhase(), 0.0f);
    EXPECT_EQ(controller.GetFrequency(), 1.0f);
    EXPECT_TRUE(controller.IsActive());
    EXPECT_EQ(controller.GetObject(), nullptr);
    EXPECT_EQ(controller.GetNext(), nullptr);
    EXPECT_EQ(controller.GetExtraDataCount(), 0u);  // controllers register no parameter IDs
    EXPECT_TRUE(TsgObject::IsDerived(&controller, &TsgTypeOf<TsgController>));
    EXPECT_EQ(TsgTypeOf<TsgController>.GetBase(), &TsgTypeOf<TsgObject>);
    EXPECT_STREQ(TsgTypeOf<TsgController>.GetName(), "TsgController");
    // The 32 is the controller's own part: repeat type, four floats, mode and two links, eight
    // fields of four bytes. With the 17 letters of the class name and 21 the size is 70.
    EXPECT_EQ(controller.GetStreamedSize(), std::strlen("TsgTestController") + 21 + 32);
}

TEST(TsgController, ChainKeepsAttachmentOrderAndDetachRelinks)
{
    TsgObject object;
    auto* pA = new TsgTestController;
    auto* pB = new TsgTestController;
    auto* pC = new TsgTestController;
    EXPECT_TRUE(object.AttachController(pA));
    EXPECT_TRUE(object.AttachController(pB));
    EXPECT_TRUE(object.AttachController(pC));
    EXPECT_EQ(chainOf(object), (std::vector<TsgController*>{pA, pB, pC}));
    EXPECT_EQ(pB->GetObject(), &object);
    EXPECT_EQ(pB->GetReferenceCount(), 1);  // the chain's reference only

    // Takes a second reference so that pB outlives its detachment and can still be inspected. The
    // count is 2 until the chain lets go, and the 1 seen afterwards belongs to this pointer.
    TsgSmartPointer<TsgTestController> spB(pB);
    EXPECT_TRUE(object.DetachController(pB));
    EXPECT_EQ(chainOf(object), (std::vector<TsgController*>{pA, pC}));
    EXPECT_EQ(pB->GetObject(), nullptr);
    EXPECT_EQ(pB->GetNext(), nullptr);
    EXPECT_EQ(pB->GetReferenceCount(), 1);
    EXPECT_FALSE(object.DetachController(pB));
    EXPECT_FALSE(object.DetachController(nullptr));

    // Removing the head has to move the object's first link on to pC. Nothing else holds pA, so it
    // must not be read after this call.
    EXPECT_TRUE(object.DetachController(pA));  // the head
    EXPECT_EQ(chainOf(object), (std::vector<TsgController*>{pC}));
    EXPECT_TRUE(object.DetachController(pC));
    EXPECT_EQ(object.GetFirstController(), nullptr);
    EXPECT_FALSE(object.DetachController(pC));
}

TEST(TsgController, DetachingTheOnlyReferenceDeletesTheController)
{
    bool bDeleted = false;
    TsgObject object;
    auto* pController = new TsgTestController(&bDeleted);
    ASSERT_TRUE(object.AttachController(pController));
    EXPECT_TRUE(object.DetachController(pController));
    // The flag sits outside the controller, which makes it the one thing that can still be read
    // here; pController already dangles.
    EXPECT_TRUE(bDeleted);
}

TEST(TsgController, AttachRefusesControllersThatBelongSomewhere)
{
    TsgObject first;
    TsgObject second;
    auto* pTaken = new TsgTestController;
    auto* pOther = new TsgTestController;
    ASSERT_TRUE(first.AttachController(pTaken));
    ASSERT_TRUE(second.AttachController(pOther));
    // A refused attachment must leave both chains and the controller's object as they were, which
    // the checks below confirm.
    EXPECT_FALSE(second.AttachController(pTaken));
    EXPECT_FALSE(first.AttachController(nullptr));
    EXPECT_EQ(chainOf(first), (std::vector<TsgController*>{pTaken}));
    EXPECT_EQ(chainOf(second), (std::vector<TsgController*>{pOther}));
    EXPECT_EQ(pTaken->GetObject(), &first);

    // A controller that leads on to others brings them along, each taking
    // the object; one of them is then on a chain, and refused.
    TsgSmartPointer<TsgTestController> spLead(new TsgTestController);
    auto* pFollower = new TsgTestController;
    // Links the two before either has an object. Attaching spLead then appends the pair behind
    // pTaken, and pFollower gets its object without an attach call of its own.
    ASSERT_TRUE(spLead->SetNext(pFollower));
    EXPECT_TRUE(first.AttachController(spLead.Get()));
    EXPECT_EQ(chainOf(first), (std::vector<TsgController*>{pTaken, spLead.Get(), pFollower}));
    EXPECT_EQ(pFollower->GetObject(), &first);
    EXPECT_FALSE(second.AttachController(pFollower));
}

TEST(TsgController, ReleasingTheObjectReleasesTheWholeChain)
{
    // Declared outside the inner scope because the controllers write to these flags when the
    // object is destroyed at the closing brace.
    bool abDeleted[3] = {};
    {
        TsgObject object;
        // The loop variable is a reference, so every controller gets the address of its own array
        // element and not of a loop copy.
        for (bool& bDeleted : abDeleted) {
            object.AttachController(new TsgTestController(&bDeleted));
        }
    }
    EXPECT_TRUE(abDeleted[0] && abDeleted[1] && abDeleted[2]);
}

TEST(TsgController, NameSearchesReachTheObjectAndLaterControllers)
{
    TsgSmartDataContainer* pTarget = new TsgSmartIntDataContainer;
    // Owns the target for the length of the test; the controllers are in turn held by the target's
    // chain.
    TsgSmartPointer<TsgObject> spTarget(pTarget);
    pTarget->SetName("target");
    auto* pFirst = new TsgTestController;
    auto* pLast = new TsgTestController;
    pTarget->AttachController(pFirst);
    pTarget->AttachController(pLast);
    pLast->SetName("last");
    EXPECT_EQ(pFirst->FindByName("last"), pLast);
    EXPECT_EQ(pFirst->FindByName("target"), pTarget);
    EXPECT_EQ(pLast->FindByName("nothing"), nullptr);
    std::vector<TsgObject*> aFound;
    // pLast can be reached by pFirst's next link and also through the object's chain, yet it must
    // be collected just once.
    pFirst->CollectByName("last", aFound);
    EXPECT_EQ(aFound, (std::vector<TsgObject*>{pLast}));
}

TEST(TsgController, NameSearchEndsWhenLinksLeadBackToTheController)
{
    // A part of a composite animates the composite; a chain can lead from
    // the composite to its part and from the part back to the composite.
    TsgObject owner;
    auto* pComposite = new TsgTestController;
    auto* pPart = new TsgTestController;
    owner.AttachController(pComposite);
    owner.AttachController(pPart);
    // Changes only pPart's object; it stays on the owner's chain. The links now run from
    // pComposite by next to pPart, and by object back to pComposite.
    pPart->SetObject(pComposite);
    // An absent name is the hard case: no match stops the search early, so it must notice by
    // itself that it is back where it began.
    EXPECT_EQ(pComposite->FindByName("absent"), nullptr);
    std::vector<TsgObject*> aFound;
    pComposite->CollectByName("absent", aFound);
    EXPECT_TRUE(aFound.empty());

    TsgSmartPointer<TsgTestController> spSelf(new TsgTestController);
    // The shortest loop, a controller that is its own object. The search must end without a match
    // and, once the name is set, find its starting point.
    spSelf->SetObject(spSelf.Get());
    EXPECT_EQ(spSelf->FindByName("x"), nullptr);
    spSelf->SetName("x");
    EXPECT_EQ(spSelf->FindByName("x"), spSelf.Get());
}

TEST(TsgController, DescriptionLinesAndTheControllerList)
{
    TsgObject object;
    object.SetName("owner");
    auto* pController = new TsgTestController;
    pController->SetName("spin");
    pController->SetMinTime(1.5f);
    // This is the largest finite float, which the description prints as INFINITY instead of its
    // digits.
    pController->SetMaxTime(3.4028235e38f);
    pController->SetMode(TsgController::POSTPROCESS);
    pController->SetRepeatType(TsgController::WRAP);
    object.AttachController(pController);

    // The qualified call bypasses virtual dispatch, so the seven lines are those of TsgController
    // itself, whatever a derived class would add.
    TsgStringTreePtr pTree = pController->TsgController::BuildStringTree(true);
    ASSERT_EQ(pTree->GetStringCount(), 7);
    EXPECT_STREQ(pTree->GetString(0), "TsgController <spin>");
    EXPECT_STREQ(pTree->GetString(1), "min time = 1.500000");
    EXPECT_STREQ(pTree->GetString(2), "max time = INFINITY");
    EXPECT_STREQ(pTree->GetString(3), "phase = 0.000000");
    EXPECT_STREQ(pTree->GetString(4), "frequency = 1.000000");
    EXPECT_STREQ(pTree->GetString(5), "mode = POSTPROCESS");
    EXPECT_STREQ(pTree->GetString(6), "repeat = WRAP");
    ASSERT_EQ(pTree->GetChildCount(), 1);
    EXPECT_TRUE(pTree->GetChild(0)->IsLazy());

    pController->SetMode(9);  // no name: the number shows
    EXPECT_STREQ(pController->TsgController::BuildStringTree(true)->GetString(5), "mode = 9");

    // The object's own description lists its controllers as lazy nodes.
    TsgStringTreePtr pObjectTree = object.BuildStringTree(true);
    ASSERT_EQ(pObjectTree->GetChildCount(), 1);
    TsgStringTree* pList = pObjectTree->GetChild(0);
    EXPECT_STREQ(pList->GetString(0), "Controllers");
    ASSERT_EQ(pList->GetChildCount(), 1);
    // The list's entries are lazy, so the child is expanded before its lines are read.
    ASSERT_TRUE(pList->ExpandChild(0));
    EXPECT_STREQ(pList->GetChild(0)->GetString(0), "TsgController <spin>");
}

// Returns a controller that nobody owns yet; the caller has to attach it to an object, whose chain
// then keeps it.
TsgFloatKiroController* kiroWithId(std::uint32_t uParamId)
{
    auto* p = new TsgFloatKiroController;
    p->SetParamId(uParamId);
    return p;
}

TEST(TsgController, FindKiroControllerTakesTheFirstKiroControllerWithTheId)
{
    TsgObject object;
    EXPECT_EQ(TsgFindKiroController(&object, 1025), nullptr);
    EXPECT_EQ(TsgFindKiroController(nullptr, 1025), nullptr);
    auto* pPlain = new TsgTestController;
    TsgKiroController* pFirst = kiroWithId(1025);
    TsgKiroController* pSecond = kiroWithId(1025);
    TsgKiroController* pOther = kiroWithId(1026);
    // The element type is spelled out because the pointers have different static types and a bare
    // braced list could not be deduced. The order matters: pPlain and pOther come before pFirst,
    // so the lookup has to pass over a controller of another kind and one with another ID, and
    // pFirst stands ahead of pSecond, which has the same ID.
    for (TsgController* p : std::vector<TsgController*>{pPlain, pOther, pFirst, pSecond}) {
        object.AttachController(p);
    }
    EXPECT_EQ(TsgFindKiroController(&object, 1025), pFirst);
    EXPECT_EQ(TsgFindKiroController(&object, 1026), pOther);
    EXPECT_EQ(TsgFindKiroController(&object, 1027), nullptr);
    EXPECT_EQ(TsgFindKiroController(&object, 0), nullptr) << "a plain controller has no parameter ID";
}

}  // namespace
