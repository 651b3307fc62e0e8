/*
 * Builds at compile time the dialog that the modal tests run: a table of controls and a template
 * that points to it. The tests address controls by the ids here and reach them by counting Tab
 * presses, so reordering rows or changing a tab stop changes what the key scripts do.
 */
#pragma once
// A dialog with one control of each kind, for the dialog tests. Tab order:
// check box, list, "Other", "OK", "Cancel".
#include <array>

#include "platform/dialogs.h"

namespace dialog_test {

constexpr WORD kOther = 10;
constexpr WORD kCheck = 11;
constexpr WORD kList = 12;
constexpr WORD kProgress = 13;
constexpr WORD kText = 14;
constexpr WORD kPicture = 15;
// The same number as in the "#77" text of the picture control; the two have to agree.
constexpr WORD kPictureResource = 77;

// The window style macros are signed long values, and WS_POPUP sets the top bit; the explicit cast
// avoids a narrowing error in the braces below.
constexpr DWORD bits(long v) { return static_cast<DWORD>(v); }
constexpr DWORD kShown = bits(WS_VISIBLE);
constexpr DWORD kTab = bits(WS_TABSTOP);

inline constexpr std::array<platform::DialogControlTemplate, 8> kControls{{
    {"Button", kCheck, "Check", bits(BS_AUTOCHECKBOX) | kTab | kShown, 0, 5, 5, 60, 10},
    {"ComboBox", kList, "", bits(CBS_DROPDOWNLIST) | kTab | kShown, 0, 70, 5, 60, 80},
    {"Button", kOther, "Other", bits(BS_PUSHBUTTON) | kTab | kShown, 0, 5, 60, 40, 14},
    {"Button", IDOK, "OK", bits(BS_DEFPUSHBUTTON) | kTab | kShown, 0, 50, 60, 40, 14},
    {"Button", IDCANCEL, "Cancel", bits(BS_PUSHBUTTON) | kTab | kShown, 0, 95, 60, 40, 14},
    {"msctls_progress32", kProgress, "", kShown, 0, 5, 80, 130, 8},
    {"Static", kText, "text", bits(SS_LEFT) | kShown, 0, 5, 92, 60, 8},
    {"Static", kPicture, "#77", bits(SS_BITMAP | SS_REALSIZECONTROL) | kShown, 0, 70, 92, 40, 20},
}};

// Holds a pointer to kControls, not a copy.
inline constexpr platform::DialogTemplate kDialog{bits(DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION),
                                                  0,
                                                  20,
                                                  20,
                                                  140,
                                                  120,
                                                  "dialog test",
                                                  "Arial",
                                                  8,
                                                  kControls.data(),
                                                  kControls.size()};

}  // namespace dialog_test
