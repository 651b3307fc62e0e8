/*
 * Checks the table of resources that code registers under a type and a name and then looks up
 * through the Win32 calls FindResourceA, LoadResource, LockResource and SizeofResource. The tests
 * remove nothing they register, so each uses names of its own to stay independent of the others.
 */
#include "platform/resources.h"

#include <gtest/gtest.h>

namespace {

const unsigned char kLogo[] = {0x42, 0x4D, 0x00, 0x10, 0xFF};
// With its terminating null this is five bytes long, the same as kLogo, so the address and not the
// size tells the two apart.
const char kTune[] = "tune";

TEST(Resources, NamesAndTypesMatchWithoutRegardToCase)
{
    ASSERT_TRUE(dusk_register_resource("Tst", "Mixed.Case", kLogo, sizeof(kLogo)));
    for (const char* type : {"TST", "tst", "tSt"}) {
        for (const char* name : {"mixed.case", "MIXED.CASE", "Mixed.Case"}) {
            SCOPED_TRACE(std::string(type) + "/" + name);
            HRSRC found = FindResourceA(nullptr, name, type);
            ASSERT_NE(found, nullptr);
            // The addresses are compared, not the bytes: a lookup hands back the registered
            // storage itself, so that storage must live as long as the resource is used.
            EXPECT_EQ(LockResource(LoadResource(nullptr, found)), static_cast<const void*>(kLogo));
            EXPECT_EQ(SizeofResource(nullptr, found), sizeof(kLogo));
        }
    }
    // Part of a registered name or type is no match; the whole text has to agree.
    EXPECT_EQ(FindResourceA(nullptr, "mixed.cas", "TST"), nullptr);
    EXPECT_EQ(FindResourceA(nullptr, "mixed.case", "TS"), nullptr);
    // Name and type are not interchangeable.
    EXPECT_EQ(FindResourceA(nullptr, "TST", "mixed.case"), nullptr);
}

TEST(Resources, IntegerIdsAndTheirHashForms)
{
    ASSERT_TRUE(dusk_register_resource(RT_BITMAP, MAKEINTRESOURCEA(3210), kTune, sizeof(kTune)));
    // RT_BITMAP is number 2, so "#2" names the same type. This entry is registered as text and
    // found by number below; the one above goes the other way.
    ASSERT_TRUE(dusk_register_resource("#2", "#3211", kLogo, sizeof(kLogo)));

    HRSRC by_id = FindResourceA(nullptr, MAKEINTRESOURCEA(3210), RT_BITMAP);
    ASSERT_NE(by_id, nullptr);
    EXPECT_EQ(FindResourceA(nullptr, "#3210", "#2"), by_id);
    EXPECT_EQ(LockResource(LoadResource(nullptr, by_id)), static_cast<const void*>(kTune));

    HRSRC by_text = FindResourceA(nullptr, MAKEINTRESOURCEA(3211), RT_BITMAP);
    ASSERT_NE(by_text, nullptr);
    EXPECT_EQ(SizeofResource(nullptr, by_text), sizeof(kLogo));
    // Another type with the same number is another resource.
    EXPECT_EQ(FindResourceA(nullptr, MAKEINTRESOURCEA(3210), RT_RCDATA), nullptr);
    // A string that only looks like a number is a string.
    EXPECT_EQ(FindResourceA(nullptr, "3210", RT_BITMAP), nullptr);
}

TEST(Resources, TheFirstRegistrationOfANameStays)
{
    ASSERT_TRUE(dusk_register_resource("TST", "twice", kLogo, sizeof(kLogo)));
    // The names differ only in case, so this is a duplicate. It is refused, and the first data
    // stays in place.
    EXPECT_FALSE(dusk_register_resource("tst", "TWICE", kTune, sizeof(kTune)));
    HRSRC found = FindResourceA(nullptr, "twice", "TST");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(LockResource(LoadResource(nullptr, found)), static_cast<const void*>(kLogo));
}

TEST(Resources, BadRegistrationsAndMissingResources)
{
    EXPECT_FALSE(dusk_register_resource(nullptr, "n", kLogo, 1));
    EXPECT_FALSE(dusk_register_resource("TST", nullptr, kLogo, 1));
    EXPECT_FALSE(dusk_register_resource("TST", "", kLogo, 1));
    // Null data is refused even with size 0, whereas a valid pointer with size 0 is accepted as an
    // empty resource.
    EXPECT_FALSE(dusk_register_resource("TST", "nodata", nullptr, 0));
    EXPECT_EQ(FindResourceA(nullptr, "nodata", "TST"), nullptr);
    EXPECT_EQ(FindResourceA(nullptr, nullptr, "TST"), nullptr);

    // A failed lookup can be passed down the chain of calls: each one turns null into null or size
    // 0.
    EXPECT_EQ(LoadResource(nullptr, nullptr), nullptr);
    EXPECT_EQ(LockResource(nullptr), nullptr);
    EXPECT_EQ(SizeofResource(nullptr, nullptr), 0u);
}

TEST(Resources, AnEmptyResourceIsFoundWithSizeZero)
{
    ASSERT_TRUE(dusk_register_resource("TST", "empty", kLogo, 0));
    HRSRC found = FindResourceA(nullptr, "empty", "tst");
    ASSERT_NE(found, nullptr);
    // The pointer is not null although the size is 0, which keeps an empty resource apart from a
    // missing one.
    EXPECT_NE(LockResource(LoadResource(nullptr, found)), nullptr);
    EXPECT_EQ(SizeofResource(nullptr, found), 0u);
}

}  // namespace
