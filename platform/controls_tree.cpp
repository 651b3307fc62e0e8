// "SysTreeView32" and the image lists.
#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/bitmaps.h"
#include "platform/controls_internal.h"
#include "platform/dialogs.h"
#include "platform/message_queue.h"
#include "platform/paint.h"
#include "platform/state_internal.h"
#include "platform/window_internal.h"
#include "platform/tree_view.h"

namespace platform {
namespace {

// Implements the tree view window, the image lists it draws from and the public functions that
// reach it through messages. Items form a tree owned from m_oRoot downwards, and a handle is
// simply an item's address, checked against m_aLive before use. visible_rows flattens the open
// part of the tree into rows, and painting, keys, clicks and scrolling all work on those row
// numbers, offset by m_iTop. Notifications go to the parent window while a change is under way,
// and its answer may change the tree, so item pointers need checking again afterwards. Image lists
// are shared by the process and guarded by a mutex.
constexpr int kIndent = 19;
// Private: the test hooks' questions, answered on the tree's own thread so
// that they never read the items while the tree changes them.
constexpr UINT kTestCollect = 0x03F1;
constexpr UINT kTestRowHeight = 0x03F2;
// The button box spans 4 + 1 + 4 = 9 pixels around its centre.
constexpr int kButtonHalf = 4;
constexpr int kIconGap = 3;

// Children are held by unique_ptr, so an item keeps its address when the vector around it grows or
// shifts. Both the handles given to callers and the raw m_pParent pointers depend on that. A
// top-level item has the state's m_oRoot as its parent; m_oRoot itself has none.
struct TreeItem {
    std::string m_sText;
    LPARAM m_lParam = 0;
    // -1 stands for no image; image_colour answers it with the shadow colour.
    int m_iImage = -1;
    int m_iSelectedImage = -1;
    int m_iChildren = 0;  // cChildren: 1 shows a button without children
    bool m_bExpanded = false;
    TreeItem* m_pParent = nullptr;
    std::vector<std::unique_ptr<TreeItem>> m_aChildren;
};

// Stands behind an HIMAGELIST. The width is the cell size by which ImageList_Add cuts a strip into
// images.
struct ImageList {
    int m_iWidth = 16;
    int m_iHeight = 16;
    // One colour per image: the average of its pixels, so that each kind
    // still reads apart without drawing the pictures themselves.
    std::vector<uint32_t> m_aColours;
};

// The mean of the pixels of one image of a strip.
uint32_t average_colour(const BitmapPixels& pixels, int x0, int width)
{
    // Each channel is summed on its own and divided with truncation: one pixel 0xFF0000 and one
    // 0x0000FF give 127 for red and blue, so 0x7F007F.
    uint64_t sum[3] = {0, 0, 0};
    uint64_t count = 0;
    for (int y = 0; y < pixels.height; ++y) {
        for (int x = x0; x < x0 + width && x < pixels.width; ++x) {
            const uint32_t p = pixels.pixels[static_cast<size_t>(y) * static_cast<size_t>(pixels.width) + x];
            sum[0] += (p >> 16) & 0xFF;
            sum[1] += (p >> 8) & 0xFF;
            sum[2] += p & 0xFF;
            ++count;
        }
    }
    // No pixel was visited, for instance because x0 is past the right edge; this avoids the
    // division by zero.
    if (count == 0)
        return kShadowColour;
    return static_cast<uint32_t>(((sum[0] / count) << 16) | ((sum[1] / count) << 8) | (sum[2] / count));
}

// Guards both the set of lists and the colours inside them, since callers and painting trees may
// be on different threads.
std::mutex& image_list_mutex()
{
    static std::mutex mutex;
    return mutex;
}
std::unordered_set<ImageList*>& image_lists()
{
    // The lists that exist now. Looking an address up here needs no access to the list, so a
    // handle already destroyed is refused without being read.
    static std::unordered_set<ImageList*> lists;
    return lists;
}

struct TreeState {
    const DialogFont* m_pFont = nullptr;
    TreeItem m_oRoot;  // the invisible parent of the top-level items
    // Every item inserted and not yet deleted, without m_oRoot. Its size is the answer to
    // TVM_GETCOUNT.
    std::unordered_set<const TreeItem*> m_aLive;
    TreeItem* m_pSelection = nullptr;
    // An index into visible_rows, so it shifts in meaning whenever items open, close or go;
    // ensure_visible brings it back into range.
    int m_iTop = 0;  // first visible row
    HIMAGELIST m_hImages = nullptr;
    // Held as 0x00RRGGBB; TVM_SETBKCOLOR converts from and to COLORREF.
    uint32_t m_uBackground = kFieldColour;
};

// One line on screen. The item is borrowed, so a list of rows is good only until an item in it is
// deleted.
struct Row {
    TreeItem* item;
    int depth;
};

const DialogFont& font_of(const TreeState* s) { return s && s->m_pFont ? *s->m_pFont : *default_dialog_font(); }
// The minimum of 17 leaves room for the 15 pixels of the image square: a font 11 high would give
// 15 and is raised, one of 16 gives 20.
int row_height(const TreeState* s) { return std::max(font_of(s).height() + 4, 17); }

TreeItem* item_of(TreeState* s, HTREEITEM handle)
{
    auto* item = reinterpret_cast<TreeItem*>(handle);
    // Compares addresses without reading the item, so a handle of a deleted item, TVI_ROOT or null
    // gives nullptr.
    return s->m_aLive.count(item) ? item : nullptr;
}
HTREEITEM handle_of(const TreeItem* item) { return reinterpret_cast<HTREEITEM>(const_cast<TreeItem*>(item)); }

// m_iChildren lets an item offer a button before it has children, so the parent window can insert
// them when it is told of the expansion.
bool has_button(const TreeItem* item) { return !item->m_aChildren.empty() || item->m_iChildren > 0; }

void visible_rows(TreeItem* parent, int depth, std::vector<Row>& rows)
{
    // Walks depth first and enters open items only. An open A with children B and C, followed by
    // D, gives A at depth 0, B and C at 1, D at 0.
    for (auto& child : parent->m_aChildren) {
        rows.push_back({child.get(), depth});
        if (child->m_bExpanded)
            visible_rows(child.get(), depth + 1, rows);
    }
}
std::vector<Row> visible_rows(TreeState* s)
{
    // Built afresh on each call; nothing is cached that a change would have to invalidate.
    std::vector<Row> rows;
    visible_rows(&s->m_oRoot, 0, rows);
    return rows;
}
int row_of(const std::vector<Row>& rows, const TreeItem* item)
{
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].item == item)
            return static_cast<int>(i);
    }
    // Also the result for a null item or one hidden below a closed ancestor.
    return -1;
}

