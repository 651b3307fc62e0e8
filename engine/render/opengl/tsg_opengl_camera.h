#pragma once

#include "engine/cameras_lights/tsg_camera.h"

TSG_TYPE_RECORD(TsgOpenGLCamera, TsgCamera);

// A camera that loads its frustum into the projection matrix and its
// viewport into the graphics library, at the pixel size the renderer gives.
class TsgOpenGLCamera : public TsgCamera {
public:
    // No graphics call: a loaded camera waits for the renderer's size.
    TsgOpenGLCamera() = default;
    // Loads the frustum and viewport at once (needs a current context).
    TsgOpenGLCamera(float fScreenWidth, float fScreenHeight);
    ~TsgOpenGLCamera() override;

    const TsgTypeRecord* getTypeRecord() const override;
    void Load(TsgStream& stream, TsgStreamLink* pLink) override;
    void Save(TsgStream& stream) const override;
    TsgStringTreePtr BuildStringTree(bool bFull) override;
    std::size_t GetHeapSize() const override;
    std::size_t GetStreamedSize() const override;

    void SetScreenSize(float fWidth, float fHeight) override;
    // Leaves the projection matrix current.
    void UpdateFrustumPlanes() override;
    void ApplyViewport() override;

    float GetScreenWidth() const { return m_fScreenWidth; }
    float GetScreenHeight() const { return m_fScreenHeight; }

    static TsgStringTreePtr ExpandStringTree(TsgObject* pObject, bool bFull);

private:
    float m_fScreenWidth = 0.0f;
    float m_fScreenHeight = 0.0f;
};

TSG_REGISTER_STREAM_CLASS(TsgOpenGLCamera)
