#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/tsg_object.h"
#include "engine/core/tsg_smart_pointer.h"
#include "engine/math/tsg_color_rgb.h"
#include "engine/render/tsg_effect_geometry.h"
#include "engine/render/tsg_render_state.h"

class TsgAlphaState;
class TsgBlendingState;
class TsgBumpMap;
class TsgCamera;
class TsgCgFXState;
class TsgCullState;
class TsgDitherState;
class TsgFogState;
class TsgGeometry;
class TsgGlossMap;
class TsgLightState;
class TsgMaterialState;
class TsgParticles;
class TsgPixelShader;
class TsgPlanarReflection;
class TsgPlanarShadow;
class TsgPolygonOffsetState;
class TsgPolyline;
class TsgPolypoint;
class TsgScreenPolygon;
class TsgShadeState;
class TsgShaderConstants;
class TsgSpatial;
class TsgTexture;
class TsgTextureState;
class TsgTriMesh;
class TsgVertexColorState;
class TsgVertexShader;
class TsgWireframeState;
class TsgZBufferState;

struct TsgProjectedTexture;

TSG_TYPE_RECORD(TsgRenderer, TsgObject);

// The renderer through which a scene graph reaches the graphics library:
// spatials, geometry and nodes draw themselves by calling it. The classes it
// draws live above this library and are only named here: the renderer never
// reads them, they hand it what it needs. Every renderer in existence is on
// one list, so dying textures and shaders can tell them all.
class TsgRenderer : public TsgObject {
public:
    static constexpr std::int32_t MAX_TEXTURE_UNITS = 4;

    ~TsgRenderer() override;

    const TsgTypeRecord* getTypeRecord() const override;
    // A renderer is never part of a scene stream.
    void Load(TsgStream& stream, TsgStreamLink* pLink) override;
    void ResolveLinks(TsgStream& stream, TsgStreamLink* pLink) override;
    bool CollectForSave(TsgStream& stream) override;
    void Save(TsgStream& stream) const override;
    std::size_t GetStreamedSize() const override;
    std::size_t GetHeapSize() const override;
    // The renderer's size and background, and its camera's tree.
    TsgStringTreePtr BuildStringTree(bool bFull) override;
    // Its own name, then the camera's names.
    TsgObject* FindByName(const char* sName) override;
    void CollectNamed(const char* sName, std::vector<TsgObject*>& aFound) override;
    static TsgStringTreePtr ExpandStringTree(TsgObject* pObject, bool bFull);

    // The camera of the current frame; none when no camera is attached. The
    // renderer holds it by a counted reference.
    virtual TsgCamera* GetCamera() const { return m_spCamera.Get(); }
    // Makes the camera current (none detaches) and hands back the one that
    // was, with the caller now holding a reference to it.
    void AttachCamera(TsgCamera* pCamera, TsgSmartPointer<TsgCamera>& spPrevious);

    // Ignored unless both are at least 0.
    virtual void SetOrigin(std::int32_t iX, std::int32_t iY);
    // Ignored unless both are positive; the camera learns the new size.
    virtual void SetSize(std::int32_t iWidth, std::int32_t iHeight);
    virtual void SetRectangle(std::int32_t iLeft, std::int32_t iTop, std::int32_t iRight, std::int32_t iBottom);
    virtual bool BeginDrawing() { return true; }
    virtual void EndDrawing() {}
    // The default state of every type, in the order the scene start wants.
    virtual void ApplyDefaultStates();
    virtual void UnbindShaders();
    virtual void SetBackgroundColor(const TsgColorRGB& kColor) { m_kBackgroundColor = kColor; }
    const TsgColorRGB& GetBackgroundColor() const { return m_kBackgroundColor; }