int visible_row_count(HWND tree, const TreeState* s)
{
    RECT r;
    GetClientRect(tree, &r);
    // Whole rows only: a height of 100 at 17 a row gives 5. At least 1, so that a tiny window
    // still has a page to scroll by.
    return std::max(1, static_cast<int>(r.bottom) / row_height(s));
}

void ensure_visible(HWND tree, TreeState* s)
{
    std::vector<Row> rows = visible_rows(s);
    const int page = visible_row_count(tree, s);
    const int row = row_of(rows, s->m_pSelection);
    if (row >= 0) {
        // Scrolls as little as needed. With a page of 5 and the top at 0, selecting row 7 moves
        // the top to 3, so rows 3 to 7 show.
        if (row < s->m_iTop)
            s->m_iTop = row;
        else if (row >= s->m_iTop + page)
            s->m_iTop = row - page + 1;
    }
    // Runs without a selection too, because rows may have gone: 8 rows and a page of 5 allow a top
    // of 3 at most.
    s->m_iTop = std::clamp(s->m_iTop, 0, std::max(0, static_cast<int>(rows.size()) - page));
}

void fill_item(const TreeItem* item, TVITEMA& out)
{
    out.hItem = handle_of(item);
    out.lParam = item->m_lParam;
    out.state = item->m_bExpanded ? TVIS_EXPANDED : 0;
    // The text is not among the fields; the mask tells the receiver so, and it can ask with
    // TVM_GETITEMA.
    out.mask = TVIF_HANDLE | TVIF_PARAM | TVIF_STATE;
}

LRESULT send_notify(HWND tree, UINT code, UINT action, const TreeItem* item_new, const TreeItem* item_old)
{
    // Zeroed, so the side without an item reaches the parent with a null handle.
    NMTREEVIEWA nm{};
    nm.hdr.hwndFrom = tree;
    nm.hdr.idFrom = static_cast<UINT_PTR>(GetWindowLongPtrA(tree, GWLP_ID));
    nm.hdr.code = code;
    nm.action = action;
    if (item_new)
        fill_item(item_new, nm.itemNew);
    if (item_old)
        fill_item(item_old, nm.itemOld);
    HWND parent = GetParent(tree);
    // The parent runs its handler before this returns and may insert, select or delete in the tree
    // meanwhile. Its answer is passed back, which lets it refuse an expansion; without a parent
    // the answer is 0.
    return parent ? SendMessageA(parent, WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm)) : 0;
}

// Changes the selection before telling the parent, so a handler that asks for TVGN_CARET gets the
// new item. A null item clears the selection, and choosing the current one again sends nothing.
void select(HWND tree, TreeState* s, TreeItem* item, bool notify)
{
    if (item == s->m_pSelection)
        return;
    TreeItem* old = s->m_pSelection;
    s->m_pSelection = item;
    ensure_visible(tree, s);
    InvalidateRect(tree, nullptr, FALSE);
    if (notify)
        send_notify(tree, TVN_SELCHANGEDA, 0, item, old);
}

// Takes an item and everything below it out of m_aLive. It reads the children, so it has to run
// before they are freed.
void forget(TreeState* s, TreeItem* item)
{
    s->m_aLive.erase(item);
    for (auto& child : item->m_aChildren)
        forget(s, child.get());
}

