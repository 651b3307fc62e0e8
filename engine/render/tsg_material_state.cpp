/*
 * Describes the material's six members in one static table of member pointer, two numbers and
 * label, while the constructor leaves the registering to the inherited RegisterFields.
 */
#include "engine/render/tsg_material_state.h"

TsgMaterialState::TsgMaterialState() { RegisterFields(); }

std::span<const TsgValueField<TsgMaterialState>> TsgMaterialState::Fields()
{
    // Static, because the returned span only points at the array.
    static const TsgValueField<TsgMaterialState> FIELDS[] = {
        {&TsgMaterialState::m_kEmissive, 1077, 1, "emissive ="},
        {&TsgMaterialState::m_kAmbient, 1075, 2, "ambient ="},
        {&TsgMaterialState::m_kDiffuse, 1074, 3, "diffuse ="},
        {&TsgMaterialState::m_kSpecular, 1076, 4, "specular ="},
        {&TsgMaterialState::m_fShininess, 1078, 5, "shininess ="},
        {&TsgMaterialState::m_fAlpha, 1079, 6, "alpha ="},
    };
    return FIELDS;
}
