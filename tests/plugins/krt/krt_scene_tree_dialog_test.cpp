// The scene graph tree dialog of the scene importer, driven by real key
// presses; the dialog runs on a thread of its own as it would inside the
// editor's call.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <atomic>
#include <string>
#include <vector>

#include "device/opengl/opengl_driver.h"
#include "engine/cameras_lights/tsg_camera.h"
#include "engine/core/tsg_host_context.h"
#include "engine/core/tsg_stream.h"
#include "engine/scene/tsg_camera_node.h"
#include "engine/scene/tsg_node.h"
#include "player/sdk/device_registry.h"
#include "player/sdk/tick_clock.h"
#include "plugins/krt/krt_scene_importer.h"
#include "plugins/krt/krt_scene_tree_dialog.h"
#include "tests/platform/dialog_test_support.h"
#include "tests/player/sdk/chunk_fixture.h"

using namespace dialog_test;

namespace {

template <class T>
T* named(T* pObject, const char* sName)
{
    pObject->SetName(sName);
    return pObject;
}

// An importer named "harbour.krt" holding Root > (Group > Buoy), Camera.
void load_scene(KrtSceneImporterC& importer)
{
    TsgSmartPointer<TsgNode> root = named(new TsgNode, "Root");
    auto* group = named(new TsgNode, "Group");
    group->AttachChild(named(new TsgNode, "Buoy"));
    root->AttachChild(group);
    root->AttachChild(named(new TsgCameraNode(new TsgCamera), "Camera"));
    TsgStream stream;
    stream.Insert(root.Get());
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(stream.SaveToBuffer(bytes));
    ChunkFixtureC fixture;
    fixture.begin(0x1000, 104).text("harbour.krt").i32(0).i32(0).i32(0).i32(0).end();
    fixture.begin(0x2000, 104).put(static_cast<uint32_t>(bytes.size()));
    fixture.writer()->write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    fixture.end();
    ASSERT_EQ(load_document(fixture.finish(), &importer), 0);
    ASSERT_NE(importer.get_root()->Get(), nullptr);
}

struct DialogCall {
    KrtSceneImporterC* importer;
    DeviceRegistryC* devices;
    TickClockC* clock;
    std::atomic<int> result{-1};
};

DWORD WINAPI run_properties(LPVOID param)
{
    auto* call = static_cast<DialogCall*>(param);
    call->result = call->importer->show_properties(call->devices, call->clock, nullptr) ? 1 : 0;
    return 0;
}

class SceneTreeDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        load_scene(m_oImporter);
        m_oDevices.add_device(new OpenGLDriverC());
    }
    void TearDown() override
    {
        if (m_hThread) {
            if (WaitForSingleObject(m_hThread, 0) == WAIT_TIMEOUT) {
                PostThreadMessageA(m_uThread, WM_QUIT, 0, 0);
                WaitForSingleObject(m_hThread, 5000);
            }
            CloseHandle(m_hThread);
        }
    }
    HWND open()
    {
        m_hThread = CreateThread(nullptr, 0, run_properties, &m_oCall, 0, &m_uThread);
        HWND dialog = nullptr;
        wait_until([&] { return (dialog = FindWindowA(WC_DIALOG, "harbour.krt")) != nullptr; });
        return dialog;
    }
    std::vector<platform::TestTreeItem> items(HWND tree)
    {
        std::vector<platform::TestTreeItem> out;
        EXPECT_TRUE(platform::test_tree_view_items(tree, &out));
        return out;
    }
    // The first item whose text begins with the prefix, or -1.
    static int find(const std::vector<platform::TestTreeItem>& list, const std::string& prefix, int from = 0)
    {
        for (int i = from; i < static_cast<int>(list.size()); ++i) {
            if (list[static_cast<size_t>(i)].text.rfind(prefix, 0) == 0)
                return i;
        }
        return -1;
    }
    // Children of the item at index i (depth one below it).
    static std::vector<std::string> children(const std::vector<platform::TestTreeItem>& list, int i)
    {
        std::vector<std::string> out;
        for (int j = i + 1; j < static_cast<int>(list.size()) && list[j].depth > list[i].depth; ++j) {
            if (list[j].depth == list[i].depth + 1)
                out.push_back(list[j].text);
        }
        return out;
    }

    KrtSceneImporterC m_oImporter;
    DeviceRegistryC m_oDevices;
    TickClockC m_oClock{120, 8, 4};
    DialogCall m_oCall{&m_oImporter, &m_oDevices, &m_oClock};
    HANDLE m_hThread = nullptr;
    DWORD m_uThread = 0;
};