// An item counts as being within itself.
bool is_within(const TreeItem* item, const TreeItem* ancestor)
{
    for (const TreeItem* p = item; p; p = p->m_pParent) {
        if (p == ancestor)
            return true;
    }
    return false;
}

BOOL delete_item(HWND tree, TreeState* s, HTREEITEM handle)
{
    // A null handle means the same as TVI_ROOT here: everything goes, and no notification is sent.
    if (!handle || handle == TVI_ROOT) {
        forget(s, &s->m_oRoot);
        s->m_oRoot.m_aChildren.clear();
        s->m_pSelection = nullptr;
        s->m_iTop = 0;
        InvalidateRect(tree, nullptr, FALSE);
        return TRUE;
    }
    TreeItem* item = item_of(s, handle);
    if (!item)
        return FALSE;
    // Moved to the parent item, or to nothing for a top-level item, before the memory goes;
    // otherwise m_pSelection would point to a freed item. The parent window is not told.
    if (s->m_pSelection && is_within(s->m_pSelection, item))
        s->m_pSelection = item->m_pParent != &s->m_oRoot ? item->m_pParent : nullptr;
    forget(s, item);
    auto& siblings = item->m_pParent->m_aChildren;
    // The search finds its item, since a live item sits in its parent's list. Erasing the
    // unique_ptr frees the whole branch, so item must not be used after this line.
    siblings.erase(std::find_if(siblings.begin(), siblings.end(), [&](const auto& p) { return p.get() == item; }));
    ensure_visible(tree, s);
    InvalidateRect(tree, nullptr, FALSE);
    return TRUE;
}

// Fields missing from the mask keep their value, which lets insertion and TVM_SETITEMA share this.
void set_fields(TreeItem* item, const TVITEMA& in)
{
    if (in.mask & TVIF_TEXT)
        item->m_sText = in.pszText ? in.pszText : "";
    if (in.mask & TVIF_PARAM)
        item->m_lParam = in.lParam;
    if (in.mask & TVIF_IMAGE)
        item->m_iImage = in.iImage;
    if (in.mask & TVIF_SELECTEDIMAGE)
        item->m_iSelectedImage = in.iSelectedImage;
    if (in.mask & TVIF_CHILDREN)
        item->m_iChildren = in.cChildren;
    // Needs both the mask and the state mask. It sets the flag directly, without the notifications
    // that expand sends.
    if ((in.mask & TVIF_STATE) && (in.stateMask & TVIS_EXPANDED))
        item->m_bExpanded = (in.state & TVIS_EXPANDED) != 0;
}

LRESULT insert_item(HWND tree, TreeState* s, const TVINSERTSTRUCTA* in)
{
    if (!in)
        return 0;
    TreeItem* parent = &s->m_oRoot;
    if (in->hParent && in->hParent != TVI_ROOT) {
        // A handle that is no longer live makes the insertion fail instead of landing at the top
        // level.
        parent = item_of(s, in->hParent);
        if (!parent)
            return 0;
    }
    auto item = std::make_unique<TreeItem>();
    item->m_pParent = parent;
    set_fields(item.get(), in->item);
    // Kept because the unique_ptr is empty once moved into the list.
    TreeItem* made = item.get();
    auto& siblings = parent->m_aChildren;
    if (in->hInsertAfter == TVI_FIRST) {
        siblings.insert(siblings.begin(), std::move(item));
    } else {
        // A sibling's handle puts the new item right behind it: after A in A, B gives A, new, B.
        // Anything not found among the siblings, TVI_LAST included, appends.
        auto after = std::find_if(siblings.begin(), siblings.end(),
                                  [&](const auto& p) { return handle_of(p.get()) == in->hInsertAfter; });
        siblings.insert(after == siblings.end() ? siblings.end() : after + 1, std::move(item));
    }
    s->m_aLive.insert(made);
    InvalidateRect(tree, nullptr, FALSE);
    return reinterpret_cast<LRESULT>(handle_of(made));
}

// Opens or closes an item, asking the parent window first and telling it afterwards. TRUE means
// that the state really changed.
BOOL expand(HWND tree, TreeState* s, TreeItem* item, UINT action)
{
    if (!item)
        return FALSE;
    // Leaves the action itself: collapse is 1, expand 2, toggle 3. Higher flag bits are dropped.
    action &= 3;
    if (action == TVE_TOGGLE)
        action = item->m_bExpanded ? TVE_COLLAPSE : TVE_EXPAND;
    const bool open = action == TVE_EXPAND;
    if (action != TVE_EXPAND && action != TVE_COLLAPSE)
        return FALSE;
    // Nothing to do, or nothing to open. An item with only m_iChildren set passes, so the parent
    // window gets the chance to fill it.
    if (item->m_bExpanded == open || (open && !has_button(item)))
        return FALSE;
    // A nonzero answer from the parent refuses the change.
    if (send_notify(tree, TVN_ITEMEXPANDINGA, action, item, nullptr))
        return FALSE;
    // The parent may have deleted the item while it answered.
    if (!s->m_aLive.count(item))
        return FALSE;
    item->m_bExpanded = open;
    // A selection inside the closing branch would have no row left, so it moves up to the closing
    // item.
    if (!open && s->m_pSelection && s->m_pSelection != item && is_within(s->m_pSelection, item))
        select(tree, s, item, true);
    ensure_visible(tree, s);
    InvalidateRect(tree, nullptr, FALSE);
    send_notify(tree, TVN_ITEMEXPANDEDA, action, item, nullptr);
    return TRUE;
}

