#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/multipass/tsg_hidden_link.h"
#include "engine/render/tsg_blending_state.h"
#include "engine/render/tsg_texture.h"
#include "engine/render/tsg_texture_state.h"
#include "engine/scene/tsg_node.h"

TSG_TYPE_RECORD(TsgGlossMap, TsgNode);

// A gloss texture decides where specular highlights show: the renderer
// draws the subtree with only the specular light, then with ambient and
// diffuse light and the gloss texture on a reserved unit, blended so that
// the first pass counts by the second pass's alpha.
class TsgGlossMap : public TsgNode {
public:
    TsgGlossMap();
    // A unit outside 0 to 3 is taken as 0.
    TsgGlossMap(TsgSpatial* pChild, TsgTexture* pGloss, std::int32_t iUnit);
    ~TsgGlossMap() override;

    const TsgTypeRecord* getTypeRecord() const override;
    // A stored unit outside 0 to 3 fails the load.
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
    // The child's world bound.
    void RefreshWorldBound() override;

    static TsgStringTreePtr ExpandStringTree(TsgObject* pObject, bool bFull);

    TsgSpatial* GetChild() const { return m_kChild.Get(); }
    TsgTextureState* GetTextureState() const { return m_spTextureState.Get(); }
    TsgBlendingState* GetBlendingState() const { return m_spBlending.Get(); }
    std::int32_t GetTextureUnit() const { return m_iUnit; }
    bool GetSavedChildCull() const { return m_kChild.GetSavedCull(); }

    // Bytes of the record after the node's.
    static constexpr std::size_t RECORD_SIZE = 16;

private:
    TsgHiddenLink<TsgSpatial> m_kChild{this};
    TsgHeldPointer<TsgTextureState> m_spTextureState{this};
    TsgHeldPointer<TsgBlendingState> m_spBlending{this};
    std::int32_t m_iUnit = 0;
};

TSG_REGISTER_STREAM_CLASS(TsgGlossMap)
