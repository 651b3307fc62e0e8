#pragma once
// "SysTreeView32": the tree-view control, drawn with Xlib by this layer, and
// the image lists it shows icons from.
//
// What is supported:
// - Styles TVS_HASBUTTONS, TVS_HASLINES, TVS_LINESATROOT.
// - Items with text, a parameter, an image and a children flag
//   (cChildren 1 gives a button to an item that has no children yet).
// - TVM_INSERTITEMA (TVI_FIRST, TVI_LAST or after a sibling), TVM_DELETEITEM
//   (TVI_ROOT or null: all), TVM_EXPAND (collapse, expand, toggle; the parent
//   gets TVN_ITEMEXPANDINGA first and may refuse it by answering TRUE, then
//   TVN_ITEMEXPANDEDA), TVM_GETNEXTITEM (root, next, previous, parent, child,
//   caret, first visible), TVM_SELECTITEM (caret), TVM_GETITEMA,
//   TVM_SETITEMA, TVM_GETCOUNT, TVM_SETIMAGELIST, TVM_SETBKCOLOR.
// - Keyboard: Up, Down, Home, End, Page Up and Down move the selection;
//   Right expands or goes to the first child; Left collapses or goes to the
//   parent; + and - on the keypad expand and collapse.
// - Mouse: a click selects, a click on the button or a double click toggles;
//   the wheel scrolls.
// A handle of an item that was deleted is refused, never followed.
#include <string>
#include <vector>

#include "platform/win_messages.h"
#include "platform/win_types.h"

#define WC_TREEVIEWA "SysTreeView32"
#define WC_TREEVIEW WC_TREEVIEWA

#ifndef WM_NOTIFY
#define WM_NOTIFY 0x004E
#endif

struct NMHDR {
    HWND hwndFrom;
    UINT_PTR idFrom;
    UINT code;
};

struct HTREEITEM__;
typedef struct HTREEITEM__* HTREEITEM;
struct HIMAGELIST__;
typedef struct HIMAGELIST__* HIMAGELIST;

#define TVI_ROOT (reinterpret_cast<HTREEITEM>(static_cast<ULONG_PTR>(-0x10000)))
#define TVI_FIRST (reinterpret_cast<HTREEITEM>(static_cast<ULONG_PTR>(-0x0FFFF)))
#define TVI_LAST (reinterpret_cast<HTREEITEM>(static_cast<ULONG_PTR>(-0x0FFFE)))

#define TVS_HASBUTTONS 0x0001
#define TVS_HASLINES 0x0002
#define TVS_LINESATROOT 0x0004

#define TVIF_TEXT 0x0001
#define TVIF_IMAGE 0x0002
#define TVIF_PARAM 0x0004
#define TVIF_STATE 0x0008
#define TVIF_HANDLE 0x0010
#define TVIF_SELECTEDIMAGE 0x0020
#define TVIF_CHILDREN 0x0040

#define TVIS_SELECTED 0x0002
#define TVIS_EXPANDED 0x0020

#define TVE_COLLAPSE 0x0001
#define TVE_EXPAND 0x0002
#define TVE_TOGGLE 0x0003

#define TVGN_ROOT 0x0000
#define TVGN_NEXT 0x0001
#define TVGN_PREVIOUS 0x0002
#define TVGN_PARENT 0x0003
#define TVGN_CHILD 0x0004
#define TVGN_FIRSTVISIBLE 0x0005
#define TVGN_CARET 0x0009

#define TVSIL_NORMAL 0

#define TV_FIRST 0x1100
#define TVM_INSERTITEMA (TV_FIRST + 0)
#define TVM_DELETEITEM (TV_FIRST + 1)
#define TVM_EXPAND (TV_FIRST + 2)
#define TVM_GETCOUNT (TV_FIRST + 5)
#define TVM_SETIMAGELIST (TV_FIRST + 9)
#define TVM_GETNEXTITEM (TV_FIRST + 10)
#define TVM_SELECTITEM (TV_FIRST + 11)
#define TVM_GETITEMA (TV_FIRST + 12)
#define TVM_SETITEMA (TV_FIRST + 13)
#define TVM_SETBKCOLOR (TV_FIRST + 29)

#define TVN_FIRST (0U - 400U)
#define TVN_SELCHANGEDA (TVN_FIRST - 2)
#define TVN_ITEMEXPANDINGA (TVN_FIRST - 5)
#define TVN_ITEMEXPANDEDA (TVN_FIRST - 6)

struct TVITEMA {
    UINT mask;
    HTREEITEM hItem;
    UINT state;
    UINT stateMask;
    LPSTR pszText;
    int cchTextMax;
    int iImage;
    int iSelectedImage;
    int cChildren;
    LPARAM lParam;
};

struct TVINSERTSTRUCTA {
    HTREEITEM hParent;
    HTREEITEM hInsertAfter;
    TVITEMA item;
};

struct NMTREEVIEWA {
    NMHDR hdr;
    UINT action;
    TVITEMA itemOld;
    TVITEMA itemNew;
    POINT ptDrag;
};

// Common controls.
#define ICC_TREEVIEW_CLASSES 0x00000002
struct INITCOMMONCONTROLSEX {
    DWORD dwSize;
    DWORD dwICC;
};
// Registers the tree view's class; FALSE when it cannot be.
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* picce);

// Image lists: images of one size, added from bitmaps.
#define ILC_COLOR24 0x0018
HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int cInitial, int cGrow);
// The index of the first image added (the bitmap cut into images of the
// list's width), -1 for an unknown list or bitmap.
int ImageList_Add(HIMAGELIST himl, HBITMAP hbmImage, HBITMAP hbmMask);
int ImageList_GetImageCount(HIMAGELIST himl);
BOOL ImageList_Destroy(HIMAGELIST himl);

// The TreeView_ forms of the messages.
HTREEITEM TreeView_InsertItem(HWND tree, const TVINSERTSTRUCTA* insert);
BOOL TreeView_DeleteItem(HWND tree, HTREEITEM item);
BOOL TreeView_DeleteAllItems(HWND tree);
BOOL TreeView_Expand(HWND tree, HTREEITEM item, UINT action);
HTREEITEM TreeView_GetNextItem(HWND tree, HTREEITEM item, UINT relation);
HTREEITEM TreeView_GetRoot(HWND tree);
HTREEITEM TreeView_GetChild(HWND tree, HTREEITEM item);
HTREEITEM TreeView_GetNextSibling(HWND tree, HTREEITEM item);
HTREEITEM TreeView_GetParent(HWND tree, HTREEITEM item);
HTREEITEM TreeView_GetSelection(HWND tree);
BOOL TreeView_SelectItem(HWND tree, HTREEITEM item);
BOOL TreeView_GetItem(HWND tree, TVITEMA* item);
BOOL TreeView_SetItem(HWND tree, const TVITEMA* item);
UINT TreeView_GetCount(HWND tree);
HIMAGELIST TreeView_SetImageList(HWND tree, HIMAGELIST list, int kind);

namespace platform {

// Test hook: the item model of a tree view, depth first in display order,
// collapsed subtrees included.
struct TestTreeItem {
    int depth;
    std::string text;
    bool expanded;
    bool has_button;
    bool selected;
    LPARAM param;
};
bool test_tree_view_items(HWND tree, std::vector<TestTreeItem>* items);
// The height of a row in pixels; 0 for a window that is not a tree view.
int test_tree_view_row_height(HWND tree);

}  // namespace platform
