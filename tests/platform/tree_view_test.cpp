// The tree-view control in a modeless dialog on the test thread, driven by
// real key and mouse events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialog_test_support.h"
#include "platform/test_window_pixels.h"
#include "platform/tree_view.h"

using namespace dialog_test;

namespace {

constexpr WORD kTree = 300;

const platform::DialogControlTemplate kTreeControls[] = {
    {WC_TREEVIEWA, kTree, "", WS_VISIBLE | WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT, 0, 5, 5,
     150, 100},
    {WC_BUTTONA, IDOK, "OK", BS_DEFPUSHBUTTON | WS_VISIBLE | WS_TABSTOP, 0, 5, 110, 40, 14},
};
const platform::DialogTemplate kTreeDialog = {
    DS_SETFONT | WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, 10, 10, 170, 130, "Tree", "Arial", 8, kTreeControls, 2};

// What the parent saw of expansions, and which one it refuses.
struct Expansions {
    std::vector<std::string> seen;
    // Compared with an item's lParam; -1 matches none of the items SetUp adds, so by default
    // nothing is refused.
    LPARAM refuse = -1;
};

// Gets the test's Expansions through the creation parameter and keeps the pointer in DWLP_USER.
// Until WM_INITDIALOG has stored it the pointer is null, so earlier notifications are passed over.
INT_PTR CALLBACK tree_dialog_proc(HWND dlg, UINT message, WPARAM, LPARAM lparam)
{
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrA(dlg, DWLP_USER, lparam);
        return TRUE;
    }
    auto* e = reinterpret_cast<Expansions*>(GetWindowLongPtrA(dlg, DWLP_USER));
    if (message == WM_NOTIFY && e) {
        const auto* nm = reinterpret_cast<const NMTREEVIEWA*>(lparam);
        if (nm->hdr.code == TVN_ITEMEXPANDINGA) {
            // Records "+1" when item 1 is about to open and "-12" when item 12 is about to close.
            e->seen.push_back((nm->action == TVE_EXPAND ? "+" : "-") + std::to_string(nm->itemNew.lParam));
            // A dialog procedure's return value only says that the message was handled; the answer
            // to the control goes into DWLP_MSGRESULT, where TRUE stops the expansion.
            SetWindowLongPtrA(dlg, DWLP_MSGRESULT, nm->itemNew.lParam == e->refuse ? TRUE : FALSE);
            return TRUE;
        }
    }
    return FALSE;
}