    // Rectangles are in pixels from the lower left; the whole forms cover
    // (0, 0, width, height) whatever the origin.
    virtual void ClearColorBits(std::int32_t iX, std::int32_t iY, std::int32_t iWidth, std::int32_t iHeight) = 0;
    virtual void ClearColorBits() = 0;
    virtual void ClearDepthBits(std::int32_t iX, std::int32_t iY, std::int32_t iWidth, std::int32_t iHeight) = 0;
    virtual void ClearDepthBits() = 0;
    virtual void ClearStencilBits(std::int32_t iX, std::int32_t iY, std::int32_t iWidth, std::int32_t iHeight) = 0;
    virtual void ClearStencilBits() = 0;
    virtual void ClearAllBits(std::int32_t iX, std::int32_t iY, std::int32_t iWidth, std::int32_t iHeight) = 0;
    virtual void ClearAllBits() = 0;

    virtual bool SupportsPixelShader(TsgObject*) { return false; }
    virtual bool SupportsVertexShader(TsgObject*) { return false; }

    // Draws one spatial (in practice the scene root) if it is visible;
    // false when it was not drawn (force-culled, no camera). A renderer
    // draws it through TsgSpatial::DrawIfVisible, which lives above this
    // library.
    virtual bool DrawSpatial(TsgSpatial* pSpatial) = 0;
    // Drops the renderer's graphics-library name of a dying texture.
    virtual void ReleaseTexture(TsgObject*) {}
    // Binds a geometry's vertex and pixel shaders (none unbinds that kind).
    virtual void BindShaders(TsgObject* pVertexShader, TsgObject* pPixelShader);
    // The shaders the renderer takes as bound; none when that kind is off.
    TsgObject* GetCurrentVertexShader() const { return m_pCurrentVertexShader; }
    TsgObject* GetCurrentPixelShader() const { return m_pCurrentPixelShader; }
    virtual bool BindVertexShader(TsgVertexShader*) { return false; }
    virtual bool BindPixelShader(TsgPixelShader*) { return false; }
    virtual void ReleaseShader(TsgObject*) {}
    // The upload of a geometry's constant lists (TsgGeometry::LoadShaderConstants).
    virtual void LoadVertexShaderConstants(TsgShaderConstants*, TsgGeometry*) {}
    virtual void LoadPixelShaderConstants(TsgShaderConstants*, TsgGeometry*) {}
    // The value of a constant of that type and option into afOut (16 floats,
    // of which the matrix types fill all and the others the first 4; what a
    // type leaves unchanged keeps afOut's value) for a geometry with the
    // state set (none for no geometry). The base knows the engine values;
    // matrix types give the camera location here.
    virtual void GetShaderConstantValue(float afOut[16], const TsgRenderStateSet* pStates, std::int32_t iType,
                                        std::int32_t iOption);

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
    virtual void DrawTriMesh(TsgTriMesh*) {}
    virtual void DrawPolypoint(TsgPolypoint*) {}
    virtual void DrawPolyline(TsgPolyline*) {}
    virtual void DrawParticles(TsgParticles*) {}
    virtual void DrawScreenPolygon(TsgScreenPolygon*) {}
    // A BGR picture of the renderer's size at its lower-left corner, first
    // row at the top; nothing for none.
    virtual void DrawPixels(const std::uint8_t*) {}

    // The passes of the multi-pass nodes; the base draws nothing, so a
    // renderer without them takes the nodes' single-pass fallbacks.
    virtual void beginTextureProjection(TsgProjectedTexture*) {}
    virtual void drawStencilPass(TsgPlanarShadow*) {}
    virtual void DrawPlanarReflection(TsgPlanarReflection*) {}
    virtual void DrawGlossMap(TsgGlossMap*) {}
    virtual void DrawBumpMap(TsgBumpMap*) {}
    // While a bump map's light-vector pass runs, the mesh draw asks it for
    // the per-vertex light vectors (3 floats per vertex, in the bump map's
    // own array; none draws the mesh's colours) and for the texture state to
    // apply; the bump-map code overrides these.
    void SetCurrentBumpMap(TsgBumpMap* pBumpMap) { m_pCurrentBumpMap = pBumpMap; }
    TsgBumpMap* GetCurrentBumpMap() const { return m_pCurrentBumpMap; }
    // The bump map's second pass: its light vectors are still the meshes'
    // colours, nothing else of the first pass applies.
    void SetLightVectorColors(TsgBumpMap* pBumpMap) { m_pLightVectorColors = pBumpMap; }
    TsgBumpMap* GetLightVectorColors() const { return m_pLightVectorColors; }
    virtual const float* computeLightVectors(TsgBumpMap*, TsgTriMesh*) { return nullptr; }
    virtual TsgTextureState* GetBumpMapTextureState(TsgBumpMap*) { return nullptr; }

