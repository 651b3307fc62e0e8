#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/cameras_lights/tsg_light.h"
#include "engine/geometry/tsg_tri_mesh.h"
#include "engine/multipass/tsg_hidden_link.h"
#include "engine/scene/tsg_node.h"

TSG_TYPE_RECORD(TsgPlanarShadow, TsgNode);

// Ties a shadow caster, a receiving plane and a light. The node hides caster
// and receiver from ordinary drawing; for a light that has a position or a
// direction the renderer's stencil pass draws both, marks the receiver's
// visible pixels and darkens those the caster covers seen from the light.
class TsgPlanarShadow : public TsgNode {
public:
    TsgPlanarShadow();
    // The plane comes from the receiver's first triangle; the stencil value
    // from a counter of the class (1 for the first node built this way).
    TsgPlanarShadow(TsgSpatial* pCaster, TsgTriMesh* pReceiver, TsgLight* pLight);
    ~TsgPlanarShadow() override;

    const TsgTypeRecord* getTypeRecord() const override;
    void Load(TsgStream& stream, TsgStreamLink* pLink) override;
    void ResolveLinks(TsgStream& stream, TsgStreamLink* pLink) override;
    bool CollectForSave(TsgStream& stream) override;
    void Save(TsgStream& stream) const override;
    TsgStringTreePtr BuildStringTree(bool bFull) override;
    std::size_t GetHeapSize() const override;
    std::size_t GetStreamedSize() const override;
    TsgObject* FindInLinked(const char* sName) override;
    void CollectInLinked(const char* sName, std::vector<TsgObject*>& aFound) override;
    // The renderer's passes over what the node holds; a draw goes on to
    // none of the children.
    void DrawOwn(TsgRenderer* pRenderer) override;
    void PassOn(const TsgWalkPass& pass, TsgWalkList& list) override;
    // The caster's world bound merged with the receiver's.
    void RefreshWorldBound() override;

    static TsgStringTreePtr ExpandStringTree(TsgObject* pObject, bool bFull);

    TsgSpatial* GetCaster() const { return m_kCaster.Get(); }
    TsgTriMesh* GetReceiver() const { return m_kReceiver.Get(); }
    TsgLight* GetLight() const { return m_spLight.Get(); }
    const TsgVector3f& GetNormal() const { return m_vNormal; }
    const TsgVector3f& GetPointOnPlane() const { return m_vPoint; }
    std::int32_t GetStencilValue() const { return m_iStencilValue; }
    bool GetSavedCasterCull() const { return m_kCaster.GetSavedCull(); }
    bool GetSavedReceiverCull() const { return m_kReceiver.GetSavedCull(); }

    // Bytes of the record after the node's.
    static constexpr std::size_t RECORD_SIZE = 40;
    // What the shadow leaves of the receiver's colour.
    static constexpr float SHADOW_FACTOR = 0.4f;

private:
    TsgHiddenLink<TsgSpatial> m_kCaster{this};
    TsgHiddenLink<TsgTriMesh> m_kReceiver{this};
    TsgHeldPointer<TsgLight> m_spLight{this};
    TsgVector3f m_vNormal{0.0f, 0.0f, 0.0f};
    TsgVector3f m_vPoint{0.0f, 0.0f, 0.0f};
    std::int32_t m_iStencilValue = 0;

    static inline std::int32_t ms_iNextStencilValue = 1;
};

TSG_REGISTER_STREAM_CLASS(TsgPlanarShadow)
