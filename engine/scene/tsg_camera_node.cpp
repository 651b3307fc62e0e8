/*
 * Gives the linked camera, if there is one, its frame: the world matrix times the offset
 * transform.
 */
#include "engine/scene/tsg_camera_node.h"

TsgMatrix4f TsgCameraNode::GetCameraMatrix() const
{
    return m_mWorld * ComposeTransform(m_vOffsetTranslate, m_qOffsetRotate, m_vOffsetScale, m_qOffsetScaleRotate);
}

void TsgCameraNode::PlaceAttached()
{
    if (m_spLinked) {
        m_spLinked->SetFrameFromMatrix(GetCameraMatrix());
    }
}
