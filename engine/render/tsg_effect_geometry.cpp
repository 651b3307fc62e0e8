/*
 * Ties the renderer's begin and end calls for effect geometry to the lifetime of a scope object.
 */
#include "engine/render/tsg_effect_geometry.h"

#include "engine/render/tsg_renderer.h"

// The renderer gets the scope's own copy of the look, so the caller's may be a temporary. Members
// are initialized in declaration order, so m_pSink must stay declared after the look and the
// matrices it is obtained with.
TsgEffectGeometryScope::TsgEffectGeometryScope(TsgRenderer& renderer, const TsgEffectLook& look)
    : m_renderer(renderer), m_kLook(look), m_pSink(&renderer.BeginEffectGeometry(m_kLook, m_kMatrices))
{
}

// Passes the same look and matrices as the beginning did, which is why the scope keeps both.
TsgEffectGeometryScope::~TsgEffectGeometryScope() { m_renderer.EndEffectGeometry(m_kLook, m_kMatrices); }