// Answers TVGN_ queries. Null is fine for root, caret, first visible and child; tree_proc turns
// away next, previous and parent without an item.
LRESULT next_item(TreeState* s, TreeItem* item, UINT relation)
{
    auto sibling = [](TreeItem* of, int step) -> TreeItem* {
        auto& list = of->m_pParent->m_aChildren;
        for (size_t i = 0; i < list.size(); ++i) {
            if (list[i].get() == of) {
                // Signed, so that the step back from the first child gives -1 and not a huge
                // index.
                const long j = static_cast<long>(i) + step;
                return j >= 0 && j < static_cast<long>(list.size()) ? list[static_cast<size_t>(j)].get() : nullptr;
            }
        }
        return nullptr;
    };
    TreeItem* found = nullptr;
    switch (relation) {
        case TVGN_ROOT:
            found = s->m_oRoot.m_aChildren.empty() ? nullptr : s->m_oRoot.m_aChildren.front().get();
            break;
        case TVGN_CARET:
            found = s->m_pSelection;
            break;
        case TVGN_FIRSTVISIBLE: {
            std::vector<Row> rows = visible_rows(s);
            found = s->m_iTop < static_cast<int>(rows.size()) ? rows[static_cast<size_t>(s->m_iTop)].item : nullptr;
            break;
        }
        case TVGN_NEXT:
        case TVGN_PREVIOUS:
            found = item ? sibling(item, relation == TVGN_NEXT ? 1 : -1) : nullptr;
            break;
        case TVGN_PARENT:
            // m_oRoot is kept from callers: a top-level item reports no parent.
            found = item && item->m_pParent != &s->m_oRoot ? item->m_pParent : nullptr;
            break;
        case TVGN_CHILD: {
            // Without an item this asks for the children of the invisible root, thus the first
            // top-level item.
            TreeItem* of = item ? item : &s->m_oRoot;
            found = of->m_aChildren.empty() ? nullptr : of->m_aChildren.front().get();
            break;
        }
        default:
            break;
    }
    return reinterpret_cast<LRESULT>(found ? handle_of(found) : nullptr);
}

BOOL get_item(TreeState* s, TVITEMA* out)
{
    TreeItem* item = out ? item_of(s, out->hItem) : nullptr;
    if (!item)
        return FALSE;
    if ((out->mask & TVIF_TEXT) && out->pszText && out->cchTextMax > 0) {
        // Leaves a place for the terminator: "Folder" into a buffer of 5 gives "Fold".
        const size_t n = std::min(item->m_sText.size(), static_cast<size_t>(out->cchTextMax - 1));
        std::memcpy(out->pszText, item->m_sText.data(), n);
        out->pszText[n] = '\0';
    }
    if (out->mask & TVIF_PARAM)
        out->lParam = item->m_lParam;
    if (out->mask & TVIF_IMAGE)
        out->iImage = item->m_iImage;
    if (out->mask & TVIF_SELECTEDIMAGE)
        out->iSelectedImage = item->m_iSelectedImage;
    // Reports what the button shows, so real children count even if cChildren was not set by the
    // caller.
    if (out->mask & TVIF_CHILDREN)
        out->cChildren = has_button(item) ? 1 : 0;
    if (out->mask & TVIF_STATE)
        out->state = (item->m_bExpanded ? TVIS_EXPANDED : 0) | (item == s->m_pSelection ? TVIS_SELECTED : 0);
    return TRUE;
}

uint32_t image_colour(HIMAGELIST handle, int index)
{
    std::lock_guard<std::mutex> lock(image_list_mutex());
    auto* list = reinterpret_cast<ImageList*>(handle);
    // The tree may still hold a list destroyed meanwhile, and items may have -1 or an index past
    // the end; all get the fallback colour.
    if (!image_lists().count(list) || index < 0 || index >= static_cast<int>(list->m_aColours.size()))
        return kShadowColour;
    return list->m_aColours[static_cast<size_t>(index)];
}

