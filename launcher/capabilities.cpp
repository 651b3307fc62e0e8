/*
 * Opens a window to get a GL context, reads GLEW's flags in it, and closes it again on success;
 * otherwise the process ends through fatal_error.
 */
#include <GL/glew.h>

#include "launcher/capabilities.h"
#include "launcher/fatal_error.h"
#include "launcher/test_window.h"

bool current_context_capable()
{
    // A failed initialisation leaves every flag clear: not capable.
    glewInit();
    return GLEW_VERSION_1_3 && GLEW_ARB_vertex_program && GLEW_ARB_fragment_program;
}

void check_capabilities()
{
    if (!create_test_window(640, 480, "Test Caps", 32))
        return;
    if (current_context_capable()) {
        destroy_test_window();
        return;
    }
    fatal_error(CAPABILITY_TEXT, EXIT_CAPABILITIES);
}
