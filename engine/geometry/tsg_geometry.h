#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/bounds/tsg_sphere.h"
#include "engine/core/tsg_smart_data_container.h"
#include "engine/render/tsg_render_state.h"
#include "engine/scene/tsg_spatial.h"

TSG_TYPE_RECORD(TsgGeometry, TsgSpatial);

// The drawable leaf: a vertex quantity, shared attribute containers, a model
// bound, the render states resolved at the last propagation and optional
// shaders with their constant sets. Missing and empty containers are treated
// alike everywhere.
class TsgGeometry : public TsgSpatial {
public:
    class PickRecord : public TsgSpatial::PickRecord {
    public:
        using TsgSpatial::PickRecord::PickRecord;
        ~PickRecord() override;
    };

    using Vector3Container = TsgSmartPointer<TsgSmartVector3fDataContainer>;
    using Vector2Container = TsgSmartPointer<TsgSmartVector2fDataContainer>;
    using ColorContainer = TsgSmartPointer<TsgSmartColorRGBDataContainer>;

    ~TsgGeometry() override;

    const TsgTypeRecord* getTypeRecord() const override;
    void Load(TsgStream& stream, TsgStreamLink* pLink) override;
    void ResolveLinks(TsgStream& stream, TsgStreamLink* pLink) override;
    bool CollectForSave(TsgStream& stream) override;
    void Save(TsgStream& stream) const override;
    TsgStringTreePtr BuildStringTree(bool bFull) override;
    std::size_t GetHeapSize() const override;
    std::size_t GetStreamedSize() const override;

    // Binds the shaders and applies the state set once a propagation filled it.
    void Draw(TsgRenderer* pRenderer) override;
    // Also runs every controller of the two shader constant sets.
    void UpdateWorldTransform(float fTime) override;
    // Vertices already in world space (skinned) have their model bound in
    // world space too: it is the world bound as it stands.
    void RefreshWorldBound() override;
    void UpdateRenderStates(TsgRenderStateStacks& stacks) override;

    virtual void RefreshModelBound();
    // False, the normals not recomputed (an array made for them zero), when
    // the arrays do not fit one another (a geometry made in code); nothing
    // is thrown.
    virtual bool RecomputeModelNormals() { return true; }
    // Static buffers for every non-empty container; dynamic positions and
    // normals under a morph or skin controller.
    virtual void SetBufferUsage();
    // The stream's preparation: SetBufferUsage.
    void PrepareBufferUsage() override { SetBufferUsage(); }

    void SetData(std::int32_t iVertexQuantity, TsgSmartVector3fDataContainer* pVertices,
                 TsgSmartVector3fDataContainer* pNormals, TsgSmartColorRGBDataContainer* pColors,
                 TsgSmartVector2fDataContainer* pTex0, TsgSmartVector2fDataContainer* pTex1,
                 TsgSmartVector2fDataContainer* pTex2, TsgSmartVector2fDataContainer* pTex3,
                 TsgSmartVector2fDataContainer* pBumpTex);
    // New zero-filled containers of that many entries, or none for 0.
    void Resize(std::int32_t iVertexQuantity);

    // Shaders and constant sets are held as plain engine objects until their
    // classes exist; links only accept objects of the right record.
    TsgObject* GetVertexShader() const { return m_spVertexShader.Get(); }
    TsgObject* GetPixelShader() const { return m_spPixelShader.Get(); }
    TsgObject* GetVertexShaderConstants() const { return m_spVertexConstants.Get(); }
    TsgObject* GetPixelShaderConstants() const { return m_spPixelConstants.Get(); }
    // Each slot takes its class only (a vertex shader, a pixel shader, a
    // constant set), as the load does, and nothing that would close a loop
    // of counted links; false, and nothing changed, otherwise. None empties
    // the slot.
    bool SetVertexShader(TsgObject* p);
    bool SetPixelShader(TsgObject* p);
    bool SetVertexShaderConstants(TsgObject* p);
    bool SetPixelShaderConstants(TsgObject* p);

    TsgVector3f* GetNormals() const { return getVector3Data(m_spNormals.Get()); }
    TsgColorRGB* GetColors() const;
    static TsgVector3f* getVector3Data(TsgSmartVector3fDataContainer* pContainer);

