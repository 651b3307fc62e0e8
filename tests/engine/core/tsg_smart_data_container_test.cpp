/*
 * Checks the typed data containers without a graphics device: what they report with no buffer
 * objects, how elements are copied and bounds-checked, and which text they produce as a string
 * tree. A container is filled through the vector that GetArray returns by reference, and the
 * sizes, copies and descriptions are then compared with that content. The expected byte counts
 * follow from the element type, so a changed element layout shows up here first.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/tsg_smart_data_container.h"
#include "engine/core/tsg_stream.h"

namespace {

// Handed no buffer objects, every container is drawn from its array and
// never holds a buffer.
TEST(TsgSmartDataContainer, WithoutBufferObjectsEverythingWorksFromMemory)
{
    for (const std::int32_t iType : {TsgSmartDataContainer::BUFFER_STATIC, TsgSmartDataContainer::BUFFER_DYNAMIC}) {
        SCOPED_TRACE(iType);
        TsgSmartVector3fDataContainer points(2000);
        points.SetBufferType(iType);
        // Null stands for no buffer objects, and each step must still report success. The handle
        // then stays 0 and the draw pointer is the array itself.
        EXPECT_TRUE(points.CreateBuffer(nullptr));
        EXPECT_TRUE(points.BindBuffer(nullptr));
        EXPECT_TRUE(points.UnbindBuffer(nullptr));
        EXPECT_EQ(points.GetBufferHandle(), 0u);
        EXPECT_EQ(points.GetDrawPointer(), points.GetData());
    }
}

TEST(TsgSmartDataContainer, ElementsSizesAndCopies)
{
    TsgSmartIntDataContainer empty;
    EXPECT_EQ(empty.GetData(), nullptr);
    std::int32_t aUntouched[1] = {5};
    // Copying from an empty container returns 0 bytes and must leave the destination alone; the 5
    // would reveal a stray write.
    EXPECT_EQ(empty.CopyData(aUntouched), 0u);
    EXPECT_EQ(aUntouched[0], 5);
    EXPECT_EQ(empty.GetByteSize(), 0u);

    TsgSmartIntDataContainer ints(3);
    EXPECT_EQ(ints.GetArray(), (std::vector<std::int32_t>{0, 0, 0}));
    ints.GetArray() = {7, 8, 9};
    std::int32_t aCopy[3] = {};
    // The result is in bytes, not elements: 3 elements of 4 bytes give 12.
    EXPECT_EQ(ints.CopyData(aCopy), 12u);
    EXPECT_EQ(aCopy[2], 9);
    std::int32_t iOne = 0;
    ints.GetElement(1, &iOne);
    EXPECT_EQ(iOne, 8);
    // With 3 elements the valid indices are 0 to 2, so one past the end and a negative index must
    // both throw.
    EXPECT_THROW(ints.GetElement(3, &iOne), std::out_of_range);
    EXPECT_THROW(ints.GetElement(-1, &iOne), std::out_of_range);

    EXPECT_EQ(TsgSmartVector2fDataContainer().GetElementSize(), 8u);
    EXPECT_EQ(TsgSmartVector3fDataContainer().GetElementSize(), 12u);
    EXPECT_EQ(TsgSmartColorRGBDataContainer().GetElementSize(), 12u);
    // The heap size counts the object itself plus its elements, again 3 * 4 = 12 bytes.
    EXPECT_EQ(ints.GetHeapSize(), sizeof(TsgSmartIntDataContainer) + 12);

    TsgSmartPointer<TsgSmartVector3fDataContainer> spNew = TsgSmartVector3fDataContainer::GetOrCreate(nullptr);
    ASSERT_TRUE(spNew);
    EXPECT_EQ(spNew->GetCount(), 0);
    TsgSmartPointer<TsgSmartVector3fDataContainer> spSame = TsgSmartVector3fDataContainer::GetOrCreate(spNew.Get());
    EXPECT_EQ(spSame.Get(), spNew.Get());
    // GetOrCreate hands back the object it was given, so spNew and spSame share one object and its
    // count is 2.
    EXPECT_EQ(spNew->GetReferenceCount(), 2);
}

TEST(TsgSmartDataContainer, DescriptionListsEveryElementAndTheBufferPart)
{
    TsgSmartColorRGBDataContainer colours(2);
    colours.SetName("tint");
    colours.GetArray()[1] = {1.0f, 0.5f, 0.25f};
    colours.SetBufferType(TsgSmartDataContainer::BUFFER_STATIC);
    TsgStringTreePtr pTree = colours.BuildStringTree(true);
    // One header line and one line for each of the 2 colours; element 1 is therefore string 2.
    ASSERT_EQ(pTree->GetStringCount(), 3);
    EXPECT_STREQ(pTree->GetString(0), "TsgSmartColorRGBDataContainer <tint>");
    EXPECT_STREQ(pTree->GetString(2), "1 (r: 1.000000, g: 0.500000, b: 0.250000)");
    ASSERT_EQ(pTree->GetChildCount(), 1);
    // A child must be expanded before its strings are read, so a failed expansion ends the test
    // here.
    ASSERT_TRUE(pTree->ExpandChild(0));
    TsgStringTree* pBase = pTree->GetChild(0);
    ASSERT_EQ(pBase->GetStringCount(), 3);
    EXPECT_STREQ(pBase->GetString(0), "TsgSmartDataContainer <tint>");
    EXPECT_STREQ(pBase->GetString(1), "VBO type = STATIC");
    EXPECT_STREQ(pBase->GetString(2), "VBO handle = 0");
    colours.SetBufferType(TsgSmartDataContainer::BUFFER_DYNAMIC);
    // The qualified call bypasses the virtual override and describes the base part directly, which
    // makes the buffer type string 1 of the root.
    EXPECT_STREQ(colours.TsgSmartDataContainer::BuildStringTree(true)->GetString(1), "VBO type = DYNAMIC");
    // Its own child is the TsgObject part.
    ASSERT_TRUE(pBase->ExpandChild(0));
    EXPECT_EQ(pBase->GetChild(0)->GetStringCount(), 4);

    TsgSmartIntDataContainer ints(1);
    ints.GetArray()[0] = -3;
    EXPECT_STREQ(ints.BuildStringTree(true)->GetString(1), "0 -3");
}

}  // namespace