class TreeView : public ::testing::Test {
protected:
    void SetUp() override
    {
        INITCOMMONCONTROLSEX init{sizeof(INITCOMMONCONTROLSEX), ICC_TREEVIEW_CLASSES};
        ASSERT_TRUE(InitCommonControlsEx(&init));
        m_hDlg = CreateDialogIndirectParamA(nullptr, &kTreeDialog, nullptr, tree_dialog_proc,
                                            reinterpret_cast<LPARAM>(&m_expansions));
        ASSERT_NE(m_hDlg, nullptr);
        m_hTree = GetDlgItem(m_hDlg, kTree);
        ASSERT_NE(m_hTree, nullptr);
        // a (1)
        //   a1 (11)
        //   a2 (12)
        //     a21 (121)
        // b (2), with a button but no children
        // c (3)
        m_a = add(TVI_ROOT, "a", 1);
        add(m_a, "a1", 11);
        m_a2 = add(m_a, "a2", 12);
        add(m_a2, "a21", 121);
        m_b = add(TVI_ROOT, "b", 2, 1);
        add(TVI_ROOT, "c", 3);
        // Key events go to the window with the focus, so the key tests depend on this.
        SetFocus(m_hTree);
    }
    void TearDown() override
    {
        if (IsWindow(m_hDlg))
            DestroyWindow(m_hDlg);
    }
    // Appends an item as the last child of parent, so the order of calls in SetUp is the order in
    // the tree. The lParam is the number that tree_dialog_proc records and may refuse.
    HTREEITEM add(HTREEITEM parent, const char* text, LPARAM param, int children = 0)
    {
        TVINSERTSTRUCTA insert{};
        insert.hParent = parent;
        insert.hInsertAfter = TVI_LAST;
        insert.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_CHILDREN;
        insert.item.pszText = const_cast<char*>(text);
        insert.item.lParam = param;
        insert.item.cChildren = children;
        return TreeView_InsertItem(m_hTree, &insert);
    }
    // Items as "depth text" with "+" when expanded and "*" when selected.
    std::vector<std::string> model()
    {
        std::vector<platform::TestTreeItem> items;
        EXPECT_TRUE(platform::test_tree_view_items(m_hTree, &items));
        std::vector<std::string> out;
        for (const auto& i : items)
            out.push_back(std::to_string(i.depth) + " " + i.text + (i.expanded ? "+" : "") + (i.selected ? "*" : ""));
        return out;
    }
    std::string selected()
    {
        HTREEITEM item = TreeView_GetSelection(m_hTree);
        char text[64] = "";
        TVITEMA get{};
        get.mask = TVIF_TEXT;
        get.hItem = item;
        get.pszText = text;
        get.cchTextMax = sizeof(text);
        return item && TreeView_GetItem(m_hTree, &get) ? text : "<none>";
    }
    // Presses the keys, then pumps messages until the selection's text is the one given. It
    // returns as soon as that text matches, so keys later in the list may still be unhandled; for
    // those a test waits on model() as well.
    bool keys(const std::vector<Key>& list, const std::string& until)
    {
        if (!press_all(m_hDlg, list))
            return false;
        return pump_until([&] { return selected() == until; });
    }
    // Runs the message loop on the test thread until done() holds, or returns false after ms
    // milliseconds. The condition is checked before each message, so one that already holds
    // handles none.
    bool pump_until(const std::function<bool()>& done, int ms = 5000)
    {
        DWORD start = GetTickCount();
        while (!done()) {
            // The unsigned difference stays right when the tick count wraps past zero.
            if (static_cast<int>(GetTickCount() - start) > ms)
                return false;
            MSG m;
            if (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
                // IsDialogMessageA gets the message first, as in a modeless dialog's own loop, and
                // only what it leaves is translated and dispatched.
                if (!IsDialogMessageA(m_hDlg, &m)) {
                    TranslateMessage(&m);
                    DispatchMessageA(&m);
                }
            } else {
                Sleep(1);
            }
        }
        return true;
    }

    HWND m_hDlg = nullptr;
    HWND m_hTree = nullptr;
    HTREEITEM m_a = nullptr;
    HTREEITEM m_a2 = nullptr;
    HTREEITEM m_b = nullptr;
    // The dialog holds a pointer to this; TearDown destroys the dialog before the fixture's
    // members go.
    Expansions m_expansions;
};

TEST_F(TreeView, ItemsKeepTheirOrderAndRelations)
{
    EXPECT_EQ(model(), (std::vector<std::string>{"0 a", "1 a1", "1 a2", "2 a21", "0 b", "0 c"}));
    EXPECT_EQ(TreeView_GetCount(m_hTree), 6u);
    EXPECT_EQ(TreeView_GetRoot(m_hTree), m_a);
    EXPECT_EQ(TreeView_GetNextSibling(m_hTree, m_a), m_b);
    EXPECT_EQ(TreeView_GetParent(m_hTree, m_a2), m_a);
    EXPECT_EQ(TreeView_GetParent(m_hTree, m_a), nullptr);
    TVINSERTSTRUCTA first{};
    first.hParent = m_a;
    first.hInsertAfter = TVI_FIRST;
    first.item.mask = TVIF_TEXT;
    first.item.pszText = const_cast<char*>("a0");
    ASSERT_NE(TreeView_InsertItem(m_hTree, &first), nullptr);
    // Index 0 is a itself, so its new first child comes at index 1, ahead of a1.
    EXPECT_EQ(model()[1], "1 a0");
}

TEST_F(TreeView, ArrowKeysMoveExpandAndCollapse)
{
    ASSERT_TRUE(keys({{VK_DOWN}}, "a"));
    ASSERT_TRUE(keys({{VK_DOWN}}, "b")) << "a is collapsed";
    ASSERT_TRUE(keys({{VK_UP}, {VK_RIGHT}}, "a"));
    // Up already made the selection a, so keys may return before Right is handled; this waits for
    // the expansion itself.
    ASSERT_TRUE(pump_until([&] { return model()[0] == "0 a+*"; }));
    ASSERT_TRUE(keys({{VK_RIGHT}}, "a1")) << "Right on an open item goes to its first child";
    ASSERT_TRUE(keys({{VK_DOWN}, {VK_RIGHT}, {VK_DOWN}}, "a21"));
    ASSERT_TRUE(keys({{VK_LEFT}}, "a2")) << "Left on a closed item goes to its parent";
    // Left closes a2, which is open, and keeps it selected; End then goes to the last row. That
    // closing is the "-12" below.
    ASSERT_TRUE(keys({{VK_LEFT}, {VK_END}}, "c"));
    EXPECT_EQ(model(), (std::vector<std::string>{"0 a+", "1 a1", "1 a2", "2 a21", "0 b", "0 c*"}));
    EXPECT_EQ(m_expansions.seen, (std::vector<std::string>{"+1", "+12", "-12"}));
}

