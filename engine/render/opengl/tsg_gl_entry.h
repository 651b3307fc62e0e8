#pragma once
// The multitexture and buffer entry points the renderers use, through the
// core names where the context has them and the ARB names otherwise; a
// context with neither gets no call (GLEW leaves such pointers null).
#include <GL/glew.h>

namespace tsg_gl {

inline void activeTexture(GLenum eUnit)
{
    if (glActiveTexture != nullptr) {
        glActiveTexture(eUnit);
    } else if (glActiveTextureARB != nullptr) {
        glActiveTextureARB(eUnit);
    }
}

inline void clientActiveTexture(GLenum eUnit)
{
    if (glClientActiveTexture != nullptr) {
        glClientActiveTexture(eUnit);
    } else if (glClientActiveTextureARB != nullptr) {
        glClientActiveTextureARB(eUnit);
    }
}

inline void bindBuffer(GLenum eTarget, GLuint uName)
{
    if (glBindBuffer != nullptr) {
        glBindBuffer(eTarget, uName);
    } else if (glBindBufferARB != nullptr) {
        glBindBufferARB(eTarget, uName);
    }
}

}  // namespace tsg_gl
