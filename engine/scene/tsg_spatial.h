#pragma once

#include <cstddef>
#include <cstdint>
#include <forward_list>
#include <memory>
#include <vector>

#include "engine/bounds/tsg_sphere.h"
#include "engine/core/tsg_object.h"
#include "engine/math/tsg_matrix3f.h"
#include "engine/math/tsg_matrix4f.h"
#include "engine/math/tsg_quaternionf.h"
#include "engine/math/tsg_vector3f.h"
#include "engine/render/tsg_effect_state.h"
#include "engine/render/tsg_render_state.h"
#include "engine/render/tsg_renderer.h"
#include "engine/render/tsg_spatial_record.h"

class TsgNode;

// Base of everything placed in the scene hierarchy. It keeps a local and an
// object-offset transform and derives two forms of the world transform from
// them: the world and offset world matrices (what drawing uses) and the
// world triple of rotation, translation and one uniform scale (what bounds,
// picking and visibility use). It also carries a world bounding sphere, its
// own render states and a chain of effect states, and defines the per-frame
// passes that nodes hand down to their children.
//
// Rotations default to the zero quaternion, which converts to the identity.
class TsgSpatial : public TsgObject {
public:
    // What a pick found: the spatial and the ray parameter; geometries add
    // their own fields. The caller of a pick owns the records.
    class PickRecord {
    public:
        PickRecord(TsgSpatial* pSpatial, float fRayT) : m_spObject(pSpatial), m_fRayT(fRayT) {}
        virtual ~PickRecord();

        TsgSmartPointer<TsgSpatial> m_spObject;
        float m_fRayT;
    };
    using PickArray = std::vector<std::unique_ptr<PickRecord>>;

    ~TsgSpatial() override;

    const TsgTypeRecord* getTypeRecord() const override;
    void Load(TsgStream& stream, TsgStreamLink* pLink) override;
    void ResolveLinks(TsgStream& stream, TsgStreamLink* pLink) override;
    bool CollectForSave(TsgStream& stream) override;
    void Save(TsgStream& stream) const override;
    TsgStringTreePtr BuildStringTree(bool bFull) override;
    std::size_t GetHeapSize() const override;
    std::size_t GetStreamedSize() const override;
    // Prepares every effect of the chain.
    int BindToHost(TsgHostContext* pContext) override;
    // This spatial, else the first match among its render states.
    TsgObject* FindByName(const char* sName) override;
    void CollectNamed(const char* sName, std::vector<TsgObject*>& aFound) override;

    // The controllers of the chain with the mode PREPROCESS (POSTPROCESS).
    virtual void UpdatePreprocessControllers(float fTime);
    virtual void UpdatePostprocessControllers(float fTime);
    // Nothing here: nodes pass the ray on, meshes test their triangles.
    virtual void Pick(const TsgVector3f& vOrigin, const TsgVector3f& vDirection, PickArray& aResults);
    // Called only through DrawIfVisible or by a parent drawing it directly.
    virtual void Draw(TsgRenderer* pRenderer) = 0;
    // The draw of every effect of the chain, in chain order.
    virtual void DrawEffects(TsgRenderer* pRenderer);
    // The update pass's part, once per frame time: time updates of the
    // states and effects, TRANSFORM controllers, then the placement.
    virtual void UpdateWorldTransform(float fTime);
    // The placement alone, from the local transforms as they stand: both
    // world forms and the offset matrix, and for a node its subtree's with
    // their bounds. It runs no controller and no time update, so a draw may
    // place a subtree again (a billboard turning) as often as it is drawn.
    virtual void PlaceInWorld();
    virtual void RefreshWorldBound() = 0;
    virtual void UpdateRenderStates(TsgRenderStateStacks& stacks) = 0;

    // --- Render states: at most one per type through SetRenderState.
    TsgSmartPointer<TsgRenderState> GetRenderState(std::int32_t iType) const;
    // Replaces a state of the same type in place and hands the old one back;
    // a new type goes to the head of the list. None is refused.
    TsgSmartPointer<TsgRenderState> SetRenderState(TsgRenderState* pState);
    TsgSmartPointer<TsgRenderState> RemoveRenderState(std::int32_t iType);
    void RemoveAllRenderStates();
    // Entries in list order (a loaded list may hold empty entries).
    std::vector<TsgRenderState*> GetRenderStates() const;
    std::size_t GetRenderStateCount() const;