// Draws rows from m_iTop until the canvas is full. Each row goes from left to right: lines,
// button, image square, label.
void paint_tree(HWND tree, Canvas& c)
{
    TreeState* s = control_state<TreeState>(tree);
    c.fill(RECT{0, 0, c.width(), c.height()}, s ? s->m_uBackground : kFieldColour);
    if (!s)
        return;
    const DialogFont& font = font_of(s);
    const DWORD style = window_style(tree);
    const bool focused = GetFocus() == tree;
    const int h = row_height(s);
    // With TVS_LINESATROOT all rows move one column right, which gives top-level items a column
    // for lines and button. Without it they have depth 0 and get neither.
    const int root_shift = (style & TVS_LINESATROOT) ? 1 : 0;
    std::vector<Row> rows = visible_rows(s);
    for (int r = s->m_iTop; r < static_cast<int>(rows.size()); ++r) {
        const int y = (r - s->m_iTop) * h;
        if (y >= c.height())
            break;
        const TreeItem* item = rows[static_cast<size_t>(r)].item;
        const int depth = rows[static_cast<size_t>(r)].depth + root_shift;
        // Centre of the column left of the item: 11 for depth 1, 30 for depth 2, 49 for depth 3.
        const int cx = (depth - 1) * kIndent + kIndent / 2 + 2;
        const int cy = y + h / 2;
        if ((style & TVS_HASLINES) && depth > 0) {
            c.line(cx, cy, cx + kIndent / 2, cy, kShadowColour);
            // The last sibling's line ends at the middle of the row and forms a corner; others run
            // on to meet the next row.
            const bool last = item->m_pParent->m_aChildren.back().get() == item;
            c.line(cx, y, cx, last ? cy : y + h, kShadowColour);
            // The lines of the ancestors that have siblings still to come.
            int ax = cx - kIndent;
            // Goes one column left for each ancestor: from cx 49 to 30 and then 11. It ends at
            // m_oRoot, which has no parent, or when the column would lie left of the window, as
            // for depth 0.
            for (const TreeItem* a = item->m_pParent; a && a->m_pParent && ax > 0; a = a->m_pParent, ax -= kIndent) {
                if (a->m_pParent->m_aChildren.back().get() != a)
                    c.line(ax, y, ax, y + h, kShadowColour);
            }
        }
        if ((style & TVS_HASBUTTONS) && depth > 0 && has_button(item)) {
            const RECT box{cx - kButtonHalf, cy - kButtonHalf, cx + kButtonHalf + 1, cy + kButtonHalf + 1};
            c.fill(box, kFieldColour);
            c.frame(box, kShadowColour);
            c.line(cx - 2, cy, cx + 3, cy, kTextColour);
            // The upright stroke turns the minus into a plus for a closed item.
            if (!item->m_bExpanded)
                c.line(cx, cy - 2, cx, cy + 3, kTextColour);
        }
        int x = depth * kIndent + 2;
        if (s->m_hImages) {
            const int image = item == s->m_pSelection ? item->m_iSelectedImage : item->m_iImage;
            c.fill(RECT{x, cy - 7, x + 16, cy + 8}, image_colour(s->m_hImages, image));
            x += 16 + kIconGap;
        }
        const int text_width = font.text_width(item->m_sText) + 4;
        const RECT label{x, y + 1, std::min(x + text_width, c.width()), y + h - 1};
        const bool selected = item == s->m_pSelection;
        if (selected)
            c.fill(label, focused ? kSelectionColour : kFaceColour);
        c.text_in(RECT{label.left + 2, label.top, label.right, label.bottom}, item->m_sText, font, false, false,
                  selected && focused ? kSelectionTextColour : kTextColour);
        if (selected && focused)
            c.focus_frame(label);
    }
}

// Up, down, home, end and the page keys work out a target row and share the select at the end; the
// other keys act on the current item and return.
void key_down(HWND tree, TreeState* s, WPARAM vk)
{
    std::vector<Row> rows = visible_rows(s);
    if (rows.empty())
        return;
    int row = row_of(rows, s->m_pSelection);
    const int page = visible_row_count(tree, s);
    const int last = static_cast<int>(rows.size()) - 1;
    TreeItem* item = row >= 0 ? rows[static_cast<size_t>(row)].item : nullptr;
    switch (vk) {
        case VK_UP:
            // Without a selection, up and down both start at the first row.
            row = row < 0 ? 0 : std::max(row - 1, 0);
            break;
        case VK_DOWN:
            row = row < 0 ? 0 : std::min(row + 1, last);
            break;
        case VK_HOME:
            row = 0;
            break;
        case VK_END:
            row = last;
            break;
        case VK_PRIOR:
            // Moves by a page less one row, keeping one row in common: from row 7 with a page of 5
            // to row 3.
            row = std::max(row - page + 1, 0);
            break;
        case VK_NEXT:
            row = std::min(std::max(row, 0) + page - 1, last);
            break;
        case VK_RIGHT:
            if (!item)
                return;
            // The first press opens the item, the next steps to its first child. Left mirrors
            // this: it closes, then goes to the parent item.
            if (!item->m_bExpanded) {
                expand(tree, s, item, TVE_EXPAND);
            } else if (!item->m_aChildren.empty()) {
                select(tree, s, item->m_aChildren.front().get(), true);
            }
            return;
        case VK_LEFT:
            if (!item)
                return;
            if (item->m_bExpanded) {
                expand(tree, s, item, TVE_COLLAPSE);
            } else if (item->m_pParent != &s->m_oRoot) {
                select(tree, s, item->m_pParent, true);
            }
            return;
        case VK_ADD:
        case VK_SUBTRACT:
            if (item)
                expand(tree, s, item, vk == VK_ADD ? TVE_EXPAND : TVE_COLLAPSE);
            return;
        default:
            return;
    }
    select(tree, s, rows[static_cast<size_t>(row)].item, true);
}

