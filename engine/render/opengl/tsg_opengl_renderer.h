#pragma once

#include <cstdint>

#include "engine/render/tsg_renderer.h"

class TsgShader;

TSG_TYPE_RECORD(TsgOpenGLRenderer, TsgRenderer);

// The renderer over OpenGL 1.1 plus the extension entry points GLEW
// resolves; glewInit must have run on the current context. Only its
// concrete kind is ever built.
class TsgOpenGLRenderer : public TsgRenderer {
public:
    ~TsgOpenGLRenderer() override;

    const TsgTypeRecord* getTypeRecord() const override;

    // Fills the capability flags from the current context; once, before
    // the first frame.
    virtual void InitCapabilities();
    virtual void EnableVertexArray();
    // True when GL_VERSION is at least major.minor.release.
    bool HasGLVersion(std::int32_t iMinor, std::int32_t iMajor, std::int32_t iRelease) const;
    // The same test on a version string (parts that are missing count 0).
    static bool IsVersionAtLeast(const char* sVersion, std::int32_t iMinor, std::int32_t iMajor,
                                 std::int32_t iRelease);

    void SetBackgroundColor(const TsgColorRGB& kColor) override;
    void ClearColorBits(std::int32_t iX, std::int32_t iY, std::int32_t iWidth, std::int32_t iHeight) override;
    void ClearColorBits() override;
    void ClearDepthBits(std::int32_t iX, std::int32_t iY, std::int32_t iWidth, std::int32_t iHeight) override;
    void ClearDepthBits() override;
    void ClearStencilBits(std::int32_t iX, std::int32_t iY, std::int32_t iWidth, std::int32_t iHeight) override;
    void ClearStencilBits() override;
    void ClearAllBits(std::int32_t iX, std::int32_t iY, std::int32_t iWidth, std::int32_t iHeight) override;
    void ClearAllBits() override;

    bool DrawSpatial(TsgSpatial* pSpatial) override;
    // Forgets the bound programs: each frame binds its own.
    bool BeginDrawing() override;
    // Each program target enabled exactly when a program of that kind is
    // the bound one, as after an attribute pop.
    void MatchProgramEnables();
    // No client array stays enabled after a frame.
    void EndDrawing() override;
    void DrawTriMesh(TsgTriMesh* pMesh) override;
    void DrawPolypoint(TsgPolypoint* pPolypoint) override;
    void DrawPolyline(TsgPolyline* pPolyline) override;
    void DrawParticles(TsgParticles* pParticles) override;
    void DrawScreenPolygon(TsgScreenPolygon* pPolygon) override;
    void DrawPixels(const std::uint8_t* pBgr) override;
    // The multi-pass nodes' passes; each leaves the GL state as it found it.
    void DrawPlanarReflection(TsgPlanarReflection* pNode) override;
    void drawStencilPass(TsgPlanarShadow* pNode) override;
    void DrawBumpMap(TsgBumpMap* pNode) override;
    void DrawGlossMap(TsgGlossMap* pNode) override;
    void beginTextureProjection(TsgProjectedTexture* pProjected) override;
    const float* computeLightVectors(TsgBumpMap* pBumpMap, TsgTriMesh* pMesh) override;
    TsgTextureState* GetBumpMapTextureState(TsgBumpMap* pBumpMap) override;
    // What the effects draw (tsg_opengl_effects.cpp).
    void GetModelViewMatrix(float afOut[16]) const override;
    void DrawInterleavedQuads(const TsgT2N3V3* pVertices, std::int32_t iCount) override;
    TsgEffectSink& BeginEffectGeometry(const TsgEffectLook& look, TsgEffectMatrices& kSaved) override;
    void EndEffectGeometry(const TsgEffectLook& look, const TsgEffectMatrices& kSaved) override;
    std::int32_t QueryFixedTextureUnits() const override;
    void DrawTextureTransformedMesh(TsgObject* pTarget, const float* afMatrix, std::int32_t iUnits,
                                    std::uint32_t uTransformed, std::uint32_t uUntextured) override;
    void PushMatrices() override;
    void PopMatrices() override;
    bool HasGLExtension(const char* sName) const override;
    // A pass opened inside this many others draws its node's children
    // plainly: each level draws them twice and holds an attribute level.
    static constexpr std::int32_t MAX_PASS_NESTING = 4;
    // Whether another pass may open: under the nesting bound and with room
    // on GL's attribute stack.
    bool CanOpenPass() const;
    std::int32_t GetPassDepth() const { return m_iPassDepth; }
    void SetPassDepth(std::int32_t iDepth) { m_iPassDepth = iDepth; }
    // The stencil reference of a node's value: 1 to 2^bits - 1, since 0 is
    // the cleared buffer.
    static std::int32_t StencilReference(std::int32_t iValue, std::int32_t iStencilBits);
    bool SupportsVertexShader(TsgObject* pShader) override;
    bool SupportsPixelShader(TsgObject* pShader) override;
    // A shader that cannot run (level, entry points, compile error) leaves
    // that program kind disabled and answers false.
    bool BindVertexShader(TsgVertexShader* pShader) override;
    bool BindPixelShader(TsgPixelShader* pShader) override;
    // Deletes the program and forgets it where it is the bound one.
    void ReleaseShader(TsgObject* pShader) override;
    void ReleaseTexture(TsgObject* pTexture) override;
    void LoadVertexShaderConstants(TsgShaderConstants* pConstants, TsgGeometry* pGeometry) override;
    void LoadPixelShaderConstants(TsgShaderConstants* pConstants, TsgGeometry* pGeometry) override;
    // Adds the matrix types, read from the context.
    void GetShaderConstantValue(float afOut[16], const TsgRenderStateSet* pStates, std::int32_t iType,
                                std::int32_t iOption) override;
    // For i below count: program-local parameter first + i = data + 4 i
    // (registers past the program's limit are left out).
    virtual void SetPixelProgramLocals(std::int32_t iFirst, const float* afData, std::int32_t iCount);
    virtual void SetVertexProgramLocals(std::int32_t iFirst, const float* afData, std::int32_t iCount);
    // Creates and loads the program; one that does not compile is reported
    // once and marked, and never binds.
    virtual void CompileShaderProgram(TsgShader* pShader);
    // Option 0 transposed, 1 as read, 2 inverted then transposed, 3
    // inverted, others as read; "as read" is OpenGL's column order.
    static void applyMatrixOption(const float afGL[16], std::int32_t iOption, float afOut[16]);

