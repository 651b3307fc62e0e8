#pragma once

#include <cstdint>

#include "engine/render/tsg_renderer.h"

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
    void BindShaders(TsgGeometry* pGeometry) override;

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
};

// The renderer the player builds.
class TsgKiroOGLRenderer : public TsgOpenGLRenderer {
public:
    TsgKiroOGLRenderer() : TsgOpenGLRenderer(320, 200) {}
    TsgKiroOGLRenderer(std::int32_t iWidth, std::int32_t iHeight) : TsgOpenGLRenderer(iWidth, iHeight) {}
    ~TsgKiroOGLRenderer() override;

    const TsgTypeRecord* getTypeRecord() const override;
};
