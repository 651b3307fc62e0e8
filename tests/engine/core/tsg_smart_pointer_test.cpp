/*
 * Pins down the reference counting of TsgSmartPointer: when an object dies, and what copy, move
 * and self-assignment do to its count. Each test hands a Tracked object a flag, moves references
 * around, and reads both the flag and the count. The object must not be touched once its flag is
 * set.
 */
#include <gtest/gtest.h>

#include <utility>

#include "engine/core/tsg_object.h"
#include "engine/core/tsg_smart_pointer.h"

namespace {

// Reports its own destruction through a flag owned by the test, so the flag must outlive the
// object.
class Tracked : public TsgObject {
public:
    explicit Tracked(bool* pDeleted) : m_pDeleted(pDeleted) {}
    ~Tracked() override { *m_pDeleted = true; }

private:
    bool* m_pDeleted;
};

TEST(TsgSmartPointer, LastReleaseDeletesThroughTheVirtualDestructor)
{
    bool bDeleted = false;
    auto* pObject = new Tracked(&bDeleted);
    // A new object starts with no references; the first smart pointer raises the count to 1.
    EXPECT_EQ(pObject->GetReferenceCount(), 0);
    {
        TsgSmartPointer<TsgObject> spA(pObject);
        TsgSmartPointer<TsgObject> spB = spA;
        EXPECT_EQ(pObject->GetReferenceCount(), 2);
        // The count drops from 2 to 1, so the object lives until spB goes at the end of the block.
        spA.Reset();
        EXPECT_FALSE(bDeleted);
        EXPECT_EQ(pObject->GetReferenceCount(), 1);
    }
    EXPECT_TRUE(bDeleted);
}

TEST(TsgSmartPointer, AssigningTheHeldObjectChangesNothing)
{
    bool bDeleted = false;
    TsgSmartPointer<Tracked> sp(new Tracked(&bDeleted));
    Tracked* pObject = sp.Get();
    // Releasing before taking the new reference would bring the count from 1 to 0 and delete the
    // very object being assigned.
    sp = pObject;
    EXPECT_EQ(pObject->GetReferenceCount(), 1);
    auto& spSame = sp;
    sp = spSame;
    EXPECT_EQ(pObject->GetReferenceCount(), 1);
    // Source and target are one pointer here, so a move that emptied its source unconditionally
    // would lose the object.
    sp = std::move(spSame);
    EXPECT_FALSE(bDeleted);
    EXPECT_EQ(sp.Get(), pObject);
    EXPECT_EQ(pObject->GetReferenceCount(), 1);
}

TEST(TsgSmartPointer, AssigningAnObjectKeptAliveOnlyByTheOldOneIsSafe)
{
    // The outer object holds the only reference to the inner one; assigning
    // the inner object over the outer must take its reference first.
    bool bOuterDeleted = false;
    bool bInnerDeleted = false;
    struct Outer : Tracked {
        using Tracked::Tracked;
        TsgSmartPointer<TsgObject> m_spInner;
    };
    auto* pOuter = new Outer(&bOuterDeleted);
    auto* pInner = new Tracked(&bInnerDeleted);
    pOuter->m_spInner = pInner;
    TsgSmartPointer<TsgObject> sp(pOuter);
    // Taking the inner reference first makes its count 2; deleting the outer object then releases
    // one, leaving 1.
    sp = pInner;
    EXPECT_TRUE(bOuterDeleted);
    EXPECT_FALSE(bInnerDeleted);
    EXPECT_EQ(pInner->GetReferenceCount(), 1);
    sp.Reset();
    EXPECT_TRUE(bInnerDeleted);
}

TEST(TsgSmartPointer, MoveHandsTheReferenceOver)
{
    bool bDeleted = false;
    TsgSmartPointer<Tracked> spA(new Tracked(&bDeleted));
    TsgSmartPointer<Tracked> spB(std::move(spA));
    // The moved-from pointer is empty, so the count stays 1 instead of rising to 2.
    EXPECT_FALSE(spA);
    ASSERT_TRUE(spB);
    EXPECT_EQ(spB->GetReferenceCount(), 1);
    TsgSmartPointer<TsgObject> spBase = spB;  // converts to a base pointer
    EXPECT_EQ(spB->GetReferenceCount(), 2);
    spB.Reset();
    spBase.Reset();
    EXPECT_TRUE(bDeleted);
}

}  // namespace