    // What the procedural effects draw (tsg_effect_geometry.h); each call
    // gives back the state it changes. The base draws nothing.
    // The current model-view matrix, column-major; the identity in the base.
    virtual void GetModelViewMatrix(float afOut[16]) const;
    // Quads from the effect's own array; the client arrays and the array
    // buffer binding stay as the mesh draw left them.
    virtual void DrawInterleavedQuads(const TsgT2N3V3*, std::int32_t) {}
    // Called by TsgEffectGeometryScope only: Begin sets the look up (and
    // keeps in kSaved what End needs) and hands the sink to draw through.
    virtual TsgEffectSink& BeginEffectGeometry(const TsgEffectLook& look, TsgEffectMatrices& kSaved);
    virtual void EndEffectGeometry(const TsgEffectLook&, const TsgEffectMatrices&) {}
    // The context's fixed-function texture units, at least 1.
    virtual std::int32_t QueryFixedTextureUnits() const { return 1; }
    // The target mesh drawn as the model effect draws it, with the matrix
    // (column-major) on the texture stack of each of the first iUnits units
    // whose bit is set in uTransformed, and 2D texturing off on those set in
    // uUntextured; every unit's matrix and texturing come back, unit 0 and
    // the model-view stack end current.
    virtual void DrawTextureTransformedMesh(TsgObject*, const float*, std::int32_t, std::uint32_t, std::uint32_t) {}
    // Around a picture importer's update, which may draw: both matrix
    // stacks are kept, the model-view one is current after the pop.
    virtual void PushMatrices() {}
    virtual void PopMatrices() {}

    // Output size in pixels.
    std::int32_t GetWidth() const { return m_iWidth; }
    std::int32_t GetHeight() const { return m_iHeight; }
    // 64 bits: width x height may pass 2^31.
    std::int64_t GetPixelCount() const { return m_iPixelCount; }
    std::int32_t GetOriginX() const { return m_iOriginX; }
    std::int32_t GetOriginY() const { return m_iOriginY; }

    // Unit >= 0 asks for that unit, a negative one for the highest free one
    // the renderer uses; -1 when it cannot be had.
    std::int32_t ReserveTextureUnit(std::int32_t iUnit);
    void FreeTextureUnit(std::int32_t iUnit);
    bool IsTextureUnitReserved(std::int32_t iUnit) const;
    std::uint32_t GetReservedTextureUnits() const { return m_uReservedUnits; }
    std::int32_t GetTextureUnitCount() const { return m_iTextureUnitCount; }

    // Whole words of the current context's extension string only; the base
    // renderer reaches no context and has none.
    virtual bool HasGLExtension(const char*) const { return false; }
    // The same test on any blank-separated list.
    static bool HasExtensionWord(const char* sList, const char* sName);

    bool HasMultitexture() const { return m_bMultitexture; }
    bool HasSeparateSpecular() const { return m_bSeparateSpecular; }
    bool HasStencilAndBlendColor() const { return m_bStencilAndBlendColor; }
    bool HasStencil() const { return m_bStencil; }
    bool HasBorderClamp() const { return m_bBorderClamp; }
    bool HasTextureEnvAdd() const { return m_bTextureEnvAdd; }
    bool HasTextureEnvCombine() const { return m_bTextureEnvCombine; }
    bool HasTextureEnvDot3() const { return m_bTextureEnvDot3; }
    bool HasDot3BumpMapping() const { return m_bDot3BumpMapping; }
    bool HasBufferObjects() const { return m_bBufferObjects; }
    std::int32_t GetVertexProgramLevel() const { return m_iVertexProgramLevel; }
    std::int32_t GetFragmentProgramLevel() const { return m_iFragmentProgramLevel; }