    std::int32_t GetVertexQuantity() const { return m_iVertexQuantity; }
    TsgSmartVector3fDataContainer* GetVertexContainer() const { return m_spVertices.Get(); }
    TsgSmartVector3fDataContainer* GetNormalContainer() const { return m_spNormals.Get(); }
    TsgSmartColorRGBDataContainer* GetColorContainer() const { return m_spColors.Get(); }
    TsgSmartVector2fDataContainer* GetTextureContainer(int iUnit) const { return m_aspTextures.at(static_cast<std::size_t>(iUnit)).Get(); }
    TsgSmartVector2fDataContainer* GetBumpTextureContainer() const { return m_spBumpTextures.Get(); }
    const TsgSphere& GetModelBound() const { return m_kModelBound; }
    void SetModelBound(const TsgSphere& kBound) { m_kModelBound = kBound; }
    const TsgRenderStateSet& GetRenderStateSet() const { return m_aspStateSet; }

    static TsgStringTreePtr ExpandStringTree(TsgObject* pObject, bool bFull);

    static bool IsFilled(const TsgSmartDataContainer* pContainer)
    {
        return pContainer != nullptr && pContainer->GetByteSize() != 0;
    }

    // The shaders and resolved states when a propagation filled the set:
    // the first step of every kind's draw and of every pass over a mesh.
    void PrepareDraw(TsgRenderer* pRenderer);
    // Hands the renderer the constant lists when this geometry's shaders are
    // its bound ones (both compared as pointers, none included).
    void LoadShaderConstants(TsgRenderer* pRenderer);

protected:
    TsgGeometry();
    TsgGeometry(std::int32_t iVertexQuantity, TsgSmartVector3fDataContainer* pVertices,
                TsgSmartVector3fDataContainer* pNormals, TsgSmartColorRGBDataContainer* pColors,
                TsgSmartVector2fDataContainer* pTex0, TsgSmartVector2fDataContainer* pTex1,
                TsgSmartVector2fDataContainer* pTex2, TsgSmartVector2fDataContainer* pTex3,
                TsgSmartVector2fDataContainer* pBumpTex, TsgObject* pVertexShader, TsgObject* pPixelShader,
                TsgObject* pVertexConstants, TsgObject* pPixelConstants);

    // The eight containers in stream order.
    std::array<TsgSmartDataContainer*, 8> GetContainers() const;
    // True when the vertex quantity is not negative and every filled
    // container holds at least that many entries; with bNeedPositions the
    // positions must hold them even when the container is empty.
    bool ContainersFitVertexQuantity(bool bNeedPositions) const;
    // The most entries any filled container holds: what backs the vertex
    // quantity of a kind whose readers take what each array holds.
    std::int64_t GetMostHeld() const;

    std::int32_t m_iVertexQuantity = 0;
    TsgHeldPointer<TsgSmartVector3fDataContainer> m_spVertices{this};
    TsgHeldPointer<TsgSmartVector3fDataContainer> m_spNormals{this};
    TsgHeldPointer<TsgSmartColorRGBDataContainer> m_spColors{this};
    std::array<TsgHeldPointer<TsgSmartVector2fDataContainer>, 4> m_aspTextures{
        TsgHeldPointer<TsgSmartVector2fDataContainer>(this), TsgHeldPointer<TsgSmartVector2fDataContainer>(this),
        TsgHeldPointer<TsgSmartVector2fDataContainer>(this), TsgHeldPointer<TsgSmartVector2fDataContainer>(this)};
    TsgHeldPointer<TsgSmartVector2fDataContainer> m_spBumpTextures{this};
    TsgSphere m_kModelBound;
    TsgRenderStateSet m_aspStateSet;
    bool SetSlot(TsgHeldPointer<TsgObject>& spSlot, TsgObject* p, const TsgTypeRecord* pRecord);

    TsgHeldPointer<TsgObject> m_spVertexShader{this};
    TsgHeldPointer<TsgObject> m_spPixelShader{this};
    TsgHeldPointer<TsgObject> m_spVertexConstants{this};
    TsgHeldPointer<TsgObject> m_spPixelConstants{this};
};

TSG_REGISTER_ABSTRACT_STREAM_CLASS(TsgGeometry)
