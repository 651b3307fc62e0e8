/*
 * Shows a scene's string tree in a modal dialog, as a tree view whose lazy objects are built only
 * when the user opens them. show_scene_tree_dialog sets up the host context and runs the dialog;
 * SceneGraphTreeDialog creates the view on WM_INITDIALOG, keeps it in the dialog's user slot and
 * deletes it on WM_DESTROY. InsertNode and FillItem call each other to turn string nodes into
 * items, stopping at lazy ones, and OnExpanding resumes there. Object items carry a raw node
 * pointer in their lParam, so the string tree held by the view has to outlive their use.
 */
#include "plugins/krt/krt_scene_tree_dialog.h"

#include <cstring>

#include "engine/core/tsg_host_context.h"
#include "engine/scene/tsg_node.h"
#include "platform/bitmaps.h"
#include "platform/dialogs.h"
#include "platform/message_queue.h"
#include "player/sdk/device_registry.h"
#include "player/sdk/graphics_driver.h"
#include "player/sdk/tick_clock.h"

namespace {

constexpr const char* ENGINE_PREFIX = "Tsg";
// Must equal the length of ENGINE_PREFIX: it bounds the comparison and is also the number of
// characters cut from the shown name.
constexpr size_t ENGINE_PREFIX_LENGTH = 3;
constexpr const char* VIEW_NAME = "Scene Graph Tree";

// The template: the view choice above, the tree below, OK and Cancel at the
// foot (the tree leaves them room).
const platform::DialogControlTemplate TREE_CONTROLS[] = {
    {WC_COMBOBOXA, SceneGraphTreeView::COMBO_ID, "", CBS_DROPDOWNLIST | WS_VISIBLE | WS_TABSTOP, 0, 0, 0, 200, 80},
    {WC_BUTTONA, IDOK, "OK", BS_DEFPUSHBUTTON | WS_VISIBLE | WS_TABSTOP, 0, 150, 226, 50, 14},
    {WC_BUTTONA, IDCANCEL, "Cancel", BS_PUSHBUTTON | WS_VISIBLE | WS_TABSTOP, 0, 205, 226, 50, 14},
};
const platform::DialogTemplate TREE_TEMPLATE = {
    DS_SETFONT | DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE,
    0,
    0,
    0,
    260,
    244,
    "Scene Graph",
    "Arial",
    8,
    TREE_CONTROLS,
    sizeof(TREE_CONTROLS) / sizeof(TREE_CONTROLS[0]),
};
// Pixels kept free under the tree, whereas the template above counts in dialog units. A client
// area 400 high leaves the tree 400 - 20 - 30 = 350.
constexpr int BUTTON_ROW = 30;


// Bitmap resources of the item kinds (107 is not one of them).
constexpr WORD ICON_BITMAPS[] = {102, 103, 104, 105, 106, 108, 109, 110, 111, 112};

SceneGraphTreeView* view_of(HWND hDialog)
{
    // Null until WM_INITDIALOG has stored the view and again after WM_DESTROY, so handlers of
    // messages that can arrive outside that span test the result.
    return reinterpret_cast<SceneGraphTreeView*>(GetWindowLongPtrA(hDialog, DWLP_USER));
}

}  // namespace

// Fills the dialog once, from the string tree of pRoot. A null root leaves the tree empty, and a
// null title counts as an empty one.
SceneGraphTreeView::SceneGraphTreeView(HINSTANCE hInstance, HWND hDialog, TsgNode* pRoot, const char* sTitle)
    : m_hDialog(hDialog), m_sTitle(sTitle ? sTitle : "")
{
    HWND hCombo = GetDlgItem(hDialog, COMBO_ID);
    SendMessageA(hCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(VIEW_NAME));
    SendMessageA(hCombo, CB_SETCURSEL, 0, 0);

    INITCOMMONCONTROLSEX init{sizeof(INITCOMMONCONTROLSEX), ICC_TREEVIEW_CLASSES};
    InitCommonControlsEx(&init);
    RECT client;
    GetClientRect(hDialog, &client);
    m_hTree = CreateWindowExA(0, WC_TREEVIEWA, "",
                              WS_CHILD | WS_VISIBLE | WS_TABSTOP | TVS_LINESATROOT | TVS_HASLINES | TVS_HASBUTTONS,
                              0, COMBO_HEIGHT, client.right, client.bottom - COMBO_HEIGHT - BUTTON_ROW, hDialog,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(TREE_ID)), hInstance, nullptr);
    SendMessageA(m_hTree, WM_SETFONT, SendMessageA(hDialog, WM_GETFONT, 0, 0), 0);
    SendMessageA(m_hTree, TVM_SETBKCOLOR, 0, 0x00FFFFFF);
    m_hImages = ImageList_Create(16, 15, ILC_COLOR24, 10, 0);
    for (WORD id : ICON_BITMAPS) {
        if (HBITMAP hBitmap = LoadBitmapA(hInstance, MAKEINTRESOURCEA(id)))
            ImageList_Add(m_hImages, hBitmap, nullptr);
    }
    TreeView_SetImageList(m_hTree, m_hImages, TVSIL_NORMAL);
    if (pRoot) {
        // Kept in the member before any item is made, because the items point into this tree
        // without owning it.
        m_pRoot = pRoot->BuildStringTree(true);
        if (m_pRoot)
            InsertNode(m_pRoot.get(), TVI_ROOT, 0);
    }
    SetWindowTextA(hDialog, m_sTitle.c_str());
    ShowTree();
}

