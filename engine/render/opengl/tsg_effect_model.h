#pragma once

#include "engine/render/tsg_effect_state.h"

TSG_TYPE_RECORD(TsgEffectModel, TsgEffectState);

// The effect that draws its target mesh itself: one indexed draw with the
// arrays the renderer's mesh draw set. A mesh without it (or another effect
// that draws it) shows none of its own triangles.
class TsgEffectModel : public TsgEffectState {
public:
    TsgEffectModel() = default;
    ~TsgEffectModel() override;

    const TsgTypeRecord* getTypeRecord() const override;
    TsgStringTreePtr BuildStringTree(bool bFull) override;
    std::size_t GetHeapSize() const override;
    std::int32_t GetEffectType() const override { return MODEL; }
    bool drawEffect(TsgRenderer* pRenderer) override;
    // The indexed draw of the target when it is a mesh with triangles; the
    // texture transformer draws its target the same way.
    static void DrawMesh(TsgObject* pTarget);

    static TsgStringTreePtr ExpandStringTree(TsgObject* pObject, bool bFull);
};

TSG_REGISTER_STREAM_CLASS_WITH_DEFAULT(TsgEffectModel)