void click(HWND tree, TreeState* s, int x, int y, bool toggle)
{
    std::vector<Row> rows = visible_rows(s);
    const int row = s->m_iTop + y / row_height(s);
    // Division rounds towards zero, so a y of -5 would otherwise count as the top row. Rows past
    // the end are the empty area below the items.
    if (y < 0 || row >= static_cast<int>(rows.size()))
        return;
    TreeItem* item = rows[static_cast<size_t>(row)].item;
    const int depth = rows[static_cast<size_t>(row)].depth + ((window_style(tree) & TVS_LINESATROOT) ? 1 : 0);
    // The whole 19-pixel column takes the click, not just the drawn box: x from 0 to 18 at depth
    // 1.
    const bool on_button = depth > 0 && x >= (depth - 1) * kIndent && x < depth * kIndent;
    if (on_button || toggle) {
        expand(tree, s, item, TVE_TOGGLE);
        // The notifications sent by expand may have led the parent window to delete the item, and
        // select would then keep a dead pointer.
        if (!s->m_aLive.count(item))
            return;
    }
    if (!on_button)
        select(tree, s, item, true);
}

// The state of a window of this class only: other classes keep other
// things behind the same window long.
TreeState* tree_state_of(HWND tree)
{
    {
        // Held just for the class check and released at the closing brace, so callers don't hold
        // it while they send a message.
        StateLock lock(state_mutex());
        auto w = find_window(tree);
        if (!w || !w->cls || w->cls->name != WC_TREEVIEWA)
            return nullptr;
    }
    return control_state<TreeState>(tree);
}

// Lists closed branches too, unlike visible_rows, with texts copied into the result.
void collect(const TreeState* s, const TreeItem* parent, int depth, std::vector<TestTreeItem>& out)
{
    for (const auto& child : parent->m_aChildren) {
        out.push_back({depth, child->m_sText, child->m_bExpanded, has_button(child.get()), child.get() == s->m_pSelection,
                       child->m_lParam});
        collect(s, child.get(), depth + 1, out);
    }
}