    // Also the window system's list.
    bool HasGLOrWGLExtension(const char* sName) const;
    const char* GetExtensionsString() const;
    const char* GetVersionString() const;
    const char* GetRendererString() const;
    const char* GetVendorString() const;

    // The base states, then the fixed settings every scene starts from,
    // also while the override is set.
    void ApplyDefaultStates() override;
    void ApplyAlphaState(TsgAlphaState* pState) override;
    void applyBlendingState(TsgBlendingState* pState) override;
    void ApplyCullState(TsgCullState* pState) override;
    void ApplyDitherState(TsgDitherState* pState) override;
    void applyFogState(TsgFogState* pState) override;
    void applyLightState(TsgLightState* pState) override;
    void applyMaterialState(TsgMaterialState* pState) override;
    void ApplyPolygonOffsetState(TsgPolygonOffsetState* pState) override;
    void ApplyShadeState(TsgShadeState* pState) override;
    void ApplyTextureState(TsgTextureState* pState) override;
    void ApplyVertexColorState(TsgVertexColorState* pState) override;
    void ApplyWireframeState(TsgWireframeState* pState) override;
    void ApplyZBufferState(TsgZBufferState* pState) override;
    void ApplyCgFXState(TsgCgFXState* pState) override;

protected:
    TsgOpenGLRenderer(std::int32_t iWidth, std::int32_t iHeight) : TsgRenderer(iWidth, iHeight) {}

    // The client arrays of the mesh's containers (absent ones off).
    void SetMeshArrays(TsgTriMesh* pMesh);
    // One pass: every effect of the mesh's chain, each from the mesh's arrays.
    void DrawMeshEffects(TsgTriMesh* pMesh);
    // The texture unit's sampling and environment from the texture; false
    // when its image does not bind (the unit is then to be switched off).
    bool ApplyTexture(std::int32_t iUnit, TsgTexture* pTexture);
    void SwitchTextureUnitOff(std::int32_t iUnit);
    bool BindProgram(TsgShader* pShader, bool bSupported, TsgObject*& pCurrent);
    void SetProgramLocals(unsigned int eTarget, std::int32_t iFirst, const float* afData, std::int32_t iCount);
    void LoadConstants(TsgShaderConstants* pConstants, TsgGeometry* pGeometry, bool bVertex);

    std::int32_t m_iPassDepth = 0;
    // Set while a shadow's caster is drawn flattened onto its receiver:
    // multi-pass nodes in it then draw what they hold, with no pass of
    // their own, so the shadow is that of their geometry.
    bool m_bShadowProjection = false;
    std::int32_t m_iMaxVertexLocals = 0;
    std::int32_t m_iMaxFragmentLocals = 0;
};

TSG_TYPE_RECORD(TsgKiroOGLRenderer, TsgOpenGLRenderer);

// The renderer the player builds.
class TsgKiroOGLRenderer : public TsgOpenGLRenderer {
public:
    TsgKiroOGLRenderer() : TsgOpenGLRenderer(320, 200) {}
    TsgKiroOGLRenderer(std::int32_t iWidth, std::int32_t iHeight) : TsgOpenGLRenderer(iWidth, iHeight) {}
    ~TsgKiroOGLRenderer() override;

    const TsgTypeRecord* getTypeRecord() const override;
};
