/*
 * Translates X key symbols into virtual keys and back. In both directions, letters, digits,
 * function keys and keypad digits are consecutive runs and are converted by arithmetic; the rest
 * is looked up in one table, searched from the front. A value found in neither gives 0, so callers
 * must treat 0 as no key.
 */
#include <X11/keysym.h>

#include "platform/win_messages.h"
#include "platform/x11_keys_internal.h"

namespace platform {
namespace {

struct KeyPair {
    unsigned long keysym;
    WORD vk;
};

// The order matters to keysym_from_vk, which returns the first match: VK_RETURN gives XK_Return
// and not XK_KP_Enter, and VK_SHIFT gives the left key. A further symbol for a virtual key already
// listed belongs after the existing one.
constexpr KeyPair kKeys[] = {
    {XK_Escape, VK_ESCAPE},       {XK_Return, VK_RETURN},      {XK_KP_Enter, VK_RETURN},
    {XK_Tab, VK_TAB},             {XK_ISO_Left_Tab, VK_TAB},   {XK_BackSpace, VK_BACK},
    {XK_space, VK_SPACE},         {XK_Shift_L, VK_SHIFT},      {XK_Shift_R, VK_SHIFT},
    {XK_Control_L, VK_CONTROL},   {XK_Control_R, VK_CONTROL},  {XK_Alt_L, VK_MENU},
    {XK_Alt_R, VK_MENU},          {XK_Pause, VK_PAUSE},        {XK_Caps_Lock, VK_CAPITAL},
    {XK_Prior, VK_PRIOR},         {XK_Next, VK_NEXT},          {XK_End, VK_END},
    {XK_Home, VK_HOME},           {XK_Left, VK_LEFT},          {XK_Up, VK_UP},
    {XK_Right, VK_RIGHT},         {XK_Down, VK_DOWN},          {XK_Print, VK_SNAPSHOT},
    {XK_Insert, VK_INSERT},       {XK_Delete, VK_DELETE},      {XK_KP_Multiply, VK_MULTIPLY},
    {XK_KP_Add, VK_ADD},          {XK_KP_Subtract, VK_SUBTRACT}, {XK_KP_Decimal, VK_DECIMAL},
    {XK_KP_Divide, VK_DIVIDE},    {XK_Num_Lock, VK_NUMLOCK},   {XK_Scroll_Lock, VK_SCROLL},
    {XK_semicolon, VK_OEM_1},     {XK_equal, VK_OEM_PLUS},     {XK_comma, VK_OEM_COMMA},
    {XK_minus, VK_OEM_MINUS},     {XK_period, VK_OEM_PERIOD},  {XK_slash, VK_OEM_2},
    {XK_grave, VK_OEM_3},         {XK_bracketleft, VK_OEM_4},  {XK_backslash, VK_OEM_5},
    {XK_bracketright, VK_OEM_6},  {XK_apostrophe, VK_OEM_7},
};

}  // namespace

WORD vk_from_keysym(unsigned long keysym) {
    // Both letter cases end at the upper-case code: XK_c is 'A' + 2, which is 'C', and XK_C is
    // that value already.
    if (keysym >= XK_a && keysym <= XK_z) {
        return static_cast<WORD>('A' + (keysym - XK_a));
    }
    if (keysym >= XK_A && keysym <= XK_Z) {
        return static_cast<WORD>(keysym);
    }
    if (keysym >= XK_0 && keysym <= XK_9) {
        return static_cast<WORD>(keysym);
    }
    // XK_F3 becomes VK_F1 + 2. Function keys above F12 are not in the table either and give 0.
    if (keysym >= XK_F1 && keysym <= XK_F12) {
        return static_cast<WORD>(VK_F1 + (keysym - XK_F1));
    }
    if (keysym >= XK_KP_0 && keysym <= XK_KP_9) {
        return static_cast<WORD>(VK_NUMPAD0 + (keysym - XK_KP_0));
    }
    for (const KeyPair& k : kKeys) {
        if (k.keysym == keysym) {
            return k.vk;
        }
    }
    return 0;
}

unsigned long keysym_from_vk(WORD vk) {
    // Letters come back in lower case, the unshifted symbol, so XK_C turned into a virtual key and
    // back is XK_c.
    if (vk >= 'A' && vk <= 'Z') {
        return XK_a + (vk - 'A');
    }
    if (vk >= '0' && vk <= '9') {
        return vk;
    }
    if (vk >= VK_F1 && vk <= VK_F12) {
        return XK_F1 + (vk - VK_F1);
    }
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) {
        return XK_KP_0 + (vk - VK_NUMPAD0);
    }
    for (const KeyPair& k : kKeys) {
        if (k.vk == vk) {
            return k.keysym;
        }
    }
    return 0;
}

}  // namespace platform
