#pragma once

#include "engine/animation/tsg_kiro_composite_controller.h"

class TsgMatrix3f;

TSG_TYPE_RECORD(TsgEulerKiroController, TsgKiroController);

// A rotation animated as three Euler angles (radians): the parts write the
// angles, then their rotations, applied in the ordering's axis order, go
// into the target field as a quaternion.
class TsgEulerKiroController : public TsgKiroCompositeController<TsgEulerKiroController> {
public:
    // Axis orders: 0 XYZ, 1 XZY, 2 YZX, 3 YXZ, 4 ZXY, 5 ZYX.
    static constexpr std::uint8_t ORDERING_COUNT = 6;

    // An ordering outside the six fails the load.
    void Load(TsgStream& stream, TsgStreamLink* pLink) override;
    void Save(TsgStream& stream) const override;
    TsgStringTreePtr BuildStringTree(bool bFull) override;
    std::size_t GetHeapSize() const override { return sizeof(*this) + NameSize(); }
    std::size_t GetStreamedSize() const override { return TsgKiroController::GetStreamedSize() + 13; }
    bool Update(float fTime) override;

    virtual std::uint8_t& GetOrdering() { return m_uOrdering; }

    // The rotation of the angles in the ordering's axis order (an ordering
    // outside the six is taken as 0): the first axis applies first.
    static TsgMatrix3f ComposeRotation(std::uint8_t uOrdering, const float afAngles[3]);

    static TsgStringTreePtr ExpandStringTree(TsgObject* pObject, bool bFull);

private:
    std::uint8_t m_uOrdering = 0;
};

TSG_REGISTER_STREAM_CLASS(TsgEulerKiroController)