    // --- Effects.
    // Appends the effect and the effects it leads to, each taking this
    // spatial as its target. False, and nothing changed, for none, an
    // effect on a chain already, or a chain that would hold one twice.
    bool AttachEffect(TsgEffectState* pEffect);
    bool DetachEffect(TsgEffectState* pEffect);
    TsgEffectState* GetFirstEffect() const { return m_spFirstEffect.Get(); }

    // --- Passes.
    // The one drawing entry: nothing when force-culled or when the renderer
    // has no camera; draws when visible; the camera's active-plane mask is
    // the same afterwards.
    // True when the spatial's draw ran.
    static bool DrawIfVisible(TsgRenderer* pRenderer, TsgSpatial* pSpatial);
    // Pushes the spatial's states, lets it hand the stacks on, pops them.
    // Without stacks, a set is made for this pass, holding the states of
    // every ancestor from the root down.
    static void PropagateRenderState(TsgRenderStateStacks* pStacks, TsgSpatial* pSpatial);
    // The states of the root, then of each descendant down to this one.
    void PushRenderStatesFromRoot(TsgRenderStateStacks& stacks);
    // The states of the spatial, then of its parent, up to the root.
    static void PopRenderStatesToRoot(TsgRenderStateStacks& stacks, TsgSpatial* pSpatial);
    // World update of the root (which reaches this spatial once), then the
    // root's bound.
    void UpdateFromRoot(float fTime);
    // The bounds of the parent, its parent, up to the root.
    static void UpdateAncestorBounds(TsgSpatial* pSpatial);
    // World update and bound; with bAncestors also the bounds above.
    void UpdateSubtree(float fTime, bool bAncestors);
    void UpdateOffsetMatrix();
    // The world triple again from the local transform and the parent's
    // triple, for a solver that moves locals between world updates.
    void RefreshWorldTriple() { ComputeWorldTriple(); }
    // Splits the world matrix into translation, rotation, scale and the
    // rotation of the scale axes, once per world update.
    void DecomposeWorldMatrix();

    // Pushes (pops) each render state of the list on its stack.
    void PushOwnRenderStates(TsgRenderStateStacks& stacks) const;
    void PopOwnRenderStates(TsgRenderStateStacks& stacks) const;

    TsgNode* GetParent() const { return m_pParent; }

    const TsgQuaternionf& GetLocalRotate() const { return m_qLocalRotate; }
    void SetLocalRotate(const TsgQuaternionf& q) { m_qLocalRotate = q; }
    const TsgVector3f& GetLocalTranslate() const { return m_vLocalTranslate; }
    void SetLocalTranslate(const TsgVector3f& v) { m_vLocalTranslate = v; }
    const TsgVector3f& GetLocalScale() const { return m_vLocalScale; }
    void SetLocalScale(const TsgVector3f& v) { m_vLocalScale = v; }
    const TsgQuaternionf& GetLocalScaleRotate() const { return m_qLocalScaleRotate; }
    void SetLocalScaleRotate(const TsgQuaternionf& q) { m_qLocalScaleRotate = q; }
    bool IsVisible() const { return m_uVisible != 0; }
    void SetVisible(bool bVisible) { m_uVisible = bVisible ? 1 : 0; }
    const TsgQuaternionf& GetOffsetRotate() const { return m_qOffsetRotate; }
    void SetOffsetRotate(const TsgQuaternionf& q) { m_qOffsetRotate = q; }
    const TsgVector3f& GetOffsetTranslate() const { return m_vOffsetTranslate; }
    void SetOffsetTranslate(const TsgVector3f& v) { m_vOffsetTranslate = v; }
    const TsgVector3f& GetOffsetScale() const { return m_vOffsetScale; }
    void SetOffsetScale(const TsgVector3f& v) { m_vOffsetScale = v; }
    const TsgQuaternionf& GetOffsetScaleRotate() const { return m_qOffsetScaleRotate; }
    void SetOffsetScaleRotate(const TsgQuaternionf& q) { m_qOffsetScaleRotate = q; }

