/*
 * Puts the question in a modal box that has no owner window.
 */
#include "launcher/question_box.h"

#include "platform/message_box.h"

int question_box(const char* text)
{
    return MessageBoxA(nullptr, text, "Question", MB_YESNO | MB_ICONQUESTION);
}
