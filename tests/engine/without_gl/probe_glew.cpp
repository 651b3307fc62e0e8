// Compiles only where GL headers are allowed.
#include <GL/glew.h>

int probe() { return GL_TEXTURE_2D; }
