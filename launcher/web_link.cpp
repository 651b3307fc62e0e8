/*
 * Opens a web address through the shell or, if that fails, by starting a browser found in the
 * registry. The default value of ".htm" names a file type, and the open command under that type
 * gives a command line. browser_command fits the address into that line, and WinExec starts it.
 */
#include "launcher/web_link.h"

#include <cstdint>
#include <cstring>

#include "platform/processes.h"
#include "platform/shell.h"

namespace {

constexpr size_t kValueLength = 260;

}  // namespace

LONG read_registry_default(HKEY root, const char* sub_key, char* output)
{
    HKEY key = nullptr;
    const LONG opened = RegOpenKeyExA(root, sub_key, 0, KEY_QUERY_VALUE, &key);
    if (opened != ERROR_SUCCESS)
        return opened;
    char value[kValueLength] = {};
    DWORD size = sizeof(value);
    // A value too long for the buffer reads as empty.
    if (RegQueryValueExA(key, nullptr, nullptr, nullptr, reinterpret_cast<LPBYTE>(value), &size) != ERROR_SUCCESS)
        value[0] = '\0';
    // Registry strings may lack a terminator; this one keeps strlen inside the buffer and the copy
    // within 260 bytes.
    value[kValueLength - 1] = '\0';
    std::memcpy(output, value, std::strlen(value) + 1);
    RegCloseKey(key);
    return ERROR_SUCCESS;
}

std::string browser_command(const char* command_line, const char* address)
{
    std::string command = command_line ? command_line : "";
    // For example, app.exe -u "%1" -x keeps app.exe -u and then gets the address; whatever follows
    // the placeholder is dropped too.
    const size_t quoted = command.find("\"%1\"");
    if (quoted != std::string::npos)
        command.resize(quoted);
    else if (const size_t plain = command.find("%1"); plain != std::string::npos)
        command.resize(plain);
    return command + " " + (address ? address : "");
}

bool open_web_page(int show_command, const char* address)
{
    HINSTANCE result = ShellExecuteA(nullptr, "open", address, nullptr, nullptr, show_command);
    // ShellExecuteA reports success as a value above 32, not as a real handle; WinExec below does
    // so with a value above 31.
    if (reinterpret_cast<intptr_t>(result) > 32)
        return true;
    char key[kValueLength] = {};
    if (read_registry_default(HKEY_CLASSES_ROOT, ".htm", key) != ERROR_SUCCESS)
        return false;
    std::string command_key = std::string(key) + "\\shell\\open\\command";
    char command[kValueLength] = {};
    if (read_registry_default(HKEY_CLASSES_ROOT, command_key.c_str(), command) != ERROR_SUCCESS)
        return false;
    return WinExec(browser_command(command, address).c_str(), static_cast<UINT>(show_command)) > 31;
}
