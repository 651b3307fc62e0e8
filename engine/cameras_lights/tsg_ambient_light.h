#pragma once

#include "engine/cameras_lights/tsg_light.h"

TSG_TYPE_RECORD(TsgAmbientLight, TsgLight);

// Only its ambient colour counts: the renderer adds it to the global
// ambient light.
class TsgAmbientLight : public TsgLight {
public:
    TsgAmbientLight() = default;

    const TsgTypeRecord* getTypeRecord() const override;
    TsgStringTreePtr BuildStringTree(bool bFull) override;
    std::size_t GetHeapSize() const override;
    std::int32_t GetKind() const override { return AMBIENT; }

    static TsgStringTreePtr ExpandStringTree(TsgObject* pObject, bool bFull);
};

TSG_REGISTER_STREAM_CLASS(TsgAmbientLight)
