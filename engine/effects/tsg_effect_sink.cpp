/*
 * Forwards each sink call unchanged to its immediate-mode OpenGL counterpart, so a GL context must
 * be current and vertices must come between Begin and End.
 */
#include "engine/effects/tsg_effect_sink.h"

#include <GL/glew.h>

void TsgGLEffectSink::Begin(std::uint32_t uMode) { glBegin(static_cast<GLenum>(uMode)); }
void TsgGLEffectSink::End() { glEnd(); }
void TsgGLEffectSink::Color(float r, float g, float b, float a) { glColor4f(r, g, b, a); }
void TsgGLEffectSink::Normal(const TsgVector3f& n) { glNormal3f(n.x, n.y, n.z); }
void TsgGLEffectSink::TexCoord(float s, float t) { glTexCoord2f(s, t); }
void TsgGLEffectSink::Vertex(const TsgVector3f& p) { glVertex3f(p.x, p.y, p.z); }
