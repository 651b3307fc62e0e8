// Compiles only where GL headers are allowed.
#include <GL/gl.h>

void probe() { glEnable(GL_TEXTURE_2D); }
