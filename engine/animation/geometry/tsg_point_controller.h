#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/animation/geometry/tsg_point_motion.h"
#include "engine/core/tsg_controller.h"

TSG_TYPE_RECORD(TsgPointController, TsgController);

// Moves a point set: a drift and spin of the whole set plus a drift of each
// point and a spin of its normal, all accumulating update by update.
class TsgPointController : public TsgController {
public:
    TsgPointController();
    ~TsgPointController() override;

    const TsgTypeRecord* getTypeRecord() const override;
    void Load(TsgStream& stream, TsgStreamLink* pLink) override;
    void Save(TsgStream& stream) const override;
    TsgStringTreePtr BuildStringTree(bool bFull) override;
    std::size_t GetHeapSize() const override;
    std::size_t GetStreamedSize() const override;
    // Attaching resets every speed and axis and sizes the point arrays to
    // the object's vertex quantity.
    void SetObject(TsgObject* pObject) override;
    // Moves only a point set; any other object is left alone.
    bool Update(float fTime) override;

    virtual void Resize(std::int32_t iCount);
    virtual void UpdateSystemMotion(float fTime);
    virtual void UpdatePointMotion(float fTime);

    TsgPointMotion& GetMotion() { return m_kMotion; }
    const TsgPointMotion& GetMotion() const { return m_kMotion; }

    static TsgStringTreePtr ExpandStringTree(TsgObject* pObject, bool bFull);

private:
    TsgPointMotion m_kMotion;
};

TSG_REGISTER_STREAM_CLASS(TsgPointController)
