/*
 * Stands in for a renderer in tests that check which calls are made rather than what is drawn. The
 * drawing, clearing, state and shader overrides each pass their operation name and at most one
 * pointer to record, which appends them to a single log in order of arrival. A test then reads the
 * log through Ops for the sequence, Count for one operation or m_aCalls for the pointers, and
 * Clear empties it between phases. GetCamera is the one override that leaves no entry.
 */
#pragma once
// A renderer that draws nothing and records every call it receives, in
// order, with the object it was handed.

#include <functional>
#include <string>
#include <vector>

#include "engine/render/tsg_renderer.h"

class FakeRenderer : public TsgRenderer {
public:
    // The pointer serves to compare identity: the log holds no reference, so an object freed after
    // its call leaves a dangling value here.
    struct Call {
        std::string m_sOp;
        const void* m_pArg;
    };

    FakeRenderer() = default;
    FakeRenderer(std::int32_t iWidth, std::int32_t iHeight) : TsgRenderer(iWidth, iHeight) {}

    // The test's plain camera when set, else the attached one.
    TsgCamera* GetCamera() const override { return m_pCamera != nullptr ? m_pCamera : TsgRenderer::GetCamera(); }
    // Logged before the hook runs, so a hook that draws children through this renderer puts their
    // entries after their parent's: a node with two leaves gives three DrawSpatial entries, the
    // node first. Without a hook the answer is true.
    bool DrawSpatial(TsgSpatial* pSpatial) override
    {
        record("DrawSpatial", pSpatial);
        return m_onDrawSpatial ? m_onDrawSpatial(pSpatial) : true;
    }
    // A Call has room for one pointer, so the second argument is dropped.
    void BindShaders(TsgObject* pVertexShader, TsgObject*) override { record("BindShaders", pVertexShader); }
    void ReleaseShader(TsgObject* pShader) override { record("ReleaseShader", pShader); }
    // The bool is record's constant true, so a bind reports success even for a null shader.
    bool BindVertexShader(TsgVertexShader* pShader) override { return record("BindVertexShader", pShader); }
    bool BindPixelShader(TsgPixelShader* pShader) override { return record("BindPixelShader", pShader); }

    // The logged names copy each method's own spelling, lower-case first letters included, and
    // Count compares exactly: "ApplyFogState" would count 0 where "applyFogState" counts.
    void ApplyAlphaState(TsgAlphaState* p) override { record("ApplyAlphaState", p); }
    void applyBlendingState(TsgBlendingState* p) override { record("applyBlendingState", p); }
    void ApplyCullState(TsgCullState* p) override { record("ApplyCullState", p); }
    void ApplyDitherState(TsgDitherState* p) override { record("ApplyDitherState", p); }
    void applyFogState(TsgFogState* p) override { record("applyFogState", p); }
    void applyLightState(TsgLightState* p) override { record("applyLightState", p); }
    void applyMaterialState(TsgMaterialState* p) override { record("applyMaterialState", p); }
    void ApplyPolygonOffsetState(TsgPolygonOffsetState* p) override { record("ApplyPolygonOffsetState", p); }
    void ApplyShadeState(TsgShadeState* p) override { record("ApplyShadeState", p); }
    void ApplyTextureState(TsgTextureState* p) override { record("ApplyTextureState", p); }
    void ApplyVertexColorState(TsgVertexColorState* p) override { record("ApplyVertexColorState", p); }
    void ApplyWireframeState(TsgWireframeState* p) override { record("ApplyWireframeState", p); }
    void ApplyZBufferState(TsgZBufferState* p) override { record("ApplyZBufferState", p); }
    void ApplyCgFXState(TsgCgFXState* p) override { record("ApplyCgFXState", p); }

    // The rectangle is not logged and both overloads share one name, so Count adds up partial and
    // full clears.
    void ClearColorBits(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override { record("ClearColorBits", nullptr); }
    void ClearColorBits() override { record("ClearColorBits", nullptr); }
    void ClearDepthBits(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override { record("ClearDepthBits", nullptr); }
    void ClearDepthBits() override { record("ClearDepthBits", nullptr); }
    void ClearStencilBits(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override
    {
        record("ClearStencilBits", nullptr);
    }
    void ClearStencilBits() override { record("ClearStencilBits", nullptr); }
    void ClearAllBits(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override { record("ClearAllBits", nullptr); }
    void ClearAllBits() override { record("ClearAllBits", nullptr); }

    void DrawTriMesh(TsgTriMesh* p) override { record("DrawTriMesh", p); }
    void DrawPolypoint(TsgPolypoint* p) override { record("DrawPolypoint", p); }
    void DrawPolyline(TsgPolyline* p) override { record("DrawPolyline", p); }
    void DrawParticles(TsgParticles* p) override { record("DrawParticles", p); }
    void DrawScreenPolygon(TsgScreenPolygon* p) override { record("DrawScreenPolygon", p); }

    // The names of the calls so far, in order.
    std::vector<std::string> Ops() const
    {
        std::vector<std::string> aOps;
        for (const Call& call : m_aCalls) {
            aOps.push_back(call.m_sOp);
        }
        return aOps;
    }
    // How many calls of the operation were received.
    int Count(const std::string& sOp) const
    {
        // A name that was never logged, or is misspelt, gives 0 and no error.
        int iCount = 0;
        for (const Call& call : m_aCalls) {
            iCount += call.m_sOp == sOp ? 1 : 0;
        }
        return iCount;
    }
    // The camera and the hook stay set.
    void Clear() { m_aCalls.clear(); }

    std::vector<Call> m_aCalls;
    // Plain: the test owns the camera.
    TsgCamera* m_pCamera = nullptr;
    // Run by DrawSpatial when set, for example to walk the tree.
    std::function<bool(TsgSpatial*)> m_onDrawSpatial;

private:
    // Returns true so that the overrides with a bool result can use the call as their return
    // expression.
    bool record(const char* sOp, const void* pArg)
    {
        m_aCalls.push_back({sOp, pArg});
        return true;
    }
};
