/*
 * Places the linked light through the base FinishUpdate, and only then runs its controllers.
 */
#include "engine/scene/tsg_light_node.h"

void TsgLightNode::FinishUpdate(float fTime)
{
    TsgNode::FinishUpdate(fTime);
    if (m_spLinked) {
        m_spLinked->UpdateControllers(fTime);
    }
}

void TsgLightNode::PlaceAttached()
{
    if (m_spLinked) {
        m_spLinked->SetFromMatrix(m_mOffsetWorld);
    }
}
