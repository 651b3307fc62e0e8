#pragma once

#include <cstdint>

#include "engine/render/tsg_render_state.h"

// Assigns texture descriptions to the texture units 0 to 3; the nearest
// texture state above a geometry wins. The descriptions (TsgTexture) are
// held through their TsgObject part; for now the state carries its slots
// and its default instance, all slots empty.
class TsgTextureState : public TsgRenderState {
public:
    static constexpr std::int32_t MAX_UNITS = 4;

    TsgTextureState() = default;
    ~TsgTextureState() override;

    const TsgTypeRecord* getTypeRecord() const override;
    std::int32_t GetStateType() const override { return TEXTURE; }

    // The unit's texture, none for an empty slot or a unit outside 0 to 3.
    TsgObject* GetTextureObject(std::int32_t iUnit) const;

    static TsgSmartPointer<TsgTextureState> ms_spDefault;

private:
    TsgSmartPointer<TsgObject> m_aspTextures[MAX_UNITS];
};
