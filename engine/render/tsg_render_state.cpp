/*
 * Carries render states down the tree on one stack per type and resolves each stack to the state a
 * geometry draws with. InitStacks must run first; pushes and pops then have to pair up in reverse
 * order, and ResolveStacks may read the stacks at any point between.
 */
#include "engine/render/tsg_render_state.h"

#include <cstring>

#include "engine/core/tsg_chain_walk.h"
#include "engine/core/tsg_controller.h"
#include "engine/core/tsg_controller_run.h"
#include "engine/core/tsg_string_tree.h"

namespace {

// The stack a state belongs on, or -1 for none or an unknown type.
int stackIndexOf(const TsgRenderState* pState)
{
    if (pState == nullptr) {
        return -1;
    }
    const std::int32_t iType = pState->GetStateType();
    // The type code indexes the stack arrays directly, so an unknown one must not get through.
    return iType >= 0 && iType < TsgRenderState::TYPE_COUNT ? iType : -1;
}

}  // namespace

void TsgUpdateControllers(TsgObject* pObject, float fTime) { TsgRunControllers(pObject, fTime); }

const TsgTypeRecord* TsgRenderState::getTypeRecord() const { return &TsgTypeOf<TsgRenderState>; }

TsgStringTreePtr TsgRenderState::BuildStringTree(bool bFull)
{
    if (!bFull) {
        return std::make_unique<TsgStringTree>(&TsgRenderState::ExpandStringTree, this, &TsgTypeOf<TsgRenderState>);
    }
    auto pTree = std::make_unique<TsgStringTree>(1, 0, 1, 0);
    pTree->SetString(0, TsgFormatTypeName(TsgTypeOf<TsgRenderState>.GetName(), GetName()));
    pTree->SetChild(0, TsgObject::BuildStringTree(false));
    return pTree;
}

TsgStringTreePtr TsgRenderState::ExpandStringTree(TsgObject* pObject, bool bFull)
{
    auto* pState = TsgObject::CastTo<TsgRenderState>(pObject);
    // The qualified call bypasses virtual dispatch, so this class's own level is built even for a
    // derived state.
    return pState == nullptr ? nullptr : pState->TsgRenderState::BuildStringTree(bFull);
}

std::size_t TsgRenderState::GetHeapSize() const
{
    const char* sName = GetName();
    return sizeof(TsgRenderState) + (sName != nullptr ? std::strlen(sName) + 1 : 0);
}

int TsgRenderState::SaveHostData(ChunkWriterI*) { return 0; }
int TsgRenderState::LoadHostData(ChunkFileReaderC*) { return 0; }
int TsgRenderState::ResolveHostFiles(TsgHostContext*) { return 0; }
void TsgRenderState::CollectHostFiles(std::vector<FileHandleC*>&) {}
int TsgRenderState::BindToHost(TsgHostContext*) { return 0; }

TsgRenderState* TsgRenderState::CombineStack(std::int32_t iDepth, TsgRenderState* const* apEntries)
{
    // The object itself is the type's default, so a depth outside the stack falls back to it.
    if (apEntries == nullptr || iDepth < 0 || iDepth >= TsgRenderStateStacks::STACK_SIZE) {
        return this;
    }
    return apEntries[iDepth];
}

void TsgRenderState::UpdateForTime(float fTime) { TsgUpdateControllers(this, fTime); }

void TsgRenderState::InitStacks(TsgRenderStateStacks& stacks)
{
    // Entries above 0 are left as they are; depth 0 puts them out of reach.
    for (int t = 0; t < TYPE_COUNT; ++t) {
        stacks.m_aapStack[t][0] = defaultStateTable[t];
        stacks.m_aiDepth[t] = 0;
        stacks.m_aiDropped[t] = 0;
    }
}

bool TsgRenderState::PushState(TsgRenderStateStacks& stacks, TsgRenderState* pState)
{
    const int t = stackIndexOf(pState);
    if (t < 0) {
        return false;
    }
    const std::int32_t iDepth = stacks.m_aiDepth[t] + 1;
    // At depth 127 the next push would need entry 128, so it is only counted. The following pop
    // lowers that count to 0, and the one after takes entry 127.
    if (iDepth >= TsgRenderStateStacks::STACK_SIZE) {
        ++stacks.m_aiDropped[t];
        return false;
    }
    stacks.m_aiDepth[t] = iDepth;
    stacks.m_aapStack[t][iDepth] = pState;
    return true;
}

// The state only selects the stack; it is not compared with the entry being taken.
bool TsgRenderState::PopState(TsgRenderStateStacks& stacks, TsgRenderState* pState)
{
    const int t = stackIndexOf(pState);
    if (t < 0) {
        return false;
    }
    if (stacks.m_aiDropped[t] > 0) {
        --stacks.m_aiDropped[t];
        return false;
    }
    if (stacks.m_aiDepth[t] <= 0) {
        stacks.m_aiDepth[t] = 0;
        return false;
    }
    // The depth still indexes the top entry here, so it is cleared before the count drops.
    stacks.m_aapStack[t][stacks.m_aiDepth[t]] = nullptr;
    --stacks.m_aiDepth[t];
    return true;
}

void TsgRenderState::ResolveStacks(const TsgRenderStateStacks& stacks, TsgRenderStateSet& aResolved)
{
    for (int t = 0; t < TYPE_COUNT; ++t) {
        TsgRenderState* pState = defaultStateTable[t];
        const std::int32_t iDepth = stacks.m_aiDepth[t];
        // A type without a default resolves to none even when states are stacked, since
        // CombineStack needs an instance to run on.
        if (pState != nullptr && iDepth > 0 && iDepth < TsgRenderStateStacks::STACK_SIZE) {
            pState = pState->CombineStack(iDepth, stacks.m_aapStack[t]);
        }
        aResolved[static_cast<std::size_t>(t)] = pState;
    }
}
