#pragma once
#include <memory>
#include <string>

#include "engine/core/tsg_string_tree.h"
#include "platform/tree_view.h"

class DeviceRegistryC;
class TickClockC;
class TsgNode;

// The view object of the scene graph tree dialog: the debug description of
// a scene as a tree of items, objects built when they are expanded.
class SceneGraphTreeView {
public:
    static constexpr WORD DIALOG_ID = 113;
    static constexpr WORD COMBO_ID = 1004;
    static constexpr WORD TREE_ID = 1005;
    static constexpr int COMBO_HEIGHT = 20;
    // Image list indices by item kind.
    enum Icon { ICON_CLASS = 0, ICON_BASE_CLASS = 1, ICON_PLAIN = 2, ICON_LINE = 3 };

    SceneGraphTreeView(HINSTANCE hInstance, HWND hDialog, TsgNode* pRoot, const char* sTitle);
    ~SceneGraphTreeView();
    SceneGraphTreeView(const SceneGraphTreeView&) = delete;
    SceneGraphTreeView& operator=(const SceneGraphTreeView&) = delete;

    HWND GetTree() const { return m_hTree; }
    void Layout();
    void ShowTree();
    // TVN_ITEMEXPANDINGA: builds a lazy object in place of its "Dummy".
    void OnExpanding(const NMTREEVIEWA& nm);

private:
    HTREEITEM InsertNode(TsgStringTree* pNode, HTREEITEM hParent, int iLevel);
    // The node's lines and children under the item.
    void FillItem(TsgStringTree* pNode, HTREEITEM hItem);
    HTREEITEM InsertText(const char* sText, HTREEITEM hParent, int iIcon, LPARAM lParam);

    HWND m_hDialog;
    HWND m_hTree = nullptr;
    HIMAGELIST m_hImages = nullptr;
    std::string m_sTitle;
    TsgStringTreePtr m_pRoot;
};

// The dialog's procedure; WM_INITDIALOG's parameter is a TreeDialogArgsS.
INT_PTR CALLBACK SceneGraphTreeDialog(HWND hDialog, UINT uMessage, WPARAM wParam, LPARAM lParam);

struct TreeDialogArgsS {
    HINSTANCE hInstance;
    TsgNode* pRoot;
    const char* sTitle;
};

// The modal dialog over the scene under a host context of kind 3; false
// without a root or an OpenGL device. The context is popped on every path.
bool show_scene_tree_dialog(TsgNode* pRoot, const char* sTitle, DeviceRegistryC* pDevices,
                            TickClockC* pTimeContext);
