#include "player/runtime/load_error_box.h"

#include <cstdio>

void show_load_error_box(const char* text)
{
    // Until the platform's message boxes are in, the box is its line on
    // standard error, as every box also writes it.
    std::fprintf(stderr, "Load Error: %s\n", text ? text : "");
}
