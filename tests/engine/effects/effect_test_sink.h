/*
 * A sink that stores the primitives an effect sends, so that tests can inspect them. Color, Normal
 * and TexCoord only change the current vertex state, and Vertex copies that state into the latest
 * primitive, as OpenGL's immediate mode does.
 */
#pragma once
// Records what an effect sends, with the colour, normal and texture
// coordinate current at each vertex.

#include <cstdint>
#include <vector>

#include "engine/render/tsg_effect_geometry.h"

struct RecordedVertex {
    TsgVector3f p;
    TsgVector3f n;
    float s = 0, t = 0;
    float c[4] = {1, 1, 1, 1};
};

struct RecordedPrimitive {
    std::uint32_t m_uMode;
    std::vector<RecordedVertex> m_aVertices;
};

class RecordingSink final : public TsgEffectSink {
public:
    void Begin(std::uint32_t uMode) override { m_aPrimitives.push_back({uMode, {}}); }
    // Only counts, so a test can compare the number of Ends with the number of primitives.
    void End() override { ++m_iEnds; }
    void Color(float r, float g, float b, float a) override
    {
        m_kCurrent.c[0] = r;
        m_kCurrent.c[1] = g;
        m_kCurrent.c[2] = b;
        m_kCurrent.c[3] = a;
    }
    void Normal(const TsgVector3f& n) override { m_kCurrent.n = n; }
    void TexCoord(float s, float t) override
    {
        m_kCurrent.s = s;
        m_kCurrent.t = t;
    }
    void Vertex(const TsgVector3f& p) override
    {
        m_kCurrent.p = p;
        // A vertex sent before any Begin gets a primitive with the marker mode 0xFFFFFFFF, because
        // back() on an empty vector is undefined.
        if (m_aPrimitives.empty()) {
            m_aPrimitives.push_back({0xFFFFFFFFu, {}});
        }
        m_aPrimitives.back().m_aVertices.push_back(m_kCurrent);
    }

    std::vector<RecordedPrimitive> m_aPrimitives;
    int m_iEnds = 0;
    // Carries over from one primitive to the next, as neither Begin nor End resets it.
    RecordedVertex m_kCurrent;
};