TEST_F(SceneTreeDialog, ExpandsObjectsOnDemandAndClosesWithEscape)
{
    HWND dialog = open();
    ASSERT_NE(dialog, nullptr);
    HWND tree = GetDlgItem(dialog, SceneGraphTreeView::TREE_ID);
    ASSERT_NE(tree, nullptr);
    HWND combo = GetDlgItem(dialog, SceneGraphTreeView::COMBO_ID);
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(SendMessageA(combo, CB_GETCOUNT, 0, 0), 1);
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 0);
    ASSERT_NE(host_context_top(), nullptr);
    EXPECT_EQ(host_context_top()->m_iKind, TsgHostContext::KIND_FRAME);

    std::vector<platform::TestTreeItem> list = items(tree);
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list[0].depth, 0);
    EXPECT_EQ(list[0].text, "Node <Root>");
    EXPECT_TRUE(list[0].selected || find(list, "Node <Root>") == 0);
    // The built root: its base part first, then its lines, then its
    // children, each of those still to be built.
    const std::vector<std::string> root_children = children(list, 0);
    ASSERT_GE(root_children.size(), 3u);
    EXPECT_EQ(root_children[0].rfind("Spatial <Root> [", 0), 0u) << root_children[0];
    const int group = find(list, "Node <Group> [");
    ASSERT_GT(group, 0);
    EXPECT_EQ(children(list, group), (std::vector<std::string>{"Dummy"}));
    // Only objects not built yet carry a placeholder: their text shows the size.
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].text == "Dummy") {
            size_t parent = i;
            while (parent > 0 && list[parent].depth >= list[i].depth)
                --parent;
            EXPECT_NE(list[parent].text.find("kb]"), std::string::npos) << list[parent].text;
        }
    }
    EXPECT_TRUE(children(list, find(list, "Spatial <Root> [")) == std::vector<std::string>{"Dummy"});

    // Right opens the root; Down walks to the group; Right builds it.
    ASSERT_TRUE(press(dialog, {VK_HOME}));
    ASSERT_TRUE(press(dialog, {VK_RIGHT}));
    ASSERT_TRUE(wait_until([&] { return items(tree)[0].expanded; }));
    list = items(tree);
    int steps = 0;
    for (int i = 1; i <= group; ++i) {
        // Only the rows shown count: the root's direct items, its children closed.
        if (list[static_cast<size_t>(i)].depth == 1)
            ++steps;
    }
    for (int i = 0; i < steps; ++i)
        ASSERT_TRUE(press(dialog, {VK_DOWN}));
    const bool reached = wait_until([&] { return items(tree)[static_cast<size_t>(group)].selected; });
    if (!reached) {
        for (const auto& i : items(tree))
            std::fprintf(stderr, "%d %s%s%s\n", i.depth, i.text.c_str(), i.selected ? " *" : "", i.expanded ? " +" : "");
    }
    ASSERT_TRUE(reached) << steps;
    ASSERT_TRUE(press(dialog, {VK_RIGHT}));
    ASSERT_TRUE(wait_until([&] { return items(tree)[static_cast<size_t>(group)].expanded; }));
    list = items(tree);
    std::vector<std::string> built = children(list, group);
    ASSERT_FALSE(built.empty());
    EXPECT_EQ(std::find(built.begin(), built.end(), "Dummy"), built.end());
    EXPECT_EQ(built[0].rfind("Spatial <Group> [", 0), 0u) << built[0];
    EXPECT_NE(find(list, "Node <Buoy> [", group), -1);

    // Collapse and open again: the item keeps the node that was built.
    ASSERT_TRUE(press(dialog, {VK_LEFT}));
    ASSERT_TRUE(wait_until([&] { return !items(tree)[static_cast<size_t>(group)].expanded; }));
    ASSERT_TRUE(press(dialog, {VK_RIGHT}));
    ASSERT_TRUE(wait_until([&] { return items(tree)[static_cast<size_t>(group)].expanded; }));
    EXPECT_EQ(children(items(tree), group), built);

    ASSERT_TRUE(press(dialog, {VK_ESCAPE}));
    ASSERT_EQ(WaitForSingleObject(m_hThread, 5000), WAIT_OBJECT_0);
    EXPECT_EQ(m_oCall.result.load(), 1);
    EXPECT_EQ(host_context_top(), nullptr);
}

// The early returns: false, the caller's context still the top one, and the
// time context copied all the same.
TEST(SceneTreeDialogFailures, NoRootOrNoDeviceOpensNothing)
{
    KrtSceneImporterC empty;
    KrtSceneImporterC scene;
    load_scene(scene);
    DeviceRegistryC devices;
    devices.add_device(new OpenGLDriverC());
    DeviceRegistryC none;
    const struct {
        const char* what;
        KrtSceneImporterC* importer;
        DeviceRegistryC* devices;
        int tempo;
    } cases[] = {
        {"no root", &empty, &devices, 97},
        {"no OpenGL device", &scene, &none, 131},
        {"no registry", &scene, nullptr, 89},
    };
    for (const auto& c : cases) {
        TsgHostContext outer(TsgHostContext::KIND_NONE);
        TsgHostContextScope scope(outer);
        TickClockC clock(c.tempo, 8, 4);
        EXPECT_FALSE(c.importer->show_properties(c.devices, &clock, nullptr)) << c.what;
        EXPECT_EQ(host_context_top(), &outer) << c.what;
        EXPECT_EQ(shared_tick_clock().get_tempo(), c.tempo) << c.what << ": the clock is taken first";
    }
}


// A dialog that cannot open (here: no X server to open it on) still pops the
// context it pushed and leaves the caller's on top. Run in a fresh process so
// that no display is open yet.
TEST(SceneTreeDialogFailures, ADialogThatCannotOpenStillPopsItsContext)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setenv("DISPLAY", ":65000", 1);
            KrtSceneImporterC scene;
            load_scene(scene);
            DeviceRegistryC devices;
            devices.add_device(new OpenGLDriverC());
            TsgHostContext outer(TsgHostContext::KIND_NONE);
            int code = 0;
            {
                TsgHostContextScope scope(outer);
                TickClockC clock(113, 8, 4);
                if (!scene.show_properties(&devices, &clock, nullptr))
                    code |= 1;
                if (host_context_top() != &outer)
                    code |= 2;
                if (shared_tick_clock().get_tempo() != 113)
                    code |= 4;
            }
            if (host_context_top() != nullptr)
                code |= 8;
            std::fflush(nullptr);
            std::_Exit(code);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
