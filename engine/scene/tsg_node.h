#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/scene/tsg_spatial.h"

class TsgWalkList;
class TsgWalkPass;

TSG_TYPE_RECORD(TsgNode, TsgSpatial);

// The grouping spatial: an array of child slots (empty slots hold none)
// through which it hands every per-frame pass to its children, in slot
// order, depth first, by the one walk of tsg_hierarchy_walk.h. The node's
// references keep its children alive; each attached child names the node
// as its parent, and the walk enters it from there alone, once.
class TsgNode : public TsgSpatial {
public:
    // The largest grow-by step a load keeps; a larger stored one loads as this.
    static constexpr std::int32_t MAX_LOADED_GROW_BY = 1 << 16;

    // iQuantity empty slots; the array grows by iGrowBy when it must.
    explicit TsgNode(std::int32_t iQuantity = 1, std::int32_t iGrowBy = 1);
    ~TsgNode() override;

    const TsgTypeRecord* getTypeRecord() const override;
    void Load(TsgStream& stream, TsgStreamLink* pLink) override;
    void ResolveLinks(TsgStream& stream, TsgStreamLink* pLink) override;
    bool CollectForSave(TsgStream& stream) override;
    void Save(TsgStream& stream) const override;
    TsgStringTreePtr BuildStringTree(bool bFull) override;
    std::size_t GetHeapSize() const override;
    std::size_t GetStreamedSize() const override;
    TsgObject* FindByName(const char* sName) override;
    void CollectNamed(const char* sName, std::vector<TsgObject*>& aFound) override;

    // Each pass below walks the subtree (tsg_hierarchy_walk.h).
    void UpdatePreprocessControllers(float fTime) override;
    void UpdatePostprocessControllers(float fTime) override;
    // The children's picks, when the ray meets the world bound.
    void Pick(const TsgVector3f& vOrigin, const TsgVector3f& vDirection, PickArray& aResults) override;
    // The node's own draw (DrawOwn), then what it lists, past its own flags.
    void Draw(TsgRenderer* pRenderer) override;
    // Its own world update, its children's with their bounds, then what
    // follows its world data (FinishUpdate).
    void UpdateWorldTransform(float fTime) override;
    // The same placement without the timed part.
    void PlaceInWorld() override;
    // The children's bounds merged; unchanged without children.
    void RefreshWorldBound() override;
    void UpdateRenderStates(TsgRenderStateStacks& stacks) override;

    // --- What the walk asks of a node.
    // The spatials the pass goes on to, in order: here every child; the
    // walk enters those that name this node as their parent, once.
    virtual void PassOn(const TsgWalkPass& pass, TsgWalkList& list);
    // The node's own part of the world update, before its children.
    virtual void UpdateOwn(float fTime);
    // After the children's world updates: what follows the world data.
    virtual void FinishUpdate(float fTime);
    // The node's own part of a draw, before what it lists; nothing here.
    virtual void DrawOwn(TsgRenderer* pRenderer);
    // The name searches past the subtree: objects the node links besides
    // its children; none here.
    virtual TsgObject* FindInLinked(const char* sName);
    virtual void CollectInLinked(const char* sName, std::vector<TsgObject*>& aFound);

    std::int32_t GetQuantity() const { return static_cast<std::int32_t>(m_aspChildren.size()); }
    std::int32_t GetUsed() const { return m_iUsed; }
    std::int32_t GetGrowBy() const { return m_iGrowBy; }
    void SetGrowBy(std::int32_t iGrowBy) { m_iGrowBy = iGrowBy; }

    // None for an empty slot or an index outside the array.
    TsgSmartPointer<TsgSpatial> GetChild(std::int32_t iIndex) const;
    // The first empty slot takes the child, or a new slot past the end; its
    // index, or -1 for none, a child that is listed already (here or by
    // another node: a child has one slot, tsg_hierarchy_walk.h) or one that
    // would close a loop of counted links (it is this node or reaches it).
    std::int32_t AttachChild(TsgSpatial* pChild);
    // Puts the child (or none) in the slot, growing the array past its end
    // when needed; hands back the slot's previous child. A child listed in
    // another slot or by another node, or one that would close a loop, is
    // refused: none, and nothing changed. The slot's own child again
    // changes nothing.
    TsgSmartPointer<TsgSpatial> SetChild(std::int32_t iIndex, TsgSpatial* pChild);
    // The slot the child left, or -1 when it is none or not a child here.
    std::int32_t DetachChild(TsgSpatial* pChild);
    TsgSmartPointer<TsgSpatial> DetachChildAt(std::int32_t iIndex);

    static TsgStringTreePtr ExpandStringTree(TsgObject* pObject, bool bFull);

protected:
    friend struct TsgWalkAccess;

    // What follows the node's world data once its subtree is placed (a
    // linked camera or light, a plane, portals), in the update and in a
    // placement alike; nothing here.
    virtual void PlaceAttached() {}

    // Whether holding the child would close a loop of counted links: it is
    // this node or reaches it, through any slot or link of any kind.
    bool WouldCloseLoop(const TsgSpatial* pChild);
    // Whether a slot lists the spatial already: it names its parent.
    static bool IsListed(const TsgSpatial* pChild) { return pChild->m_pParent != nullptr; }
    // Whether a slot of this node may take the spatial.
    bool MayList(const TsgSpatial* pChild);
    // A slot of this node let the child go: it names no parent any more,
    // unless it names another (a shape built past the calls).
    void LetGo(TsgSpatial* pChild)
    {
        if (pChild->m_pParent == this) {
            pChild->m_pParent = nullptr;
        }
    }
    // Size of the array after growing to hold iIndex; 0 when it cannot.
    std::size_t GrownSize(std::int32_t iIndex) const;
    static void SetParentOf(TsgSpatial* pChild, TsgNode* pParent) { pChild->m_pParent = pParent; }

    std::vector<TsgHeldPointer<TsgSpatial>> m_aspChildren;
    std::int32_t m_iGrowBy;
    std::int32_t m_iUsed = 0;

private:
    // The first empty slot, or the array's size when every slot is taken.
    std::size_t FirstEmptySlot();
    // Notes a slot the child operations emptied.
    void SlotEmptied(std::size_t uSlot);

    // A min-heap of slots below m_uScanFrom that were emptied (some may
    // have been filled since); every slot below m_uScanFrom not on it is
    // taken.
    std::vector<std::int32_t> m_aiFreeSlots;
    std::size_t m_uScanFrom = 0;
};

TSG_REGISTER_STREAM_CLASS(TsgNode)
