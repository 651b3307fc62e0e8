#include "engine/render/tsg_texture_state.h"

TsgTextureState::~TsgTextureState()
{
    for (auto& spTexture : m_aspTextures) {
        spTexture.Reset();
    }
}

const TsgTypeRecord* TsgTextureState::getTypeRecord() const { return &TsgTypeOf<TsgTextureState>; }

TsgObject* TsgTextureState::GetTextureObject(std::int32_t iUnit) const
{
    return iUnit >= 0 && iUnit < MAX_UNITS ? m_aspTextures[iUnit].Get() : nullptr;
}