SceneGraphTreeView::~SceneGraphTreeView()
{
    // A tree view does not destroy the image list assigned to it, so the view does. The tree
    // window itself goes with its parent dialog.
    if (m_hImages)
        ImageList_Destroy(m_hImages);
}

void SceneGraphTreeView::Layout()
{
    RECT client;
    GetClientRect(m_hDialog, &client);
    SetWindowPos(GetDlgItem(m_hDialog, COMBO_ID), nullptr, 0, 0, client.right, COMBO_HEIGHT,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowPos(m_hTree, nullptr, 0, COMBO_HEIGHT, client.right, client.bottom - COMBO_HEIGHT - BUTTON_ROW,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

void SceneGraphTreeView::ShowTree()
{
    // The combo box offers a single view, so whatever selection is made leads here.
    ShowWindow(m_hTree, SW_SHOW);
}

HTREEITEM SceneGraphTreeView::InsertText(const char* sText, HTREEITEM hParent, int iIcon, LPARAM lParam)
{
    TVINSERTSTRUCTA insert{};
    insert.hParent = hParent;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
    insert.item.pszText = const_cast<char*>(sText ? sText : "");
    insert.item.iImage = iIcon;
    insert.item.iSelectedImage = iIcon;
    insert.item.lParam = lParam;
    return TreeView_InsertItem(m_hTree, &insert);
}

// Adds one node and, unless it is lazy, everything below it. iLevel is not a depth: 0 marks an
// object in its own right and 1 the base class part of the object above, which only changes the
// icon. A header "TsgNode" is shown as "Node" with ICON_CLASS at level 0; a header without the
// prefix is shown whole with ICON_PLAIN.
HTREEITEM SceneGraphTreeView::InsertNode(TsgStringTree* pNode, HTREEITEM hParent, int iLevel)
{
    const char* sHeader = pNode->GetString(0);
    const char* sShown = sHeader ? sHeader : "";
    int iIcon = ICON_PLAIN;
    if (std::strncmp(sShown, ENGINE_PREFIX, ENGINE_PREFIX_LENGTH) == 0) {
        sShown += ENGINE_PREFIX_LENGTH;
        iIcon = iLevel == 0 ? ICON_CLASS : ICON_BASE_CLASS;
    }
    HTREEITEM hItem = InsertText(sShown, hParent, iIcon, reinterpret_cast<LPARAM>(pNode));
    if (!hItem)
        return nullptr;
    if (pNode->IsLazy()) {
        // Only what is built on demand gets a placeholder to open it by.
        InsertText("Dummy", hItem, ICON_LINE, 0);
    } else {
        FillItem(pNode, hItem);
    }
    return hItem;
}

void SceneGraphTreeView::FillItem(TsgStringTree* pNode, HTREEITEM hItem)
{
    // For a prefixed header other than one starting with "TsgObject", child 0 is taken as the base
    // class part. It goes in first, ahead of the node's own lines, and the loop over the children
    // then starts at 1 so that it is not shown twice.
    int iFirstChild = 0;
    const char* sHeader = pNode->GetString(0);
    const bool bObject = sHeader && std::strncmp(sHeader, ENGINE_PREFIX, ENGINE_PREFIX_LENGTH) == 0;
    if (bObject && std::strncmp(sHeader, "TsgObject", 9) != 0 && pNode->GetChildCount() > 0) {
        if (TsgStringTree* pBase = pNode->GetChild(0))
            InsertNode(pBase, hItem, 1);
        iFirstChild = 1;
    }
    // String 0 is the header, already used as the item's own text. The lines get lParam 0, which
    // OnExpanding takes as nothing to build.
    for (int i = 1; i < pNode->GetStringCount(); ++i) {
        if (const char* sLine = pNode->GetString(i))
            InsertText(sLine, hItem, ICON_LINE, 0);
    }
    for (int i = iFirstChild; i < pNode->GetChildCount(); ++i) {
        if (TsgStringTree* pChild = pNode->GetChild(i))
            InsertNode(pChild, hItem, 0);
    }
}

void SceneGraphTreeView::OnExpanding(const NMTREEVIEWA& nm)
{
    if (nm.action != TVE_EXPAND)
        return;
    HTREEITEM hItem = nm.itemNew.hItem;
    auto* pNode = reinterpret_cast<TsgStringTree*>(nm.itemNew.lParam);
    // A node already built is no longer lazy, so opening its item again adds nothing.
    if (!pNode || !pNode->IsLazy())
        return;
    TsgStringTree* pParent = pNode->GetParent();
    if (!pParent)
        return;
    // ExpandChild works on the parent by index, so the node's place among its siblings has to be
    // found first.
    int iIndex = -1;
    for (int i = 0; i < pParent->GetChildCount(); ++i) {
        if (pParent->GetChild(i) == pNode) {
            iIndex = i;
            break;
        }
    }
    if (iIndex < 0 || !pParent->ExpandChild(iIndex))
        return;
    // The lazy node is gone: the item keeps the built one from now on.
    TsgStringTree* pBuilt = pParent->GetChild(iIndex);
    TVITEMA item{};
    item.mask = TVIF_HANDLE | TVIF_PARAM;
    item.hItem = hItem;
    item.lParam = reinterpret_cast<LPARAM>(pBuilt);
    // Without this the item would still carry the pointer to the replaced node, and the next
    // expansion would read it.
    TreeView_SetItem(m_hTree, &item);
    // Done before FillItem, while the placeholder is still the item's only child; afterwards the
    // first child would still be it, but the new items would briefly stand beside it.
    if (HTREEITEM hDummy = TreeView_GetChild(m_hTree, hItem))
        TreeView_DeleteItem(m_hTree, hDummy);
    if (pBuilt)
        FillItem(pBuilt, hItem);
}

INT_PTR CALLBACK SceneGraphTreeDialog(HWND hDialog, UINT uMessage, WPARAM wParam, LPARAM lParam)
{
    switch (uMessage) {
    case WM_INITDIALOG: {
        const auto* pArgs = reinterpret_cast<const TreeDialogArgsS*>(lParam);
        auto* pView = new SceneGraphTreeView(pArgs ? pArgs->hInstance : nullptr, hDialog,
                                             pArgs ? pArgs->pRoot : nullptr, pArgs ? pArgs->sTitle : "");
        SetWindowLongPtrA(hDialog, DWLP_USER, reinterpret_cast<LONG_PTR>(pView));
        SetFocus(pView->GetTree());
        // FALSE keeps the dialog manager from moving the focus away from the tree, which was just
        // given it.
        return FALSE;
    }
    case WM_SIZE:
        if (SceneGraphTreeView* pView = view_of(hDialog))
            pView->Layout();
        return TRUE;
    case WM_NOTIFY: {
        const auto* pHeader = reinterpret_cast<const NMHDR*>(lParam);
        SceneGraphTreeView* pView = view_of(hDialog);
        if (pView && pHeader && pHeader->code == TVN_ITEMEXPANDINGA)
            pView->OnExpanding(*reinterpret_cast<const NMTREEVIEWA*>(lParam));
        // A dialog procedure hands back a notification's result through this slot; 0 lets the
        // expansion go ahead, now with the built children in place.
        SetWindowLongPtrA(hDialog, DWLP_MSGRESULT, 0);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            EndDialog(hDialog, IDOK);
            return TRUE;
        case IDCANCEL:
            EndDialog(hDialog, 0);
            return TRUE;
        case SceneGraphTreeView::COMBO_ID:
            if (HIWORD(wParam) == CBN_SELCHANGE) {
                if (SceneGraphTreeView* pView = view_of(hDialog))
                    pView->ShowTree();
            }
            return TRUE;
        default:
            return FALSE;
        }
    case WM_DESTROY:
        delete view_of(hDialog);
        SetWindowLongPtrA(hDialog, DWLP_USER, 0);
        return TRUE;
    default:
        return FALSE;
    }
}

bool show_scene_tree_dialog(TsgNode* pRoot, const char* sTitle, DeviceRegistryC* pDevices, TickClockC* pTimeContext)
{
    // Comes before the checks, so the shared clock is updated even when no dialog is shown.
    if (pTimeContext)
        shared_tick_clock() = *pTimeContext;
    if (!pRoot || !pDevices)
        return false;
    DevicePartC* pPart = pDevices->get_by_class_id(CLASS_ID_OPENGL_DRIVER);
    // The super class is checked because the part is cast to GraphicsDriverC below without a
    // further test.
    if (!pPart || !(pPart->get_super_class_id() == SUPER_CLASS_GRAPHICS_DRIVER))
        return false;
    // The static makes the registration run once, on the first call that gets this far.
    static const bool bRegistered = platform::register_dialog_template(SceneGraphTreeView::DIALOG_ID, &TREE_TEMPLATE);
    (void)bRegistered;
    TsgHostContext context(static_cast<GraphicsDriverC*>(pPart), pTimeContext, pDevices);
    context.SetTime(0);
    // Declared after the context, so it ends before the context is destroyed. DialogBoxParamA
    // returns only when the dialog closes, which keeps the context, the scope and args alive while
    // objects are built on demand.
    TsgHostContextScope scope(context);
    TreeDialogArgsS args{nullptr, pRoot, sTitle};
    DialogBoxParamA(nullptr, MAKEINTRESOURCEA(SceneGraphTreeView::DIALOG_ID), nullptr, SceneGraphTreeDialog,
                    reinterpret_cast<LPARAM>(&args));
    // True means the checks passed; whether the user chose OK or Cancel is not reported.
    return true;
}
