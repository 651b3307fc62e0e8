#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/geometry/tsg_tri_mesh.h"
#include "engine/multipass/tsg_hidden_link.h"
#include "engine/scene/tsg_node.h"

TSG_TYPE_RECORD(TsgPlanarReflection, TsgNode);

// Shows a subtree mirrored in a planar mesh. The node hides both from
// ordinary drawing and hands them to the renderer's reflection pass, which
// marks the mirror's pixels in the stencil buffer and draws the reflection
// into those only.
class TsgPlanarReflection : public TsgNode {
public:
    TsgPlanarReflection();
    // The plane comes from the mirror's first triangle; the stencil value
    // from a counter of the class (1 for the first node built this way).
    TsgPlanarReflection(TsgSpatial* pSubtree, TsgTriMesh* pMirror, float fReflectance);
    ~TsgPlanarReflection() override;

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
    // The subtree's world bound merged with the mirror's.
    void RefreshWorldBound() override;

    static TsgStringTreePtr ExpandStringTree(TsgObject* pObject, bool bFull);

    TsgSpatial* GetSubtree() const { return m_kSubtree.Get(); }
    TsgTriMesh* GetMirror() const { return m_kMirror.Get(); }
    float GetReflectance() const { return m_fReflectance; }
    void SetReflectance(float fReflectance) { m_fReflectance = fReflectance; }
    const TsgVector3f& GetNormal() const { return m_vNormal; }
    const TsgVector3f& GetPointOnPlane() const { return m_vPoint; }
    std::int32_t GetStencilValue() const { return m_iStencilValue; }
    bool GetSavedSubtreeCull() const { return m_kSubtree.GetSavedCull(); }
    bool GetSavedMirrorCull() const { return m_kMirror.GetSavedCull(); }

    // Bytes of the record after the node's.
    static constexpr std::size_t RECORD_SIZE = 40;

private:
    TsgHiddenLink<TsgSpatial> m_kSubtree{this};
    TsgHiddenLink<TsgTriMesh> m_kMirror{this};
    float m_fReflectance = 0.0f;
    TsgVector3f m_vNormal{0.0f, 0.0f, 0.0f};
    TsgVector3f m_vPoint{0.0f, 0.0f, 0.0f};
    std::int32_t m_iStencilValue = 0;

    static inline std::int32_t ms_iNextStencilValue = 1;
};

TSG_REGISTER_STREAM_CLASS(TsgPlanarReflection)
