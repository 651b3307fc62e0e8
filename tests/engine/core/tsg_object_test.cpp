/*
 * Checks the behaviour of a bare TsgObject: its ID and place in the live count, its keyed extra
 * data, its name, its reported sizes and its description tree. Each test builds its own objects,
 * mostly on the stack, so nothing carries over between tests except the process-wide ID and
 * live-count state. Checks on that state therefore compare with a value read inside the same test,
 * such as the live count before or a probe's ID, and not with a fixed number.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/tsg_object.h"
#include "engine/math/tsg_color_rgb.h"
#include "engine/math/tsg_vector3f.h"

namespace {

TEST(TsgObject, NewObjectsHaveDistinctIdsAndAreCounted)
{
    const int iLiveBefore = TsgObject::GetLiveCount();
    std::vector<std::unique_ptr<TsgObject>> aObjects;
    std::set<std::uint32_t> aIds;
    for (int i = 0; i < 100; ++i) {
        aObjects.push_back(std::make_unique<TsgObject>());
        // The insert reports false for a value already in the set, so one repeated ID among the
        // hundred fails here.
        EXPECT_TRUE(aIds.insert(aObjects.back()->GetId()).second);
        EXPECT_NE(aObjects.back()->GetId(), 0u);
    }
    EXPECT_EQ(TsgObject::GetLiveCount(), iLiveBefore + 100);
    aObjects.clear();
    EXPECT_EQ(TsgObject::GetLiveCount(), iLiveBefore);
}

TEST(TsgObject, MadeIdsNeverRepeatAnIdThatALoadedObjectHolds)
{
    // Two objects then take, as loaded IDs, the next two IDs the book would
    // make; a new object must get neither.
    TsgObject loaded;
    TsgObject loaded2;
    std::uint32_t uProbe = 0;
    {
        // The probe must come after both holders: constructing either of them later would use up
        // an ID and shift the ones predicted from uProbe. Made IDs are odd, so they step by two:
        // after a probe of 0x80000005 the holders take 0x80000007 and 0x80000009.
        TsgObject probe;
        uProbe = probe.GetId();
    }
    loaded.SetId(uProbe + 2);
    loaded2.SetId(uProbe + 4);
    TsgObject made;
    EXPECT_NE(made.GetId(), uProbe + 2);
    EXPECT_NE(made.GetId(), uProbe + 4);
    EXPECT_NE(made.GetId(), uProbe);  // the probe's ID is free again, but made ones move on
    // Files of the original tool carry aligned addresses below 2 GiB.
    EXPECT_GE(made.GetId(), 0x80000000u);
    EXPECT_EQ(made.GetId() % 2, 1u);
}

TEST(TsgObject, ExtraDataKeepsTheFirstEntryOfAKey)
{
    TsgObject object;
    float fA = 0.0f;
    float fB = 0.0f;
    EXPECT_TRUE(object.InsertField(1025, &fA));
    // The refused insert must also leave the stored entry alone, which the lookup below shows by
    // still giving fA's address and not fB's.
    EXPECT_FALSE(object.InsertField(1025, &fB));
    EXPECT_EQ(object.FindExtraData(1025).m_pAddress, &fA);
    EXPECT_EQ(object.RemoveExtraData(4711), 0);
    EXPECT_EQ(object.FindExtraData(4711).m_pAddress, nullptr);
    EXPECT_EQ(object.RemoveExtraData(1025), 1);
    EXPECT_EQ(object.FindExtraData(1025).m_pAddress, nullptr);
}

TEST(TsgObject, FieldsAnswerOnlyForTheirOwnKind)
{
    TsgObject object;
    float fIntensity = 1.0f;
    std::uint8_t uOn = 1;
    TsgColorRGB ambient;
    TsgVector3f location;
    object.InsertField(1124, &ambient);
    object.InsertField(1130, &fIntensity);
    object.InsertField(1131, &uOn);
    object.InsertField(1025, &location);

    EXPECT_EQ(object.FindField<float>(1130), &fIntensity);
    EXPECT_EQ(object.FindField<std::uint8_t>(1131), &uOn);
    EXPECT_EQ(object.FindField<TsgColorRGB>(1124), &ambient);
    // The entry holds the address of the caller's own variable, which for the colour is also that
    // of its first component.
    EXPECT_EQ(object.FindExtraData(1124).m_pAddress, &ambient.r);
    // A four-byte integer must never be written into the one-byte flag, nor
    // a vector into a colour of the same size.
    EXPECT_EQ(object.FindField<std::int32_t>(1131), nullptr);
    EXPECT_EQ(object.FindField<float>(1131), nullptr);
    EXPECT_EQ(object.FindField<TsgVector3f>(1124), nullptr);
    EXPECT_EQ(object.FindField<std::int32_t>(1130), nullptr);
    EXPECT_EQ(object.FindField<TsgVector3f>(1025), &location);
    EXPECT_EQ(object.FindExtraData(1131).m_uSize, 1u);

    // An entry whose recorded size is too small for the kind is refused too.
    object.InsertExtraData(2000, TsgExtraData{&fIntensity, TsgFieldKind::Vector3f, 4});
    EXPECT_EQ(object.FindField<TsgVector3f>(2000), nullptr);
}

TEST(TsgObject, NamesAreCopiedAndFoundByteForByte)
{
    TsgObject object;
    EXPECT_EQ(object.FindByName("a"), nullptr);
    // The object has no name yet, and a null search must still not match it as if two missing
    // names were equal.
    EXPECT_EQ(object.FindByName(nullptr), nullptr);
    char sName[] = "Box01";
    object.SetName(sName);
    sName[0] = 'X';
    EXPECT_STREQ(object.GetName(), "Box01");
    EXPECT_EQ(object.FindByName("Box01"), &object);
    EXPECT_EQ(object.FindByName("box01"), nullptr);
    EXPECT_EQ(object.FindByName(nullptr), nullptr);
    // The argument points into the object's own name storage, so SetName has to copy it before
    // letting the old storage go.
    object.SetName(object.GetName());
    EXPECT_STREQ(object.GetName(), "Box01");

    std::vector<TsgObject*> aFound;
    object.CollectByName("Box01", aFound);
    object.CollectByName("Box02", aFound);
    ASSERT_EQ(aFound.size(), 1u);
    EXPECT_EQ(aFound[0], &object);
    EXPECT_EQ(object.GetReferenceCount(), 0);  // collecting takes no reference

    object.SetName(nullptr);
    EXPECT_EQ(object.GetName(), nullptr);
    EXPECT_EQ(object.FindByName("Box01"), nullptr);
}

TEST(TsgObject, SizesFollowTheNameAndTheRecord)
{
    TsgObject object;
    EXPECT_EQ(object.GetStreamedSize(), std::strlen("TsgObject") + 21);
    EXPECT_EQ(object.GetHeapSize(), sizeof(TsgObject));
    object.SetName("abc");
    EXPECT_EQ(object.GetStreamedSize(), std::strlen("TsgObject") + 3 + 21);
    // The heap size counts the terminator and the streamed size does not: "abc" adds 4 bytes here
    // but 3 above.
    EXPECT_EQ(object.GetHeapSize(), sizeof(TsgObject) + 4);
}

TEST(TsgObject, BaseHooksDoNothing)
{
    TsgObject object;
    std::vector<FileHandleC*> aFiles;
    object.CollectHostFiles(aFiles);
    EXPECT_TRUE(aFiles.empty());
    EXPECT_EQ(object.BindToHost(nullptr), 0);
    EXPECT_EQ(object.ResolveHostFiles(nullptr), 0);
    EXPECT_EQ(object.CloneShared(), nullptr);
}

TEST(TsgObject, DescriptionHasHeaderAddressIdAndCount)
{
    TsgObject object;
    object.SetName("root");
    object.SetId(0x1234);
    TsgStringTreePtr pTree = object.BuildStringTree(true);
    ASSERT_NE(pTree, nullptr);
    ASSERT_EQ(pTree->GetStringCount(), 4);
    EXPECT_STREQ(pTree->GetString(0), "TsgObject <root>");
    char sExpected[64];
    std::snprintf(sExpected, sizeof(sExpected), "this = %p", static_cast<void*>(&object));
    EXPECT_STREQ(pTree->GetString(1), sExpected);
    // The ID is printed as a pointer, whose text differs between platforms, so the expected line
    // goes through the same format.
    std::snprintf(sExpected, sizeof(sExpected), "ID   = %p", reinterpret_cast<void*>(std::uintptr_t{0x1234}));
    EXPECT_STREQ(pTree->GetString(2), sExpected);
    EXPECT_STREQ(pTree->GetString(3), "refs = 0");
    EXPECT_EQ(pTree->GetChildCount(), 0);

    // The lazy form shows the header with the streamed size and builds the
    // full node when a viewer expands it.
    TsgStringTree parent(1, 0, 1, 0);
    parent.SetChild(0, object.BuildStringTree(false));
    TsgStringTree* pLazy = parent.GetChild(0);
    ASSERT_TRUE(pLazy->IsLazy());
    // Class name 9, name 4 and the fixed 21 make 34 bytes, which prints as 0.03kb.
    std::snprintf(sExpected, sizeof(sExpected), "TsgObject <root> [%0.2fkb]", (9 + 4 + 21) / 1024.0);
    EXPECT_STREQ(pLazy->GetString(0), sExpected);
    ASSERT_TRUE(parent.ExpandChild(0));
    // The child is fetched anew, because expanding may replace the node that pLazy points to.
    EXPECT_EQ(parent.GetChild(0)->GetStringCount(), 4);
    EXPECT_FALSE(parent.GetChild(0)->IsLazy());
}

}  // namespace
