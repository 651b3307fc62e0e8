/*
 * Keeps up to eight lights in fixed slots and merges the light states of a path into one. Load
 * registers eight links that ResolveLinks later takes back in the same order, and Save writes all
 * eight slots, empty ones too, so lights keep their positions. CombineStack builds its result
 * through AttachLight, whose checks keep a light from being entered twice and stop at eight.
 * Lights are compared by ID, not by address.
 */
#include "engine/render/tsg_light_state.h"

#include <cstring>

#include "engine/cameras_lights/tsg_light.h"
#include "engine/core/tsg_link_check.h"
#include "engine/core/tsg_stream.h"
#include "engine/core/tsg_string_tree.h"

TsgLightState::~TsgLightState() { DetachAllLights(); }

const TsgTypeRecord* TsgLightState::getTypeRecord() const { return &TsgTypeOf<TsgLightState>; }

void TsgLightState::Load(TsgStream& stream, TsgStreamLink* pLink)
{
    TsgObject::Load(stream, pLink);
    for (int i = 0; i < MAX_LIGHTS; ++i) {
        stream.AddCountedLink<TsgLight>(pLink, stream.ReadU32(), TsgLinkRole::PART);
    }
}

void TsgLightState::ResolveLinks(TsgStream& stream, TsgStreamLink* pLink)
{
    TsgObject::ResolveLinks(stream, pLink);
    for (auto& spLight : m_aspLights) {
        // A link to something that is not a light leaves the slot empty.
        spLight = stream.GetCountedFromMapOfType(pLink, &TsgTypeOf<TsgLight>);
    }
}

bool TsgLightState::CollectForSave(TsgStream& stream)
{
    if (!TsgObject::CollectForSave(stream)) {
        return false;
    }
    for (auto& spLight : m_aspLights) {
        if (spLight) {
            stream.Collect(spLight.Get());
        }
    }
    return true;
}

void TsgLightState::Save(TsgStream& stream) const
{
    TsgObject::Save(stream);
    for (const auto& spLight : m_aspLights) {
        stream.WriteLink(spLight.Get());
    }
}

// Eight links of 4 bytes add 32 to the base size, however many slots are filled; Load and Save
// must keep to the same count.
std::size_t TsgLightState::GetStreamedSize() const { return TsgObject::GetStreamedSize() + 4 * MAX_LIGHTS; }

std::size_t TsgLightState::GetHeapSize() const
{
    const char* sName = GetName();
    return sizeof(TsgLightState) + (sName != nullptr ? std::strlen(sName) + 1 : 0);
}

TsgStringTreePtr TsgLightState::BuildStringTree(bool bFull)
{
    if (!bFull) {
        return std::make_unique<TsgStringTree>(&TsgLightState::ExpandStringTree, this, &TsgTypeOf<TsgLightState>);
    }
    // Child 0 is the base class and only filled slots follow, closed up: lights in slots 1 and 6
    // give three children.
    auto pTree = std::make_unique<TsgStringTree>(1, 0, 1 + GetLightCount(), 0);
    pTree->SetString(0, TsgFormatTypeName(TsgTypeOf<TsgLightState>.GetName(), GetName()));
    pTree->SetChild(0, TsgRenderState::BuildStringTree(false));
    int iChild = 1;
    for (auto& spLight : m_aspLights) {
        if (spLight) {
            pTree->SetChild(iChild++, spLight->BuildStringTree(false));
        }
    }
    return pTree;
}

TsgStringTreePtr TsgLightState::ExpandStringTree(TsgObject* pObject, bool bFull)
{
    auto* pState = TsgObject::CastTo<TsgLightState>(pObject);
    return pState == nullptr ? nullptr : pState->TsgLightState::BuildStringTree(bFull);
}

TsgObject* TsgLightState::FindByName(const char* sName)
{
    if (TsgObject* pFound = TsgObject::FindByName(sName)) {
        return pFound;
    }
    for (auto& spLight : m_aspLights) {
        if (spLight) {
            if (TsgObject* pFound = spLight->FindByName(sName)) {
                return pFound;
            }
        }
    }
    return nullptr;
}

