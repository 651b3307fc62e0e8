/*
 * Keeps four texture slots and carries them through streaming, debug trees, name searches and time
 * updates. Loading takes two steps: Load notes one link per slot, and ResolveLinks later fetches
 * the textures in the same unit order, so both loops must agree with each other and with Save. The
 * streaming methods call TsgObject directly rather than the immediate base TsgRenderState, while
 * the debug tree and the time update go through TsgRenderState.
 */
#include "engine/render/tsg_texture_state.h"

#include <cstring>

#include "engine/core/tsg_link_check.h"
#include "engine/core/tsg_stream.h"
#include "engine/core/tsg_string_tree.h"

// Empties the slots while the state is still whole, since the held pointers were built with its
// address.
TsgTextureState::~TsgTextureState() { DetachAllTextures(); }

const TsgTypeRecord* TsgTextureState::getTypeRecord() const { return &TsgTypeOf<TsgTextureState>; }

void TsgTextureState::Load(TsgStream& stream, TsgStreamLink* pLink)
{
    TsgObject::Load(stream, pLink);
    for (int i = 0; i < MAX_UNITS; ++i) {
        // Reads a link for empty slots too; skipping one would shift the later units and the rest
        // of the record.
        stream.AddCountedLink<TsgTexture>(pLink, stream.ReadU32(), TsgLinkRole::PART);
    }
}

void TsgTextureState::ResolveLinks(TsgStream& stream, TsgStreamLink* pLink)
{
    TsgObject::ResolveLinks(stream, pLink);
    for (auto& spTexture : m_aspTextures) {
        // A link to something that is not a texture leaves the slot empty.
        spTexture = stream.GetCountedFromMapAs<TsgTexture>(pLink);
    }
}

bool TsgTextureState::CollectForSave(TsgStream& stream)
{
    if (!TsgObject::CollectForSave(stream)) {
        return false;
    }
    for (auto& spTexture : m_aspTextures) {
        if (spTexture) {
            stream.Collect(spTexture.Get());
        }
    }
    return true;
}

void TsgTextureState::Save(TsgStream& stream) const
{
    TsgObject::Save(stream);
    for (const auto& spTexture : m_aspTextures) {
        // An empty slot writes a null link, which keeps the record at four links whatever the
        // pattern.
        stream.WriteLink(spTexture.Get());
    }
}

// Four links of 4 bytes add 16 to the base size, however many slots are filled.
std::size_t TsgTextureState::GetStreamedSize() const { return TsgObject::GetStreamedSize() + 4 * MAX_UNITS; }

std::size_t TsgTextureState::GetHeapSize() const
{
    const char* sName = GetName();
    // Counts the name with its terminator, so "sky" adds 4 bytes; the textures themselves are not
    // included.
    return sizeof(TsgTextureState) + (sName != nullptr ? std::strlen(sName) + 1 : 0);
}

TsgStringTreePtr TsgTextureState::BuildStringTree(bool bFull)
{
    if (!bFull) {
        return std::make_unique<TsgStringTree>(&TsgTextureState::ExpandStringTree, this,
                                               &TsgTypeOf<TsgTextureState>);
    }
    // One child for the base plus one per filled slot: textures in units 0 and 2 give three
    // children, at indices 0, 1 and 2, so a child's index does not tell its unit.
    auto pTree = std::make_unique<TsgStringTree>(1, 0, 1 + GetTextureCount(), 0);
    pTree->SetString(0, TsgFormatTypeName(TsgTypeOf<TsgTextureState>.GetName(), GetName()));
    pTree->SetChild(0, TsgRenderState::BuildStringTree(false));
    int iChild = 1;
    for (auto& spTexture : m_aspTextures) {
        if (spTexture) {
            pTree->SetChild(iChild++, spTexture->BuildStringTree(false));
        }
    }
    return pTree;
}

TsgStringTreePtr TsgTextureState::ExpandStringTree(TsgObject* pObject, bool bFull)
{
    auto* pState = TsgObject::CastTo<TsgTextureState>(pObject);
    // The qualified call skips virtual dispatch; a derived override would otherwise build its own
    // level here again.
    return pState == nullptr ? nullptr : pState->TsgTextureState::BuildStringTree(bFull);
}

TsgObject* TsgTextureState::FindByName(const char* sName)
{
    if (TsgObject* pFound = TsgObject::FindByName(sName)) {
        return pFound;
    }
    for (auto& spTexture : m_aspTextures) {
        if (spTexture) {
            if (TsgObject* pFound = spTexture->FindByName(sName)) {
                return pFound;
            }
        }
    }
    return nullptr;
}

void TsgTextureState::CollectNamed(const char* sName, std::vector<TsgObject*>& aFound)
{
    TsgObject::CollectNamed(sName, aFound);
    for (auto& spTexture : m_aspTextures) {
        if (spTexture) {
            spTexture->CollectByName(sName, aFound);
        }
    }
}

void TsgTextureState::UpdateForTime(float fTime)
{
    TsgRenderState::UpdateForTime(fTime);
    for (auto& spTexture : m_aspTextures) {
        if (spTexture) {
            spTexture->UpdateForTime(fTime);
        }
    }
}

void TsgTextureState::SetTexture(std::int32_t iUnit, TsgTexture* pTexture)
{
    // A refused texture or unit leaves the slot's former texture in place.
    if (IsUnit(iUnit) && TsgMayHold(this, pTexture, false)) {
        m_aspTextures[iUnit] = pTexture;
    }
}

TsgTexture* TsgTextureState::GetTexture(std::int32_t iUnit) const
{
    return IsUnit(iUnit) ? m_aspTextures[iUnit].Get() : nullptr;
}

std::int32_t TsgTextureState::GetTextureCount() const
{
    std::int32_t iCount = 0;
    for (const auto& spTexture : m_aspTextures) {
        iCount += spTexture ? 1 : 0;
    }
    return iCount;
}

TsgSmartPointer<TsgTexture> TsgTextureState::DetachTextureAt(std::int32_t iUnit)
{
    if (!IsUnit(iUnit)) {
        return {};
    }
    // The local pointer takes its hold before the slot lets go, so the texture survives the reset.
    TsgSmartPointer<TsgTexture> spTexture = m_aspTextures[iUnit];
    m_aspTextures[iUnit].Reset();
    return spTexture;
}

void TsgTextureState::DetachAllTextures()
{
    for (auto& spTexture : m_aspTextures) {
        spTexture.Reset();
    }
}
