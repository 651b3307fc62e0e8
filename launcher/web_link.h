#pragma once
// The setup dialog's "www" button: the demo group's web page in the
// desktop's browser. A link that fails shows nothing.

constexpr char DEMO_WEB_ADDRESS[] = "https://dusk-over-tide.example/";

// True when the opener started. This platform keeps no registry of
// browsers, so the shell's opener is the only way.
bool open_web_page(int show_command, const char* address);