LRESULT CALLBACK tree_proc(HWND tree, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_NCCREATE) {
        attach_control_state(tree, new TreeState);
        return TRUE;
    }
    TreeState* s = control_state<TreeState>(tree);
    if (!s)
        return DefWindowProcA(tree, message, wparam, lparam);
    // Keys and clicks are dropped while disabled; messages from the program still work.
    const bool enabled = window_enabled(tree);
    switch (message) {
        case WM_NCDESTROY:
            free_control_state<TreeState>(tree);
            return 0;
        case WM_PAINT:
            paint_window(tree, paint_tree);
            return 0;
        case kPaintIntoDrawable:
            return paint_into_drawable(tree, wparam, paint_tree);
        case WM_ERASEBKGND:
            return 1;
        case WM_SIZE:
            // A new height changes the page size, and with it the highest allowed m_iTop.
            ensure_visible(tree, s);
            InvalidateRect(tree, nullptr, FALSE);
            return 0;
        case WM_SETFONT:
            s->m_pFont = dialog_font_of(reinterpret_cast<HFONT>(wparam));
            if (lparam)
                InvalidateRect(tree, nullptr, FALSE);
            return 0;
        case WM_GETFONT:
            return s->m_pFont ? reinterpret_cast<LRESULT>(s->m_pFont->handle) : 0;
        case WM_GETDLGCODE:
            // Asks the dialog to leave the arrow keys to the tree instead of moving the focus with
            // them.
            return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case WM_SETFOCUS:
            note_control_focus(tree);
            InvalidateRect(tree, nullptr, FALSE);
            return 0;
        case WM_KILLFOCUS:
            InvalidateRect(tree, nullptr, FALSE);
            return 0;
        case WM_KEYDOWN:
            if (enabled)
                key_down(tree, s, wparam);
            return 0;
        case WM_CHAR:
            return 0;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            if (enabled) {
                SetFocus(tree);
                // Mouse coordinates are signed 16-bit values; without the cast a negative one
                // would turn into a large positive one.
                click(tree, s, static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam)),
                      message == WM_LBUTTONDBLCLK);
            }
            return 0;
        case WM_MOUSEWHEEL: {
            // One notch is WHEEL_DELTA and scrolls three rows, up for positive values. Smaller
            // movements round to no step. The selection may scroll out of view here.
            const int steps = static_cast<short>(HIWORD(wparam)) / WHEEL_DELTA;
            s->m_iTop -= 3 * steps;
            const int rows = static_cast<int>(visible_rows(s).size());
            s->m_iTop = std::clamp(s->m_iTop, 0, std::max(0, rows - visible_row_count(tree, s)));
            InvalidateRect(tree, nullptr, FALSE);
            return 0;
        }
        case kTestCollect:
            // The vector belongs to the caller, which waits in SendMessageA until it is filled.
            collect(s, &s->m_oRoot, 0, *reinterpret_cast<std::vector<TestTreeItem>*>(lparam));
            return 1;
        case kTestRowHeight:
            return row_height(s);
        case TVM_INSERTITEMA:
            return insert_item(tree, s, reinterpret_cast<const TVINSERTSTRUCTA*>(lparam));
        case TVM_DELETEITEM:
            return delete_item(tree, s, reinterpret_cast<HTREEITEM>(lparam));
        case TVM_EXPAND:
            return expand(tree, s, item_of(s, reinterpret_cast<HTREEITEM>(lparam)), static_cast<UINT>(wparam));
        case TVM_GETCOUNT:
            return static_cast<LRESULT>(s->m_aLive.size());
        case TVM_SETIMAGELIST: {
            // Handed back to the caller: the tree borrows image lists and doesn't destroy them.
            HIMAGELIST old = s->m_hImages;
            s->m_hImages = reinterpret_cast<HIMAGELIST>(lparam);
            InvalidateRect(tree, nullptr, FALSE);
            return reinterpret_cast<LRESULT>(old);
        }
        case TVM_GETNEXTITEM: {
            TreeItem* item = item_of(s, reinterpret_cast<HTREEITEM>(lparam));
            const UINT relation = static_cast<UINT>(wparam);
            const bool needs_item = relation == TVGN_NEXT || relation == TVGN_PREVIOUS || relation == TVGN_PARENT;
            if (needs_item && !item)
                return 0;
            return next_item(s, item, relation);
        }
        case TVM_SELECTITEM: {
            if (wparam != TVGN_CARET)
                return FALSE;
            TreeItem* item = item_of(s, reinterpret_cast<HTREEITEM>(lparam));
            // A zero lparam clears the selection, while a handle that is not live is an error.
            if (!item && lparam)
                return FALSE;
            // Selecting shows the item: its ancestors open.
            for (TreeItem* p = item ? item->m_pParent : nullptr; p && p != &s->m_oRoot; p = p->m_pParent)
                p->m_bExpanded = true;
            // Comes after the ancestors are opened, because ensure_visible can scroll only to an
            // item that has a row.
            select(tree, s, item, true);
            return TRUE;
        }
        case TVM_GETITEMA:
            return get_item(s, reinterpret_cast<TVITEMA*>(lparam));
        case TVM_SETITEMA: {
            const auto* in = reinterpret_cast<const TVITEMA*>(lparam);
            TreeItem* item = in ? item_of(s, in->hItem) : nullptr;
            if (!item)
                return FALSE;
            set_fields(item, *in);
            InvalidateRect(tree, nullptr, FALSE);
            return TRUE;
        }
        case TVM_SETBKCOLOR: {
            const uint32_t old = s->m_uBackground;
            // Swaps red and blue: COLORREF 0x000000FF, pure red, is stored as 0x00FF0000. The same
            // swap turns the old colour back for the caller.
            const auto bgr = static_cast<uint32_t>(lparam);
            // COLORREF is 0x00BBGGRR.
            s->m_uBackground = ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF);
            InvalidateRect(tree, nullptr, FALSE);
            return static_cast<LRESULT>(((old & 0xFF) << 16) | (old & 0xFF00) | ((old >> 16) & 0xFF));
        }
        default:
            return DefWindowProcA(tree, message, wparam, lparam);
    }
}

}  // namespace

bool register_tree_class()
{
    // Runs once, on the first call; later calls get the remembered result.
    static const bool registered = [] {
        WNDCLASSA wc{};
        wc.style = CS_PARENTDC | CS_DBLCLKS;
        wc.lpfnWndProc = tree_proc;
        wc.cbWndExtra = sizeof(void*);
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        wc.lpszClassName = WC_TREEVIEWA;
        return RegisterClassA(&wc) != 0;
    }();
    return registered;
}

bool test_tree_view_items(HWND tree, std::vector<TestTreeItem>* items)
{
    // Serves as a check of the window class; the state itself is read by the tree when it handles
    // the message.
    if (!tree_state_of(tree) || !items)
        return false;
    items->clear();
    return SendMessageA(tree, kTestCollect, 0, reinterpret_cast<LPARAM>(items)) == 1;
}

int test_tree_view_row_height(HWND tree)
{
    return tree_state_of(tree) ? static_cast<int>(SendMessageA(tree, kTestRowHeight, 0, 0)) : 0;
}

}  // namespace platform

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* picce)
{
    if (!picce)
        return FALSE;
    return platform::register_tree_class() ? TRUE : FALSE;
}

