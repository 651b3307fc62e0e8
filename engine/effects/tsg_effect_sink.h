#pragma once

#include <cstdint>

#include "engine/core/tsg_vector3f.h"

// Where the immediate-mode effects send their geometry: the draw sends it to
// OpenGL, tests record it, so both see one computation.
class TsgEffectSink {
public:
    virtual ~TsgEffectSink() = default;
    // The GL primitive enumerant.
    virtual void Begin(std::uint32_t uMode) = 0;
    virtual void End() = 0;
    virtual void Color(float r, float g, float b, float a) = 0;
    virtual void Normal(const TsgVector3f& n) = 0;
    virtual void TexCoord(float s, float t) = 0;
    virtual void Vertex(const TsgVector3f& p) = 0;
};

// Straight to the current GL context.
class TsgGLEffectSink final : public TsgEffectSink {
public:
    void Begin(std::uint32_t uMode) override;
    void End() override;
    void Color(float r, float g, float b, float a) override;
    void Normal(const TsgVector3f& n) override;
    void TexCoord(float s, float t) override;
    void Vertex(const TsgVector3f& p) override;
};
