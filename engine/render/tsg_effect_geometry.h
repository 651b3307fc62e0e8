#pragma once

#include <cstdint>

#include "engine/math/tsg_vector3f.h"

class TsgRenderer;

// What the procedural effects hand the renderer to draw: immediate geometry
// through a sink, and interleaved quads from their own buffers.

// Where an effect sends its immediate geometry: the renderer's sink draws
// it, tests record it, so both see one computation.
class TsgEffectSink {
public:
    // Primitive kinds; the values are OpenGL's enumerants.
    static constexpr std::uint32_t POINTS = 0x0000;
    static constexpr std::uint32_t LINES = 0x0001;
    static constexpr std::uint32_t LINE_STRIP = 0x0003;
    static constexpr std::uint32_t TRIANGLES = 0x0004;
    static constexpr std::uint32_t QUADS = 0x0007;

    virtual ~TsgEffectSink() = default;
    virtual void Begin(std::uint32_t uMode) = 0;
    virtual void End() = 0;
    virtual void Color(float r, float g, float b, float a) = 0;
    virtual void Normal(const TsgVector3f& n) = 0;
    virtual void TexCoord(float s, float t) = 0;
    virtual void Vertex(const TsgVector3f& p) = 0;
};

// How the immediate geometry of one effect draw looks; the default changes
// nothing of the renderer's state.
struct TsgEffectLook {
    // The vertex colours become the ambient and diffuse material.
    bool m_bColourMaterial = false;
    bool m_bUntextured = false;
    bool m_bLineWidth = false;
    float m_fLineWidth = 1.0f;
    // Drawn in the camera's view rather than in the mesh's model space.
    bool m_bInView = false;
};

// The matrices an effect draw keeps between its beginning and its end
// (column-major): the model-view as it was, and the view for m_bInView.
struct TsgEffectMatrices {
    float m_afModelView[16] = {};
    float m_afView[16] = {};
};

// One vertex of the interleaved T2F_N3F_V3F arrays.
struct TsgT2N3V3 {
    float s, t;
    TsgVector3f n;
    TsgVector3f p;
};
static_assert(sizeof(TsgT2N3V3) == 32, "the T2F_N3F_V3F layout");

// An effect's immediate geometry for the lifetime of the scope: the look is
// set up at the start and every state it changed is given back at the end,
// also when the effect leaves early.
class TsgEffectGeometryScope {
public:
    TsgEffectGeometryScope(TsgRenderer& renderer, const TsgEffectLook& look);
    ~TsgEffectGeometryScope();
    TsgEffectGeometryScope(const TsgEffectGeometryScope&) = delete;
    TsgEffectGeometryScope& operator=(const TsgEffectGeometryScope&) = delete;

    TsgEffectSink& Sink() { return *m_pSink; }
    // The camera's view (column-major) when the look is in view.
    const float* View() const { return m_kMatrices.m_afView; }

private:
    TsgRenderer& m_renderer;
    TsgEffectLook m_kLook;
    TsgEffectMatrices m_kMatrices;
    TsgEffectSink* m_pSink;
};
