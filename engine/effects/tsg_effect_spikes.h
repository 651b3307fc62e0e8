#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/effects/tsg_effect_support.h"
#include "engine/effects/tsg_field_effect.h"

TSG_TYPE_RECORD(TsgEffectSpikes, TsgEffectState);

// Three textured quads at every distinct vertex position of the target mesh:
// A in the tangent plane, B and C standing across it, oriented by the
// vertex normal and spun about it by the angle.
class TsgEffectSpikes final : public TsgFieldEffect<TsgEffectSpikes, TsgEffectState::SPIKES> {
public:
    struct Spike {
        std::int32_t m_iFirstVertex;
        TsgVector3f m_vNormal;  // summed over the position, normalised
    };
    static constexpr int STRING_COUNT = 16;  // the header, the spike count and 14 fields

    TsgEffectSpikes();
    ~TsgEffectSpikes() override;

    static std::span<const TsgEffectField<TsgEffectSpikes>> Fields();
    void AddStringLines(TsgStringTree& tree);

    bool drawEffect(TsgRenderer* pRenderer) override;
    // The core of a draw without GL: the spike list on the first call with a
    // mesh, then the twelve vertices of every spike. False without a buffer.
    bool Build();

    const std::vector<Spike>& GetSpikes() const { return m_aSpikes; }
    const std::vector<TsgT2N3V3>& GetVertices() const { return m_aVertices; }

    float m_fASizeX = 5.0f;
    float m_fASizeY = 5.0f;
    bool m_bAFlipX = false;
    bool m_bAFlipY = false;
    float m_fBSizeX = 5.0f;
    float m_fBSizeY = 5.0f;
    bool m_bBFlipX = false;
    bool m_bBFlipY = false;
    float m_fCSizeX = 5.0f;
    float m_fCSizeY = 5.0f;
    bool m_bCFlipX = false;
    bool m_bCFlipY = false;
    float m_fAngle = 0.0f;
    bool m_bSmoothNormals = false;

private:
    void CollectSpikes(const TsgTriMesh& mesh);
    void Generate(const TsgTriMesh& mesh);

    std::vector<Spike> m_aSpikes;
    std::vector<TsgT2N3V3> m_aVertices;
    bool m_bHasBuffer = false;
};

TSG_REGISTER_STREAM_CLASS_WITH_DEFAULT(TsgEffectSpikes)
