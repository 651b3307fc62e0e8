#include "launcher/web_link.h"

#include <cstdint>

#include "platform/shell.h"

bool open_web_page(int show_command, const char* address)
{
    HINSTANCE result = ShellExecuteA(nullptr, "open", address, nullptr, nullptr, show_command);
    return reinterpret_cast<intptr_t>(result) > 32;
}
