#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/cameras_lights/tsg_light.h"
#include "engine/math/tsg_color_rgb.h"
#include "engine/multipass/tsg_hidden_link.h"
#include "engine/render/tsg_blending_state.h"
#include "engine/render/tsg_texture.h"
#include "engine/render/tsg_texture_state.h"
#include "engine/scene/tsg_node.h"

class TsgTriMesh;

TSG_TYPE_RECORD(TsgBumpMap, TsgNode);

// Per-pixel diffuse light from a normal map: the renderer draws the subtree
// once with every vertex coloured by the light direction in its tangent
// space (combined with the normal map by a dot3 stage), then once more with
// its own textures multiplied onto the first.
class TsgBumpMap : public TsgNode {
public:
    TsgBumpMap();
    TsgBumpMap(TsgSpatial* pChild, TsgTexture* pNormalMap, TsgLight* pLight, bool bModulated);
    ~TsgBumpMap() override;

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
    // The child's world bound.
    void RefreshWorldBound() override;

    static TsgStringTreePtr ExpandStringTree(TsgObject* pObject, bool bFull);

    // The light direction at every vertex of the mesh in its tangent space,
    // encoded as a colour ((v + 1) / 2 per component), written into this
    // node's own scratch array: none when the mesh lacks positions, normals
    // or unit-0 coordinates for all its vertices, has a corner outside them,
    // or the light has no position or direction (no light, ambient).
    const TsgColorRGB* ComputeLightVectors(const TsgTriMesh* pMesh);
    // The texture state of the light-vector pass.
    TsgTextureState* GetPassTextureState() const
    {
        return m_bModulated ? m_spModulatedState.Get() : m_spPlainState.Get();
    }
    // The combiner stages' constants: unit 1 the light's diffuse colour
    // (and unit 2 too with at most 2 units), unit 2 its ambient colour,
    // scaled component by component.
    void ScaleDiffuseColor(const TsgVector3f& vScale, std::int32_t iUnitCount);
    void ScaleAmbientColor(const TsgVector3f& vScale);

    TsgSpatial* GetChild() const { return m_kChild.Get(); }
    TsgTexture* GetNormalMap() const { return m_spNormalMap.Get(); }
    TsgTextureState* GetPlainState() const { return m_spPlainState.Get(); }
    TsgTextureState* GetModulatedState() const { return m_spModulatedState.Get(); }
    TsgLight* GetLight() const { return m_spLight.Get(); }
    TsgBlendingState* GetBlendingState() const { return m_spBlending.Get(); }
    bool IsModulated() const { return m_bModulated; }
    bool GetSavedChildCull() const { return m_kChild.GetSavedCull(); }

    // Bytes of the record after the node's.
    static constexpr std::size_t RECORD_SIZE = 25;
    // Encodes a light vector straight up the normal: (0, 0, 1).
    static constexpr TsgColorRGB UP_COLOR{0.5f, 0.5f, 1.0f};

private:
    TsgHiddenLink<TsgSpatial> m_kChild{this};
    TsgHeldPointer<TsgTexture> m_spNormalMap{this};
    TsgHeldPointer<TsgTextureState> m_spPlainState{this};
    TsgHeldPointer<TsgTextureState> m_spModulatedState{this};
    TsgHeldPointer<TsgLight> m_spLight{this};
    TsgHeldPointer<TsgBlendingState> m_spBlending{this};
    bool m_bModulated = false;
    // Grows to the largest mesh drawn; never shared with a mesh.
    std::vector<TsgColorRGB> m_aLightVectors;
};

TSG_REGISTER_STREAM_CLASS(TsgBumpMap)
