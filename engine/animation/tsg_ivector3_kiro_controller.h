#pragma once

#include "engine/animation/tsg_kiro_composite_controller.h"

TSG_TYPE_RECORD(TsgIVector3KiroController, TsgKiroController);

// A three-float vector animated axis by axis: the parts write x, y and z,
// then the vector goes into the target field.
class TsgIVector3KiroController : public TsgKiroCompositeController<TsgIVector3KiroController> {
public:
    void Load(TsgStream& stream, TsgStreamLink* pLink) override;
    void Save(TsgStream& stream) const override;
    TsgStringTreePtr BuildStringTree(bool bFull) override;
    std::size_t GetHeapSize() const override { return sizeof(*this) + NameSize(); }
    std::size_t GetStreamedSize() const override { return TsgKiroController::GetStreamedSize() + 12; }
    bool Update(float fTime) override;

    static TsgStringTreePtr ExpandStringTree(TsgObject* pObject, bool bFull);
};

TSG_REGISTER_STREAM_CLASS(TsgIVector3KiroController)
