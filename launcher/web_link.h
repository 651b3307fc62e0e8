#pragma once
// The setup dialog's "www" button: the demo group's web page in the
// desktop's browser. A link that fails shows nothing.
#include <string>

#include "platform/registry.h"

constexpr char DEMO_WEB_ADDRESS[] = "https://dusk-over-tide.example/";

// True when the shell's opener or, failing that, the browser that the
// registry names for web pages started.
bool open_web_page(int show_command, const char* address);

// The default value of the key into `output` (room for 260 characters):
// 0, or the error code of opening the key.
LONG read_registry_default(HKEY root, const char* sub_key, char* output);

// A browser's registry command line for the address: cut before the first
// quoted "%1" (its opening mark), else at the first "%1", else kept whole;
// then a blank and the address.
std::string browser_command(const char* command_line, const char* address);
