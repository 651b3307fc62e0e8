#pragma once
// A Yes/No question to the user; nothing in the launcher asks one today.

// IDYES or IDNO, as the user answered (the default, Yes, when boxes answer
// by themselves).
int question_box(const char* text);
