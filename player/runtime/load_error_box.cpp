/*
 * Blocks the caller in an ownerless message box until it is dismissed.
 */
#include "player/runtime/load_error_box.h"

#include "platform/message_box.h"

void show_load_error_box(const char* text) { MessageBoxA(nullptr, text, "Load Error", MB_OK | MB_ICONERROR); }
