/*
 * Reports an ambient light's type, memory size and string tree, with the light settings left to
 * the TsgLight child node.
 */
#include "engine/cameras_lights/tsg_ambient_light.h"

#include <cstring>

#include "engine/core/tsg_string_tree.h"

const TsgTypeRecord* TsgAmbientLight::getTypeRecord() const { return &TsgTypeOf<TsgAmbientLight>; }

std::size_t TsgAmbientLight::GetHeapSize() const
{
    const char* sName = GetName();
    // The extra 1 is the name's closing zero.
    return sizeof(TsgAmbientLight) + (sName != nullptr ? std::strlen(sName) + 1 : 0);
}

TsgStringTreePtr TsgAmbientLight::BuildStringTree(bool bFull)
{
    if (!bFull) {
        return std::make_unique<TsgStringTree>(&TsgAmbientLight::ExpandStringTree, this, &TsgTypeOf<TsgAmbientLight>);
    }
    auto pTree = std::make_unique<TsgStringTree>(1, 0, 1, 0);
    pTree->SetString(0, TsgFormatTypeName(TsgTypeOf<TsgAmbientLight>.GetName(), GetName()));
    pTree->SetChild(0, TsgLight::BuildStringTree(false));
    return pTree;
}

TsgStringTreePtr TsgAmbientLight::ExpandStringTree(TsgObject* pObject, bool bFull)
{
    auto* pLight = TsgObject::CastTo<TsgAmbientLight>(pObject);
    // The qualified call keeps a derived override from answering, so this node expands to this
    // class's own level.
    return pLight == nullptr ? nullptr : pLight->TsgAmbientLight::BuildStringTree(bFull);
}