HIMAGELIST ImageList_Create(int cx, int cy, UINT, int, int)
{
    // A width of zero would later be a divisor in ImageList_Add.
    if (cx <= 0 || cy <= 0)
        return nullptr;
    // Belongs to the caller until ImageList_Destroy.
    auto* list = new platform::ImageList;
    list->m_iWidth = cx;
    list->m_iHeight = cy;
    std::lock_guard<std::mutex> lock(platform::image_list_mutex());
    platform::image_lists().insert(list);
    return reinterpret_cast<HIMAGELIST>(list);
}

int ImageList_Add(HIMAGELIST himl, HBITMAP hbmImage, HBITMAP)
{
    platform::BitmapPixels pixels;
    if (!platform::bitmap_pixels(hbmImage, &pixels))
        return -1;
    std::lock_guard<std::mutex> lock(platform::image_list_mutex());
    auto* list = reinterpret_cast<platform::ImageList*>(himl);
    if (!platform::image_lists().count(list))
        return -1;
    const int first = static_cast<int>(list->m_aColours.size());
    // A strip 64 wide with 16-pixel images adds 4. A bitmap narrower than one image still adds
    // one, averaged over the columns it has.
    const int count = std::max(1, pixels.width / list->m_iWidth);
    for (int i = 0; i < count; ++i)
        list->m_aColours.push_back(platform::average_colour(pixels, i * list->m_iWidth, list->m_iWidth));
    // The index of the first image added; the others follow it in order.
    return first;
}

int ImageList_GetImageCount(HIMAGELIST himl)
{
    std::lock_guard<std::mutex> lock(platform::image_list_mutex());
    auto* list = reinterpret_cast<platform::ImageList*>(himl);
    return platform::image_lists().count(list) ? static_cast<int>(list->m_aColours.size()) : 0;
}

BOOL ImageList_Destroy(HIMAGELIST himl)
{
    std::lock_guard<std::mutex> lock(platform::image_list_mutex());
    auto* list = reinterpret_cast<platform::ImageList*>(himl);
    // Taken out of the set before it is freed, so later uses of the handle are refused and a
    // second destroy returns FALSE.
    if (!platform::image_lists().erase(list))
        return FALSE;
    delete list;
    return TRUE;
}

// Like the other TreeView_ functions, just a message to the window: tree_proc does the work on the
// tree's own thread, and the caller waits for the answer.
HTREEITEM TreeView_InsertItem(HWND tree, const TVINSERTSTRUCTA* insert)
{
    return reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(insert)));
}
BOOL TreeView_DeleteItem(HWND tree, HTREEITEM item)
{
    return static_cast<BOOL>(SendMessageA(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(item)));
}
BOOL TreeView_DeleteAllItems(HWND tree) { return TreeView_DeleteItem(tree, TVI_ROOT); }
BOOL TreeView_Expand(HWND tree, HTREEITEM item, UINT action)
{
    return static_cast<BOOL>(SendMessageA(tree, TVM_EXPAND, action, reinterpret_cast<LPARAM>(item)));
}
// The relation travels in wparam and the item in lparam; the getters below differ in these two
// alone.
HTREEITEM TreeView_GetNextItem(HWND tree, HTREEITEM item, UINT relation)
{
    return reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, relation, reinterpret_cast<LPARAM>(item)));
}
HTREEITEM TreeView_GetRoot(HWND tree) { return TreeView_GetNextItem(tree, nullptr, TVGN_ROOT); }
HTREEITEM TreeView_GetChild(HWND tree, HTREEITEM item) { return TreeView_GetNextItem(tree, item, TVGN_CHILD); }
HTREEITEM TreeView_GetNextSibling(HWND tree, HTREEITEM item) { return TreeView_GetNextItem(tree, item, TVGN_NEXT); }
HTREEITEM TreeView_GetParent(HWND tree, HTREEITEM item) { return TreeView_GetNextItem(tree, item, TVGN_PARENT); }
HTREEITEM TreeView_GetSelection(HWND tree) { return TreeView_GetNextItem(tree, nullptr, TVGN_CARET); }
BOOL TreeView_SelectItem(HWND tree, HTREEITEM item)
{
    return static_cast<BOOL>(SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item)));
}
// The caller fills in hItem and the mask, and for text also the buffer and its size.
BOOL TreeView_GetItem(HWND tree, TVITEMA* item)
{
    return static_cast<BOOL>(SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(item)));
}
BOOL TreeView_SetItem(HWND tree, const TVITEMA* item)
{
    return static_cast<BOOL>(SendMessageA(tree, TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(item)));
}
// Counts items at every level, those in closed branches included.
UINT TreeView_GetCount(HWND tree) { return static_cast<UINT>(SendMessageA(tree, TVM_GETCOUNT, 0, 0)); }
HIMAGELIST TreeView_SetImageList(HWND tree, HIMAGELIST list, int kind)
{
    return reinterpret_cast<HIMAGELIST>(SendMessageA(tree, TVM_SETIMAGELIST, static_cast<WPARAM>(kind),
                                                     reinterpret_cast<LPARAM>(list)));
}