void TsgLightState::CollectNamed(const char* sName, std::vector<TsgObject*>& aFound)
{
    TsgObject::CollectNamed(sName, aFound);
    for (auto& spLight : m_aspLights) {
        if (spLight) {
            spLight->CollectByName(sName, aFound);
        }
    }
}

TsgRenderState* TsgLightState::CombineStack(std::int32_t iDepth, TsgRenderState* const* apEntries)
{
    // Reads only apEntries: the lights of the state it is called on count only if that state is
    // one of the entries.
    auto* pMerged = new TsgLightState;
    if (apEntries == nullptr || iDepth < 0) {
        return pMerged;
    }
    // iDepth is the index of the last entry, not a count, so it is held to STACK_SIZE - 1 to keep
    // the loop inside the stack.
    const std::int32_t iLast =
        iDepth < TsgRenderStateStacks::STACK_SIZE ? iDepth : TsgRenderStateStacks::STACK_SIZE - 1;
    for (std::int32_t i = 0; i <= iLast; ++i) {
        const auto* pState = TsgObject::CastTo<TsgLightState>(apEntries[i]);
        if (pState == nullptr) {
            continue;
        }
        for (const auto& spLight : pState->m_aspLights) {
            // AttachLight turns away empty slots, repeats and lights beyond the eighth. Two states
            // with five different lights each give the first five and three of the second.
            pMerged->AttachLight(spLight.Get());
        }
    }
    return pMerged;
}

void TsgLightState::UpdateForTime(float fTime)
{
    TsgRenderState::UpdateForTime(fTime);
    for (auto& spLight : m_aspLights) {
        TsgUpdateControllers(spLight.Get(), fTime);
    }
}

std::int32_t TsgLightState::AttachLight(TsgObject* pLight)
{
    // The loop test refuses a light that leads back to this state, since counted links in a circle
    // would keep each other alive.
    if (pLight == nullptr || !TsgObject::IsDerived(pLight, &TsgTypeOf<TsgLight>) || TsgWouldCloseLoop(this, pLight)) {
        return MAX_LIGHTS;
    }
    std::int32_t iFree = MAX_LIGHTS;
    // The scan goes on past the first free slot because the same light may sit further on: with
    // slot 0 empty and the ID in slot 3, nothing is added.
    for (std::int32_t i = 0; i < MAX_LIGHTS; ++i) {
        if (m_aspLights[i]) {
            if (m_aspLights[i]->GetId() == pLight->GetId()) {
                return MAX_LIGHTS;
            }
        } else if (iFree == MAX_LIGHTS) {
            iFree = i;
        }
    }
    if (iFree < MAX_LIGHTS) {
        m_aspLights[iFree] = pLight;
    }
    return iFree;
}

std::int32_t TsgLightState::DetachLight(TsgObject* pLight)
{
    if (pLight == nullptr) {
        return MAX_LIGHTS;
    }
    for (std::int32_t i = 0; i < MAX_LIGHTS; ++i) {
        if (m_aspLights[i] && m_aspLights[i]->GetId() == pLight->GetId()) {
            // Later lights do not move up, so slot indexes handed out earlier still hold.
            m_aspLights[i].Reset();
            return i;
        }
    }
    return MAX_LIGHTS;
}

void TsgLightState::DetachAllLights()
{
    for (auto& spLight : m_aspLights) {
        spLight.Reset();
    }
}

void TsgLightState::ClearSlot(std::int32_t iIndex)
{
    if (IsSlot(iIndex)) {
        m_aspLights[iIndex].Reset();
    }
}

TsgObject* TsgLightState::GetLightObject(std::int32_t iIndex) const
{
    return IsSlot(iIndex) ? m_aspLights[iIndex].Get() : nullptr;
}

// Slots may have gaps, so this is no upper bound for slot indexes: a single light in slot 5 counts
// as 1.
std::int32_t TsgLightState::GetLightCount() const
{
    std::int32_t iCount = 0;
    for (const auto& spLight : m_aspLights) {
        iCount += spLight ? 1 : 0;
    }
    return iCount;
}
