#pragma once

#include <array>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/render/tsg_render_state.h"
#include "engine/render/tsg_texture.h"

TSG_TYPE_RECORD(TsgTextureState, TsgRenderState);

// Assigns texture descriptions to the texture units 0 to 3; the nearest
// texture state above a geometry wins. Slots may be empty in any pattern.
class TsgTextureState : public TsgRenderState {
public:
    static constexpr std::int32_t MAX_UNITS = 4;

    TsgTextureState() = default;
    ~TsgTextureState() override;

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

    std::int32_t GetStateType() const override { return TEXTURE; }
    // The state's controllers, then each texture's update in unit order.
    void UpdateForTime(float fTime) override;

    // Null empties the slot; units outside 0 to 3 are ignored.
    void SetTexture(std::int32_t iUnit, TsgTexture* pTexture);
    TsgTexture* GetTexture(std::int32_t iUnit) const;
    std::int32_t GetTextureCount() const;
    // Empties the slot and hands its texture over (none for an empty slot or
    // a unit outside 0 to 3).
    TsgSmartPointer<TsgTexture> DetachTextureAt(std::int32_t iUnit);
    void DetachAllTextures();

    // The unit's texture as an engine object (kept for existing callers).
    TsgObject* GetTextureObject(std::int32_t iUnit) const { return GetTexture(iUnit); }

    static TsgStringTreePtr ExpandStringTree(TsgObject* pObject, bool bFull);
    static TsgSmartPointer<TsgTextureState> ms_spDefault;

private:
    static bool IsUnit(std::int32_t iUnit) { return iUnit >= 0 && iUnit < MAX_UNITS; }

    std::array<TsgHeldPointer<TsgTexture>, MAX_UNITS> m_aspTextures{TsgHeldPointer<TsgTexture>(this), TsgHeldPointer<TsgTexture>(this), TsgHeldPointer<TsgTexture>(this), TsgHeldPointer<TsgTexture>(this)};
};

TSG_REGISTER_STREAM_CLASS(TsgTextureState)
