#pragma once

// Shows `text` in a message box with the caption "Load Error" and an error
// icon. Every box of a document load goes through here.
void show_load_error_box(const char* text);
