#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "engine/effects/tsg_field_effect.h"

class TsgEffectSink;

TSG_TYPE_RECORD(TsgEffectMetaballs, TsgEffectState);

// Up to eight balls whose summed field r^2 / d^2 on a grid centred on the
// model origin is polygonised by marching cubes at the threshold. The grid
// is sized for the maxima so that a lower resolution needs no reallocation.
class TsgEffectMetaballs final : public TsgFieldEffect<TsgEffectMetaballs, TsgEffectState::METABALLS> {
public:
    struct Ball {
        std::int32_t m_iEnabled = 0;  // contributes only when exactly 1
        float m_fRadius = 0.0f;
        float m_afReserved[2] = {0.0f, 0.0f};
        float m_afCentre[3] = {0.0f, 0.0f, 0.0f};
    };
    struct GridPoint {
        float m_afPosition[3];
        float m_fValue;
        float m_afNormal[3];
    };
    using Cube = std::array<std::uint32_t, 8>;

    static constexpr int BALL_COUNT = 8;
    static constexpr std::uint32_t FIRST_BALL_ID = 10253;
    static constexpr std::size_t TAIL_SIZE = BALL_COUNT * 28;
    static constexpr int STRING_COUNT = 1;
    // Most grid points the stream may ask for, in all (as many as 128
    // cells a side give); any one side may be longer.
    static constexpr std::int64_t MAX_GRID_POINTS = 129LL * 129 * 129;

    TsgEffectMetaballs();
    ~TsgEffectMetaballs() override;

    static std::span<const TsgEffectField<TsgEffectMetaballs>> Fields();
    void LoadTail(TsgStream& stream);
    void SaveTail(TsgStream& stream) const;

    // Controllers at (time + shift) x scale, then the grid upkeep.
    bool UpdateForTime(float fTime) override;
    bool drawEffect(TsgRenderer* pRenderer) override;

    // The core of a draw: field values and normals of every point, then the
    // surface (and the grid points when asked) to the sink. False when the
    // grid is not valid.
    bool Emit(TsgEffectSink& sink);
    // Clamps the resolutions, reallocates or rebuilds the grid as needed.
    void MaintainGrid();
    void FreeGrid();

    Ball& GetBall(int i) { return m_aBalls[static_cast<std::size_t>(i)]; }
    bool IsGridValid() const { return m_bGridValid; }
    std::int32_t GetPointCount() const { return m_iPointCount; }
    std::int32_t GetCubeCount() const { return m_iCubeCount; }
    const GridPoint* GetPoints() const { return m_pPoints.get(); }
    const std::array<std::int32_t, 3>& GetBuiltResolution() const { return m_aiBuilt; }

    float m_fSizeX = 100.0f;
    float m_fSizeY = 100.0f;
    float m_fSizeZ = 100.0f;
    std::int32_t m_iMaximumX = 64;
    std::int32_t m_iMaximumY = 64;
    std::int32_t m_iMaximumZ = 64;
    bool m_bShowGridPoints = false;
    std::int32_t m_iResolutionX = 64;
    std::int32_t m_iResolutionY = 64;
    std::int32_t m_iResolutionZ = 64;
    float m_fThreshold = 1.0f;
    float m_fTimeShift = 0.0f;
    float m_fTimeScale = 1.0f;

private:
    void ComputeField();
    void Polygonise(TsgEffectSink& sink) const;
    void BuildGrid();

    std::array<Ball, BALL_COUNT> m_aBalls{};
    float m_afAllocatedSize[3];
    std::int32_t m_aiAllocatedMaximum[3] = {-1, -1, -1};
    std::int32_t m_iPointCount = 0;
    std::unique_ptr<GridPoint[]> m_pPoints;
    std::int32_t m_iCubeCount = 0;
    std::unique_ptr<Cube[]> m_pCubes;
    std::array<std::int32_t, 3> m_aiBuilt{-1, -1, -1};
    bool m_bGridValid = false;
};

TSG_REGISTER_STREAM_CLASS_WITH_DEFAULT(TsgEffectMetaballs)
