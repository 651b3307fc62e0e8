#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/animation/geometry/tsg_point_motion.h"
#include "engine/core/tsg_controller.h"

TSG_TYPE_RECORD(TsgParticleController, TsgController);

// The point motion on particles, which also grow: the size adjust of the
// whole set and the size of each particle change at their own rates.
class TsgParticleController : public TsgController {
public:
    TsgParticleController();
    ~TsgParticleController() override;

    const TsgTypeRecord* getTypeRecord() const override;
    // Streams before version 1.04 carry four unused bytes after the system
    // size change.
    void Load(TsgStream& stream, TsgStreamLink* pLink) override;
    void Save(TsgStream& stream) const override;
    TsgStringTreePtr BuildStringTree(bool bFull) override;
    std::size_t GetHeapSize() const override;
    std::size_t GetStreamedSize() const override;
    void SetObject(TsgObject* pObject) override;
    // Moves only particles; any other object is left alone.
    bool Update(float fTime) override;

    virtual void Resize(std::int32_t iCount);
    virtual void UpdateSystemMotion(float fTime);
    virtual void UpdatePointMotion(float fTime);

    TsgPointMotion& GetMotion() { return m_kMotion; }
    const TsgPointMotion& GetMotion() const { return m_kMotion; }
    float GetSystemSizeChange() const { return m_fSystemSizeChange; }
    void SetSystemSizeChange(float f) { m_fSystemSizeChange = f; }
    std::vector<float>& GetPointSizeChanges() { return m_afSizeChanges; }

    static TsgStringTreePtr ExpandStringTree(TsgObject* pObject, bool bFull);

private:
    TsgPointMotion m_kMotion;
    float m_fSystemSizeChange = 0.0f;
    std::vector<float> m_afSizeChanges;
};

TSG_REGISTER_STREAM_CLASS(TsgParticleController)
