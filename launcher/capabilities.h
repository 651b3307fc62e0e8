#pragma once
// The graphics capability test, before the player exists.

constexpr char CAPABILITY_TEXT[] =
    "This demo requires OpenGL 1.3 or higer and ARB_vertex_program + ARB_fragment_program extensions. These "
    "capabilities are not supported by your hardware or software. Some effects can be incorrect.\n"
    "Tip: upgrade to the latest graphics card drivers or download avi version of the demo.";

// True when the current GL context offers OpenGL 1.3, GL_ARB_vertex_program
// and GL_ARB_fragment_program, as GLEW sees them after its initialisation.
bool current_context_capable();

// In a hidden test window: returns when the driver is capable (or the window
// could not be made, after its box), else ends the process through
// fatal_error with the capability text and code 0.
void check_capabilities();