    const TsgMatrix3f& GetWorldRotate() const { return m_mWorldRotate; }
    const TsgVector3f& GetWorldTranslate() const { return m_vWorldTranslate; }
    float GetWorldScale() const { return m_fWorldScale; }
    const TsgMatrix4f& GetWorldMatrix() const { return m_mWorld; }
    const TsgMatrix4f& GetOffsetWorldMatrix() const { return m_mOffsetWorld; }
    const TsgSphere& GetWorldBound() const { return m_kWorldBound; }
    void SetWorldBound(const TsgSphere& kBound) { m_kWorldBound = kBound; }
    bool IsForceCulled() const { return m_uForceCull != 0; }
    void SetForceCull(bool bCull) { m_uForceCull = bCull ? 1 : 0; }
    bool HasWorldSpaceVertices() const { return m_uWorldSpaceVertices != 0; }
    void SetWorldSpaceVertices(bool bWorld) { m_uWorldSpaceVertices = bWorld ? 1 : 0; }
    float GetLastUpdateTime() const { return m_fLastUpdateTime; }
    // Whether the derived values below match the world matrix.
    bool IsDerivedValid() const { return m_uDerivedValid != 0; }
    const TsgQuaternionf& GetDerivedScaleRotate() const { return m_qDerivedScaleRotate; }
    const TsgMatrix3f& GetDerivedRotate() const { return m_mDerivedRotate; }
    const TsgVector3f& GetDerivedTranslate() const { return m_vDerivedTranslate; }
    const TsgVector3f& GetDerivedScale() const { return m_vDerivedScale; }

    // Local (or offset) transform as a matrix: T(t) R(r) R(inverse of the
    // scale rotation) S(s) R(scale rotation).
    static TsgMatrix4f ComposeTransform(const TsgVector3f& vTranslate, const TsgQuaternionf& qRotate,
                                        const TsgVector3f& vScale, const TsgQuaternionf& qScaleRotate);
    // The largest component; ties go to the earlier one.
    static float LargestComponent(const TsgVector3f& v);

    static TsgStringTreePtr ExpandStringTree(TsgObject* pObject, bool bFull);

protected:
    TsgSpatial();

    // The world triple from the parent's (or alone) and the local
    // transform, without the scale rotation.
    void ComputeWorldTriple();
    // The timed part of the world update: the time, the states' and
    // effects' time updates, then the TRANSFORM controllers.
    void UpdateForTime(float fTime);
    // This spatial's own world forms and offset matrix from its local
    // transform and its parent's world data.
    virtual void PlaceSelf();

    TsgQuaternionf m_qLocalRotate;
    TsgVector3f m_vLocalTranslate;
    TsgVector3f m_vLocalScale{1.0f, 1.0f, 1.0f};
    TsgQuaternionf m_qLocalScaleRotate;
    std::uint8_t m_uVisible = 1;
    TsgQuaternionf m_qOffsetRotate;
    TsgVector3f m_vOffsetTranslate;
    TsgVector3f m_vOffsetScale{1.0f, 1.0f, 1.0f};
    TsgQuaternionf m_qOffsetScaleRotate;
    TsgMatrix3f m_mWorldRotate = TsgMatrix3f::Identity();
    TsgVector3f m_vWorldTranslate;
    float m_fWorldScale = 1.0f;
    TsgMatrix4f m_mWorld = TsgMatrix4f::Identity();
    TsgMatrix4f m_mOffsetWorld = TsgMatrix4f::Identity();
    TsgSphere m_kWorldBound;
    std::uint8_t m_uForceCull = 0;
    std::uint8_t m_uWorldSpaceVertices = 0;
    std::uint8_t m_uDerivedValid = 0;
    TsgQuaternionf m_qDerivedScaleRotate;
    TsgMatrix3f m_mDerivedRotate = TsgMatrix3f::Identity();
    TsgVector3f m_vDerivedTranslate;
    TsgVector3f m_vDerivedScale{1.0f, 1.0f, 1.0f};
    float m_fLastUpdateTime;

private:
    friend class TsgNode;
    friend struct TsgWalkAccess;

    // Set and cleared only by the child operations of TsgNode; not counted.
    // The walk enters the spatial from this node alone.
    TsgNode* m_pParent = nullptr;
    // The walk's own marks: one bit per pass kind while a walk of that kind
    // is inside this spatial, and the last walk that entered it.
    std::uint16_t m_uOpenPasses = 0;
    std::uint32_t m_uWalkSerial = 0;
    bool m_bNode = false;
    std::forward_list<TsgHeldPointer<TsgRenderState>> m_aspRenderStates;
    TsgHeldPointer<TsgEffectState> m_spFirstEffect{this};
    // The chain's last effect as the linking calls left it (tsg_chain_walk.h).
    TsgPlainPointer<TsgEffectState> m_pLastEffect;
};

TSG_REGISTER_ABSTRACT_STREAM_CLASS(TsgSpatial)