    enum PassMode : std::int32_t { PASS_NORMAL = 0, PASS_BUMP = 1, PASS_GLOSS_FIRST = 2, PASS_GLOSS_SECOND = 3 };
    void SetPassMode(std::int32_t iMode) { m_iPassMode = iMode; }
    std::int32_t GetPassMode() const { return m_iPassMode; }
    void SetReverseCull(bool bReverse) { m_bReverseCull = bReverse; }
    bool GetReverseCull() const { return m_bReverseCull; }
    void SetReflectionPass(bool bOn) { m_bReflectionPass = bOn; }
    bool GetReflectionPass() const { return m_bReflectionPass; }
    // Set while a multi-pass node redraws geometry already in the depth
    // buffer: every z-buffer state then compares LEQUAL without writing.
    void SetRedrawPass(bool bOn) { m_bRedrawPass = bOn; }
    bool GetRedrawPass() const { return m_bRedrawPass; }
    TsgCgFXState* GetCurrentCgFXState() const { return m_pCurrentCgFXState; }
    // A dying CgFX state stops being the current one of every renderer.
    static void ForgetCgFXStateEverywhere(const TsgCgFXState* pState);
    // A dying texture's GL names go with it in every renderer.
    static void ReleaseTextureEverywhere(TsgTexture* pTexture);

    // The live renderers, newest first.
    static TsgRenderer* GetFirstLive();
    TsgRenderer* GetNextLive() const;

    void SetStateOverride(bool bOverride) { m_bStateOverride = bOverride; }
    bool GetStateOverride() const { return m_bStateOverride; }
    void SetSkipAlpha(bool bSkip) { m_bSkipAlpha = bSkip; }
    void SetSkipBlending(bool bSkip) { m_bSkipBlending = bSkip; }
    void SetSkipTexture(bool bSkip) { m_bSkipTexture = bSkip; }
    bool GetSkipAlpha() const { return m_bSkipAlpha; }
    bool GetSkipBlending() const { return m_bSkipBlending; }
    bool GetSkipTexture() const { return m_bSkipTexture; }

protected:
    TsgRenderer() : TsgRenderer(0, 0) {}
    TsgRenderer(std::int32_t iWidth, std::int32_t iHeight);

    std::int32_t m_iOriginX = 0;
    std::int32_t m_iOriginY = 0;
    std::int32_t m_iWidth = 0;
    std::int32_t m_iHeight = 0;
    std::int64_t m_iPixelCount = 0;
    TsgColorRGB m_kBackgroundColor{1.0f, 1.0f, 1.0f};
    TsgSmartPointer<TsgCamera> m_spCamera;
    bool m_bMultitexture = false;
    bool m_bSeparateSpecular = false;
    bool m_bStencilAndBlendColor = false;
    bool m_bStencil = false;
    bool m_bBorderClamp = false;
    bool m_bTextureEnvAdd = false;
    bool m_bTextureEnvCombine = false;
    bool m_bTextureEnvDot3 = false;
    bool m_bDot3BumpMapping = false;
    std::int32_t m_iVertexProgramLevel = 0;
    std::int32_t m_iFragmentProgramLevel = 0;
    bool m_bStateOverride = false;
    bool m_bReverseCull = false;
    bool m_bReflectionPass = false;
    bool m_bRedrawPass = false;
    bool m_bSkipAlpha = false;
    bool m_bSkipBlending = false;
    bool m_bSkipTexture = false;
    std::int32_t m_iPassMode = PASS_NORMAL;
    TsgBumpMap* m_pCurrentBumpMap = nullptr;
    TsgBumpMap* m_pLightVectorColors = nullptr;
    TsgCgFXState* m_pCurrentCgFXState = nullptr;
    TsgObject* m_pCurrentPixelShader = nullptr;
    TsgObject* m_pCurrentVertexShader = nullptr;
    std::uint32_t m_uReservedUnits = 0;
    std::int32_t m_iTextureUnitCount = 0;
    // Column order, as the graphics library takes it.
    float m_afWorldMatrix[16] = {};
    bool m_bBufferObjects = false;

private:
    TsgRenderer* m_pNextLive = nullptr;
};