TEST_F(TreeView, ParentMayRefuseAnExpansionAndButtonsNeedNoChildren)
{
    m_expansions.refuse = 1;
    EXPECT_FALSE(TreeView_Expand(m_hTree, m_a, TVE_EXPAND));
    EXPECT_EQ(model()[0], "0 a");
    EXPECT_TRUE(TreeView_Expand(m_hTree, m_b, TVE_EXPAND)) << "cChildren 1 gives a button";
    std::vector<platform::TestTreeItem> items;
    ASSERT_TRUE(platform::test_tree_view_items(m_hTree, &items));
    // In the order of the model, index 4 is b and index 5 is c.
    EXPECT_TRUE(items[4].has_button);
    EXPECT_TRUE(items[4].expanded);
    EXPECT_FALSE(items[5].has_button);
    EXPECT_FALSE(TreeView_Expand(m_hTree, TreeView_GetNextSibling(m_hTree, m_b), TVE_EXPAND));
}

TEST_F(TreeView, DeletedItemsAreRefusedNotFollowed)
{
    TreeView_SelectItem(m_hTree, m_a2);
    EXPECT_EQ(model()[0], "0 a+") << "selecting opens the ancestors";
    // Deleting a takes its whole subtree along, the selected a2 included, so the selection is
    // empty and both handles are stale from here on.
    ASSERT_TRUE(TreeView_DeleteItem(m_hTree, m_a));
    EXPECT_EQ(selected(), "<none>");
    EXPECT_FALSE(TreeView_DeleteItem(m_hTree, m_a2));
    EXPECT_FALSE(TreeView_Expand(m_hTree, m_a, TVE_EXPAND));
    TVITEMA get{};
    get.mask = TVIF_PARAM;
    get.hItem = m_a2;
    EXPECT_FALSE(TreeView_GetItem(m_hTree, &get));
    EXPECT_EQ(TreeView_GetNextSibling(m_hTree, m_a), nullptr);
    EXPECT_EQ(model(), (std::vector<std::string>{"0 b", "0 c"}));
    EXPECT_TRUE(TreeView_DeleteAllItems(m_hTree));
    EXPECT_EQ(TreeView_GetCount(m_hTree), 0u);
}

TEST_F(TreeView, ClickSelectsAndTheButtonToggles)
{
    ASSERT_TRUE(pump_until([&] { return IsWindowVisible(m_hTree) != FALSE; }));
    // "c" is the third row.
    const int height = platform::test_tree_view_row_height(m_hTree);
    ASSERT_GT(height, 0);
    // Aims at the middle of the row: with a height of 16, y is 2 * 16 + 8 = 40, inside the third
    // row's 32 to 47.
    ASSERT_TRUE(click(m_hTree, 60, 2 * height + height / 2));
    ASSERT_TRUE(pump_until([&] { return selected() == "c"; }));
    // The button of "a" sits in the first indent column.
    ASSERT_TRUE(click(m_hTree, 11, height / 2));
    ASSERT_TRUE(pump_until([&] { return model()[0] == "0 a+"; }));
    EXPECT_EQ(selected(), "c") << "the button does not select";
}

TEST_F(TreeView, PaintsTheSelectionHighlighted)
{
    TreeView_SelectItem(m_hTree, m_b);
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    ASSERT_TRUE(platform::test_window_painting(m_hTree, &width, &height, &pixels));
    // One matching pixel is enough. The top byte of a pixel is masked out before the comparison.
    bool highlight = false;
    for (uint32_t p : pixels)
        highlight = highlight || (p & 0xFFFFFF) == 0x0A246A;
    EXPECT_TRUE(highlight);
}

}  // namespace
