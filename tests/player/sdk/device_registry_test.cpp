/*
 * Exercises a registry that owns devices and finds them by class id or super class. The fake
 * devices add to a tally under their name when released, so a test can tell a missing release from
 * a double one. A fixture fills the registry with three devices, two of them sharing a super
 * class, which makes the order of adding visible in lookups. The tally belongs to the fixture and
 * outlives the registry, so releases during destruction can still be written to it.
 */
#include "player/sdk/device_registry.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// Counts its releases by name in a map the test owns.
class CountingDeviceC : public DevicePartC {
public:
    CountingDeviceC(const char* name, ClassIdC id, SuperClassIdC super_class,
                    std::map<std::string, int>* releases)
        : m_pName(name), m_id(id), m_superClass(super_class), m_pReleases(releases)
    {
    }
    DataObjectI* create() override { return nullptr; }
    // Counts before deleting, since the map pointer and the name are members and are gone after
    // the delete.
    void release() override
    {
        ++(*m_pReleases)[m_pName];
        delete this;
    }
    SuperClassIdC get_super_class_id() override { return m_superClass; }
    ClassIdC get_class_id() override { return m_id; }
    const char* get_class_name() override { return m_pName; }
    int save(ChunkWriterI*) override { return 0; }
    int load(ChunkFileReaderC*) override { return 0; }

private:
    // Kept as a pointer without a copy, so the text must outlive the device; the tests pass string
    // literals.
    const char* m_pName;
    ClassIdC m_id;
    SuperClassIdC m_superClass;
    std::map<std::string, int>* m_pReleases;
};

TEST(DeviceRegistry, EmptyRegistryFindsNothing)
{
    DeviceRegistryC registry;
    EXPECT_EQ(registry.get_device_count(), 0);
    EXPECT_EQ(registry.get_by_super_class(SUPER_CLASS_GRAPHICS_DRIVER), nullptr);
    EXPECT_EQ(registry.get_by_class_id(CLASS_ID_OPENGL_DRIVER), nullptr);
    EXPECT_EQ(registry.get_device(0), nullptr);
    EXPECT_EQ(registry.get_device(-1), nullptr);
    // Removing an unknown id and adding null both leave the registry empty.
    registry.remove_device(CLASS_ID_OPENGL_DRIVER);
    registry.add_device(nullptr);
    EXPECT_EQ(registry.get_device_count(), 0);
}

class FilledDeviceRegistry : public testing::Test {
protected:
    // The order matters: driver, view and second land at places 0, 1 and 2, and driver comes
    // before second among the graphics drivers.
    void SetUp() override
    {
        m_pRegistry = new DeviceRegistryC;
        m_pDriver = add("driver", CLASS_ID_OPENGL_DRIVER, SUPER_CLASS_GRAPHICS_DRIVER);
        m_pView = add("view", CLASS_ID_OPENGL_VIEW_AREA, SUPER_CLASS_VIEW_AREA);
        m_pSecond = add("second", ClassIdC(10000, 0), SUPER_CLASS_GRAPHICS_DRIVER);
    }
    // A test that has deleted the registry itself sets the pointer to null, which makes this
    // delete do nothing.
    void TearDown() override { delete m_pRegistry; }

    // The registry takes over the device; the pointer returned serves for comparisons and dangles
    // once the device is removed.
    DevicePartC* add(const char* name, ClassIdC id, SuperClassIdC super_class)
    {
        DevicePartC* device = new CountingDeviceC(name, id, super_class, &m_releases);
        m_pRegistry->add_device(device);
        return device;
    }

    std::map<std::string, int> m_releases;
    DeviceRegistryC* m_pRegistry = nullptr;
    DevicePartC* m_pDriver = nullptr;
    DevicePartC* m_pView = nullptr;
    DevicePartC* m_pSecond = nullptr;
};

TEST_F(FilledDeviceRegistry, LooksUpTheFirstMatch)
{
    EXPECT_EQ(m_pRegistry->get_by_super_class(SUPER_CLASS_GRAPHICS_DRIVER), m_pDriver);
    EXPECT_EQ(m_pRegistry->get_by_super_class(SUPER_CLASS_VIEW_AREA), m_pView);
    EXPECT_EQ(m_pRegistry->get_by_super_class(SUPER_CLASS_RENDER_TARGET), nullptr);
    EXPECT_EQ(m_pRegistry->get_by_class_id(CLASS_ID_OPENGL_DRIVER), m_pDriver);
    EXPECT_EQ(m_pRegistry->get_by_class_id(ClassIdC(10000, 0)), m_pSecond);
    EXPECT_EQ(m_pRegistry->get_by_class_id(ClassIdC(0, 10003)), nullptr);

    ASSERT_EQ(m_pRegistry->get_device_count(), 3);
    EXPECT_EQ(m_pRegistry->get_device(0), m_pDriver);
    EXPECT_EQ(m_pRegistry->get_device(1), m_pView);
    EXPECT_EQ(m_pRegistry->get_device(2), m_pSecond);
    EXPECT_EQ(m_pRegistry->get_device(3), nullptr);
    EXPECT_EQ(m_pRegistry->get_device(-1), nullptr);
}

TEST_F(FilledDeviceRegistry, RemoveReleasesOnlyTheFirstMatchOnce)
{
    m_pRegistry->remove_device(ClassIdC(0, 10003));
    EXPECT_EQ(m_pRegistry->get_device_count(), 3);
    EXPECT_TRUE(m_releases.empty());

    m_pRegistry->remove_device(CLASS_ID_OPENGL_DRIVER);
    // Comparing the whole map also shows that view and second were not released.
    EXPECT_EQ(m_releases, (std::map<std::string, int>{{"driver", 1}}));
    ASSERT_EQ(m_pRegistry->get_device_count(), 2);
    EXPECT_EQ(m_pRegistry->get_device(0), m_pView);
    // With the driver gone, the later device of the same super class becomes the first match.
    EXPECT_EQ(m_pRegistry->get_by_super_class(SUPER_CLASS_GRAPHICS_DRIVER), m_pSecond);

    m_pRegistry->remove_device(CLASS_ID_OPENGL_DRIVER);
    EXPECT_EQ(m_pRegistry->get_device_count(), 2);
    EXPECT_EQ(m_releases.at("driver"), 1);
}

TEST_F(FilledDeviceRegistry, DestructionReleasesEveryDeviceExactlyOnce)
{
    // Taking view out first shows that the destructor does not release it again: its tally must
    // stay at 1.
    m_pRegistry->remove_device(CLASS_ID_OPENGL_VIEW_AREA);
    delete m_pRegistry;
    m_pRegistry = nullptr;
    EXPECT_EQ(m_releases, (std::map<std::string, int>{{"driver", 1}, {"view", 1}, {"second", 1}}));
}

}  // namespace
