/*
 * Re-aims the linked light once the node's subtree has been placed.
 */
#include "engine/scene/tsg_light_target_node.h"

void TsgLightTargetNode::PlaceAttached()
{
    if (m_spLinked) {
        m_spLinked->SetTargetFromMatrix(m_mWorld);
    }
}
