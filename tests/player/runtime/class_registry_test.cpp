/*
 * Registers fake class descriptions and checks how the registry lists them, finds them by id and
 * creates objects through them. The descriptions count what they create, which shows the one that
 * was used. They are declared before the registry, so they outlive the pointers it holds.
 */
#include "player/sdk/class_registry.h"

#include <gtest/gtest.h>

#include "fake_class_desc.h"

namespace {

TEST(ClassRegistry, KeepsRegistrationOrderUnderInternal)
{
    FakeDescC first(ClassIdC(0, 10));
    FakeDescC second(ClassIdC(0, 11));
    ClassRegistryC registry;
    registry.register_internal_class(&first);
    // A null description is ignored and takes no index, so the second one still gets index 1.
    registry.register_internal_class(nullptr);
    registry.register_internal_class(&second);

    ASSERT_EQ(registry.get_class_count(), 2);
    EXPECT_EQ(registry.get_classdesc(0), &first);
    EXPECT_EQ(registry.get_classdesc(1), &second);
    EXPECT_STREQ(registry.get_dll_name(0), "<internal>");
    EXPECT_STREQ(registry.get_dll_name(1), "<internal>");
    // Below the first index, just past the last and far outside.
    for (int outside : {-1, 2, 1000}) {
        EXPECT_EQ(registry.get_classdesc(outside), nullptr) << outside;
        EXPECT_EQ(registry.get_dll_name(outside), nullptr) << outside;
    }
}

TEST(ClassRegistry, FirstRegisteredMatchCreatesAndIsFound)
{
    // Two descriptions share an id, and the one registered first must win in both lookup and
    // creation.
    FakeDescC earlier(ClassIdC(0, 10000));
    FakeDescC later(ClassIdC(0, 10000));
    FakeDescC other(ClassIdC(10000, 0));
    ClassRegistryC registry;
    registry.register_internal_class(&other);
    registry.register_internal_class(&earlier);
    registry.register_internal_class(&later);

    EXPECT_EQ(registry.get_classdesc_by_id(ClassIdC(0, 10000)), &earlier);
    for (int i = 0; i < 3; ++i)
        DataObjectI::release(registry.create_class(ClassIdC(0, 10000)));
    EXPECT_EQ(earlier.m_iCreated, 3);
    EXPECT_EQ(later.m_iCreated, 0);
    EXPECT_EQ(other.m_iCreated, 0);

    DataObjectI::release(registry.create_class(ClassIdC(10000, 0)));
    EXPECT_EQ(other.m_iCreated, 1);
}

TEST(ClassRegistry, UnknownClassIdCreatesNothing)
{
    FakeDescC desc(ClassIdC(0, 10000));
    ClassRegistryC registry;
    // An empty registry answers null as well, even for the id that is registered next.
    EXPECT_EQ(registry.create_class(ClassIdC(0, 10000)), nullptr);
    registry.register_internal_class(&desc);
    // Both words must match.
    for (ClassIdC id : {ClassIdC(0, 10001), ClassIdC(1, 10000), ClassIdC(10000, 0), ClassIdC()}) {
        EXPECT_EQ(registry.create_class(id), nullptr) << id.to_text();
        EXPECT_EQ(registry.get_classdesc_by_id(id), nullptr) << id.to_text();
    }
    EXPECT_EQ(desc.m_iCreated, 0);
}

}  // namespace
