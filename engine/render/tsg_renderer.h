#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/tsg_object.h"
#include "engine/render/tsg_render_state.h"

// The renderer through which a scene graph reaches the graphics library:
// spatials, geometry and nodes draw themselves by calling it. The classes it
// draws live above this library and are only named here.
class TsgRenderer : public TsgObject {
public:
    ~TsgRenderer() override;

    const TsgTypeRecord* getTypeRecord() const override;
    // A renderer is never part of a scene stream.
    void Load(TsgStream& stream, TsgStreamLink* pLink) override;
    void ResolveLinks(TsgStream& stream, TsgStreamLink* pLink) override;
    bool CollectForSave(TsgStream& stream) override;
    void Save(TsgStream& stream) const override;
    std::size_t GetStreamedSize() const override;
    std::size_t GetHeapSize() const override;

    // The camera of the current frame; none when no camera is attached. The
    // renderer holds it by a counted reference.
    virtual TsgCamera* GetCamera() const = 0;
    // Draws one spatial (in practice the scene root) if it is visible.
    virtual bool DrawSpatial(TsgSpatial* pSpatial) = 0;
    // Binds the geometry's vertex and pixel shaders (none unbinds that kind;
    // no geometry unbinds both).
    virtual void BindShaders(TsgGeometry* pGeometry) = 0;
    virtual bool BindVertexShader(TsgVertexShader* pShader) = 0;
    virtual bool BindPixelShader(TsgPixelShader* pShader) = 0;
    // Deletes what this renderer made for the shader (its compiled program);
    // every live renderer hears of each shader that is destroyed.
    virtual void ReleaseShader(TsgShader*) {}
    // The renderers that exist now, in creation order.
    static const std::vector<TsgRenderer*>& GetLiveRenderers();

    // Hands each state of the set to the apply operation of its type, in
    // type-code order; nothing while the state override is set, and the
    // alpha, blending and texture states are left alone while their skip
    // flags are set.
    void ApplyStateSet(const TsgRenderStateSet& aStates);
    virtual void ApplyAlphaState(TsgAlphaState* pState) = 0;
    virtual void applyBlendingState(TsgBlendingState* pState) = 0;
    virtual void ApplyCullState(TsgCullState* pState) = 0;
    virtual void ApplyDitherState(TsgDitherState* pState) = 0;
    virtual void applyFogState(TsgFogState* pState) = 0;
    virtual void applyLightState(TsgLightState* pState) = 0;
    virtual void applyMaterialState(TsgMaterialState* pState) = 0;
    virtual void ApplyPolygonOffsetState(TsgPolygonOffsetState* pState) = 0;
    virtual void ApplyShadeState(TsgShadeState* pState) = 0;
    virtual void ApplyTextureState(TsgTextureState* pState) = 0;
    virtual void ApplyVertexColorState(TsgVertexColorState* pState) = 0;
    virtual void ApplyWireframeState(TsgWireframeState* pState) = 0;
    virtual void ApplyZBufferState(TsgZBufferState* pState) = 0;
    virtual void ApplyCgFXState(TsgCgFXState* pState) = 0;

    // The draw of each geometry kind, after its shaders and states.
    virtual void DrawTriMesh(TsgTriMesh* pMesh) = 0;
    virtual void DrawPolypoint(TsgPolypoint* pPoints) = 0;
    virtual void DrawPolyline(TsgPolyline* pLine) = 0;
    virtual void DrawParticles(TsgParticles* pParticles) = 0;
    virtual void DrawScreenPolygon(TsgScreenPolygon* pPolygon) = 0;
    // The polygon mesh's shaders and states when a propagation filled its
    // set, then DrawScreenPolygon. It reads the polygon, so it is defined
    // with that class in the geometry library.
    void DrawScreenPolygonMesh(TsgScreenPolygon* pPolygon);

    // Output size in pixels.
    std::int32_t GetWidth() const { return m_iWidth; }
    std::int32_t GetHeight() const { return m_iHeight; }

    void SetStateOverride(bool bOverride) { m_bStateOverride = bOverride; }
    bool GetStateOverride() const { return m_bStateOverride; }
    void SetSkipAlpha(bool bSkip) { m_bSkipAlpha = bSkip; }
    void SetSkipBlending(bool bSkip) { m_bSkipBlending = bSkip; }
    void SetSkipTexture(bool bSkip) { m_bSkipTexture = bSkip; }
    bool GetSkipAlpha() const { return m_bSkipAlpha; }
    bool GetSkipBlending() const { return m_bSkipBlending; }
    bool GetSkipTexture() const { return m_bSkipTexture; }

protected:
    TsgRenderer();
    TsgRenderer(std::int32_t iWidth, std::int32_t iHeight);

    std::int32_t m_iWidth = 0;
    std::int32_t m_iHeight = 0;
    bool m_bStateOverride = false;
    bool m_bSkipAlpha = false;
    bool m_bSkipBlending = false;
    bool m_bSkipTexture = false;
};
