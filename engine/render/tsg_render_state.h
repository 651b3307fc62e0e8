#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/core/tsg_object.h"
#include "engine/render/tsg_render_state_stacks.h"

// One counted state per type, indexed by type code: what a geometry draws
// with after resolving the stacks.
using TsgRenderStateSet = std::array<TsgSmartPointer<TsgRenderState>, TsgRenderStateStacks::TYPE_COUNT>;

TSG_TYPE_RECORD(TsgRenderState, TsgObject);

// Base of the 14 render-state types. A spatial carries at most one state of
// each type; geometry resolves every type to the nearest state above it on
// the stacks, or to the type's default instance.
class TsgRenderState : public TsgObject {
public:
    enum StateType : std::int32_t {
        ALPHA = 0,
        BLENDING = 1,
        DITHER = 2,
        CULL = 3,
        FOG = 4,
        LIGHT = 5,
        MATERIAL = 6,
        POLYGON_OFFSET = 7,
        SHADE = 8,
        TEXTURE = 9,
        VERTEX_COLOR = 10,
        WIREFRAME = 11,
        ZBUFFER = 12,
        CGFX = 13,
        TYPE_COUNT = 14
    };

    const TsgTypeRecord* getTypeRecord() const override;
    TsgStringTreePtr BuildStringTree(bool bFull) override;
    std::size_t GetHeapSize() const override;
    // Render states have no host data; only the CgFX state has.
    int SaveHostData(ChunkWriterI* pWriter) override;
    int LoadHostData(ChunkFileReaderC* pReader) override;
    int ResolveHostFiles(TsgHostContext* pContext) override;
    void CollectHostFiles(std::vector<FileHandleC*>& aFiles) override;
    int BindToHost(TsgHostContext* pContext) override;

    virtual std::int32_t GetStateType() const = 0;
    // Called on a type's default state: the state a geometry uses when iDepth
    // states of the type are stacked (entries 1 to iDepth). The base answers
    // the top entry; no reference is taken.
    virtual TsgRenderState* CombineStack(std::int32_t iDepth, TsgRenderState* const* apEntries);
    // Runs every controller of the state's chain.
    virtual void UpdateForTime(float fTime);

    // Entry 0 of every stack is the type's default, every depth 0.
    static void InitStacks(TsgRenderStateStacks& stacks);
    // False when the state is none or its stack is full; a dropped push is
    // remembered so that its pop leaves the stack as it is.
    static bool PushState(TsgRenderStateStacks& stacks, TsgRenderState* pState);
    // Takes the top entry of the state's type, or undoes a dropped push;
    // depth never goes below 0. False when nothing was taken.
    static bool PopState(TsgRenderStateStacks& stacks, TsgRenderState* pState);
    // Per type in code order: the combined stack when states are stacked,
    // else the default state, stored as a counted reference.
    static void ResolveStacks(const TsgRenderStateStacks& stacks, TsgRenderStateSet& aResolved);

    static TsgStringTreePtr ExpandStringTree(TsgObject* pObject, bool bFull);

protected:
    TsgRenderState() = default;
};

// Walks an object's controller chain and updates each at the time,
// whatever its mode.
void TsgUpdateControllers(TsgObject* pObject, float fTime);

// The default instance of each type by code. Plain pointers: each class
// keeps its default alive through its own counted reference.
extern TsgRenderState* defaultStateTable[TsgRenderState::TYPE_COUNT];

TSG_REGISTER_ABSTRACT_STREAM_CLASS(TsgRenderState)
