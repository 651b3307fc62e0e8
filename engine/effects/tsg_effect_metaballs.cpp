/*
 * Sums the balls' fields on a regular grid and sends the surface where the sum meets the threshold
 * to a sink as triangles. UpdateForTime runs the controllers and then MaintainGrid, which
 * reallocates or rebuilds the grid when its settings changed. A draw goes through Emit, which
 * recomputes values and normals with ComputeField and extracts the surface with Polygonise. Emit
 * builds no grid itself, so it yields nothing until MaintainGrid has made a valid one.
 */
#include "engine/effects/tsg_effect_metaballs.h"

#include <cfloat>
#include <new>

#include "engine/core/tsg_controller.h"
#include "engine/render/tsg_render_state.h"
#include "engine/render/tsg_effect_geometry.h"
#include "engine/effects/tsg_marching_cubes.h"

TsgEffectMetaballs::TsgEffectMetaballs()
{
    for (float& f : m_afAllocatedSize) {
        f = FLT_MAX;
    }
    RegisterFields();
    for (int b = 0; b < BALL_COUNT; ++b) {
        Ball& ball = m_aBalls[static_cast<std::size_t>(b)];
        // Seven consecutive ids per ball, in the order of the stream tail: ball 0 has 10253 to
        // 10259, ball 1 starts at 10260, and ball 7 ends at 10308.
        const std::uint32_t uFirst = FIRST_BALL_ID + 7u * static_cast<std::uint32_t>(b);
        InsertField(uFirst, &ball.m_iEnabled);
        InsertField(uFirst + 1, &ball.m_fRadius);
        InsertField(uFirst + 2, &ball.m_afReserved[0]);
        InsertField(uFirst + 3, &ball.m_afReserved[1]);
        for (std::uint32_t k = 0; k < 3; ++k) {
            InsertField(uFirst + 4 + k, &ball.m_afCentre[k]);
        }
    }
}

TsgEffectMetaballs::~TsgEffectMetaballs() = default;

std::span<const TsgEffectField<TsgEffectMetaballs>> TsgEffectMetaballs::Fields()
{
    using S = TsgEffectMetaballs;
    static const TsgEffectField<S> FIELDS[] = {
        {&S::m_fSizeX, 10240},        {&S::m_fSizeY, 10241},        {&S::m_fSizeZ, 10242},
        {&S::m_iMaximumX, 10243},     {&S::m_iMaximumY, 10244},     {&S::m_iMaximumZ, 10245},
        {&S::m_bShowGridPoints, 10246}, {&S::m_iResolutionX, 10247}, {&S::m_iResolutionY, 10248},
        {&S::m_iResolutionZ, 10249},  {&S::m_fThreshold, 10250},    {&S::m_fTimeShift, 10251},
        {&S::m_fTimeScale, 10252},
    };
    return FIELDS;
}

// Reads 28 bytes per ball, 224 in all. The order has to match SaveTail, or every later value in
// the stream shifts.
void TsgEffectMetaballs::LoadTail(TsgStream& stream)
{
    for (Ball& ball : m_aBalls) {
        ball.m_iEnabled = stream.ReadI32();
        ball.m_fRadius = stream.ReadF32();
        ball.m_afReserved[0] = stream.ReadF32();
        ball.m_afReserved[1] = stream.ReadF32();
        for (float& f : ball.m_afCentre) {
            f = stream.ReadF32();
        }
    }
}

void TsgEffectMetaballs::SaveTail(TsgStream& stream) const
{
    for (const Ball& ball : m_aBalls) {
        stream.WriteI32(ball.m_iEnabled);
        stream.WriteF32(ball.m_fRadius);
        stream.WriteF32(ball.m_afReserved[0]);
        stream.WriteF32(ball.m_afReserved[1]);
        for (float f : ball.m_afCentre) {
            stream.WriteF32(f);
        }
    }
}

bool TsgEffectMetaballs::UpdateForTime(float fTime)
{
    // The shift is added before scaling: time 3 with shift 1 and scale 2 runs the controllers at
    // 8.
    TsgUpdateControllers(this, (fTime + m_fTimeShift) * m_fTimeScale);
    // Follows the controllers because they may have animated the sizes or resolutions the grid
    // depends on.
    MaintainGrid();
    return true;
}

// The recorded allocation sizes stay as they were; the null cube pointer is what makes the next
// MaintainGrid allocate again.
void TsgEffectMetaballs::FreeGrid()
{
    m_pPoints.reset();
    m_pCubes.reset();
    m_iPointCount = 0;
    m_iCubeCount = 0;
    // Nothing built remains to be drawn from.
    m_bGridValid = false;
    m_aiBuilt = {-1, -1, -1};
}

void TsgEffectMetaballs::MaintainGrid()
{
    // Clamping keeps the grid within buffers sized for the maxima. It overwrites the field itself:
    // a resolution of 64 cut to 32 stays 32 when the maximum is raised again.
    m_iResolutionX = std::min(m_iResolutionX, m_iMaximumX);
    m_iResolutionY = std::min(m_iResolutionY, m_iMaximumY);
    m_iResolutionZ = std::min(m_iResolutionZ, m_iMaximumZ);
    // A changed size counts as a mismatch too, since the point positions are derived from it.
    // After a refused or failed allocation m_pCubes is null, so each later call tries again.
    const bool bSame = m_pCubes != nullptr && m_afAllocatedSize[0] == m_fSizeX && m_afAllocatedSize[1] == m_fSizeY &&
                       m_afAllocatedSize[2] == m_fSizeZ && m_aiAllocatedMaximum[0] == m_iMaximumX &&
                       m_aiAllocatedMaximum[1] == m_iMaximumY && m_aiAllocatedMaximum[2] == m_iMaximumZ;
    if (bSame) {
        if (m_aiBuilt == std::array<std::int32_t, 3>{m_iResolutionX, m_iResolutionY, m_iResolutionZ}) {
            return;
        }
    } else {
        FreeGrid();
        if (m_iMaximumX <= 0 || m_iMaximumY <= 0 || m_iMaximumZ <= 0) {
            return;
        }
        // Each side bounded first, so that the product cannot overflow.
        constexpr std::int32_t MAX_SIDE = 1 << 20;
        if (m_iMaximumX > MAX_SIDE || m_iMaximumY > MAX_SIDE || m_iMaximumZ > MAX_SIDE) {
            return;
        }
        // A side of n cells has n + 1 points. 128 cells a side give 129 cubed, 2146689 points,
        // which is exactly the limit and still accepted.
        const std::int64_t iPoints = (static_cast<std::int64_t>(m_iMaximumX) + 1) *
                                     (static_cast<std::int64_t>(m_iMaximumY) + 1) *
                                     (static_cast<std::int64_t>(m_iMaximumZ) + 1);
        if (iPoints > MAX_GRID_POINTS) {
            return;
        }
        const std::int64_t iCubes = static_cast<std::int64_t>(m_iMaximumX) * m_iMaximumY * m_iMaximumZ;
        m_pPoints.reset(new (std::nothrow) GridPoint[static_cast<std::size_t>(iPoints)]);
        m_pCubes.reset(new (std::nothrow) Cube[static_cast<std::size_t>(iCubes)]);
        // If just one allocation succeeded, FreeGrid releases it, so the two buffers exist
        // together or not at all.
        if (m_pPoints == nullptr || m_pCubes == nullptr) {
            FreeGrid();
            return;
        }
        // Recorded only once both buffers exist, so these values describe memory that is really
        // held.
        m_afAllocatedSize[0] = m_fSizeX;
        m_afAllocatedSize[1] = m_fSizeY;
        m_afAllocatedSize[2] = m_fSizeZ;
        m_aiAllocatedMaximum[0] = m_iMaximumX;
        m_aiAllocatedMaximum[1] = m_iMaximumY;
        m_aiAllocatedMaximum[2] = m_iMaximumZ;
    }
    BuildGrid();
}

void TsgEffectMetaballs::BuildGrid()
{
    const std::int32_t nx = m_iResolutionX;
    const std::int32_t ny = m_iResolutionY;
    const std::int32_t nz = m_iResolutionZ;
    if (nx <= 0 || ny <= 0 || nz <= 0) {
        m_bGridValid = false;
        return;
    }
    const float sx = m_fSizeX;
    const float sy = m_fSizeY;
    const float sz = m_fSizeZ;
    std::uint32_t uIndex = 0;
    for (std::int32_t i = 0; i <= nx; ++i) {
        for (std::int32_t j = 0; j <= ny; ++j) {
            for (std::int32_t k = 0; k <= nz; ++k) {
                // Points are packed with k running fastest and then j, using the current
                // resolution rather than the maxima. The point lambda below has to compute the
                // same order.
                GridPoint& p = m_pPoints[uIndex++];
                // Centres the grid on the origin: size 100 with 4 cells puts i = 0 at -50, i = 1
                // at -25 and i = 4 at 50.
                p.m_afPosition[0] = static_cast<float>(i) * sx / static_cast<float>(nx) - sx * 0.5f;
                p.m_afPosition[1] = static_cast<float>(j) * sy / static_cast<float>(ny) - sy * 0.5f;
                p.m_afPosition[2] = static_cast<float>(k) * sz / static_cast<float>(nz) - sz * 0.5f;
                p.m_fValue = 0.0f;
                p.m_afNormal[0] = p.m_afNormal[1] = p.m_afNormal[2] = 0.0f;
            }
        }
    }
    m_iPointCount = static_cast<std::int32_t>(uIndex);
    auto point = [&](std::int32_t i, std::int32_t j, std::int32_t k) {
        // With 2 cells a side, point(1, 2, 0) is (1 * 3 + 2) * 3 + 0 = 15.
        return static_cast<std::uint32_t>((i * (ny + 1) + j) * (nz + 1) + k);
    };
    std::uint32_t uCube = 0;
    for (std::int32_t i = 0; i < nx; ++i) {
        for (std::int32_t j = 0; j < ny; ++j) {
            for (std::int32_t k = 0; k < nz; ++k) {
                // Corners 0 to 3 go round the face at i, and 4 to 7 repeat them at i + 1. The case
                // bits in Polygonise and the edge table refer to these positions, so the order
                // cannot change alone.
                m_pCubes[uCube++] = {point(i, j, k),         point(i, j, k + 1),     point(i, j + 1, k + 1),
                                     point(i, j + 1, k),     point(i + 1, j, k),     point(i + 1, j, k + 1),
                                     point(i + 1, j + 1, k + 1), point(i + 1, j + 1, k)};
            }
        }
    }
    m_iCubeCount = static_cast<std::int32_t>(uCube);
    m_aiBuilt = {nx, ny, nz};
    m_bGridValid = true;
}

// Starts from zero on each call, so ball settings can change between draws without a grid rebuild.
// The cost is the point count times the number of enabled balls.
void TsgEffectMetaballs::ComputeField()
{
    GridPoint* pPoints = m_pPoints.get();
    const std::int32_t n = m_iPointCount;
    for (std::int32_t i = 0; i < n; ++i) {
        pPoints[i].m_fValue = 0.0f;
        pPoints[i].m_afNormal[0] = pPoints[i].m_afNormal[1] = pPoints[i].m_afNormal[2] = 0.0f;
    }
    for (const Ball& ball : m_aBalls) {
        if (ball.m_iEnabled != 1) {
            continue;
        }
        const float s = ball.m_fRadius * ball.m_fRadius;
        for (std::int32_t i = 0; i < n; ++i) {
            GridPoint& p = pPoints[i];
            const float dx = p.m_afPosition[0] - ball.m_afCentre[0];
            const float dy = p.m_afPosition[1] - ball.m_afCentre[1];
            const float dz = p.m_afPosition[2] - ball.m_afCentre[2];
            float f = dx * dx + dy * dy + dz * dz;
            // A grid point exactly on the centre would divide by zero. With radius 10 it
            // contributes 100 / 0.001 = 100000 instead.
            if (f == 0.0f) {
                f = 0.001f;
            }
            // A lone ball of radius 10 reaches 1 at distance 10, so threshold 1 gives its true
            // radius, while threshold 4 shrinks the surface to distance 5.
            p.m_fValue += s / f;
            float g = f * f;
            // A tiny but nonzero squared distance can still underflow to zero when squared again.
            if (g == 0.0f) {
                g = 0.001f;
            }
            // Weighting the offset by r^2 / d^4 follows the negative gradient of the field, up to
            // a factor of two, so the summed normal points away from the balls. It is not brought
            // to unit length.
            const float h = s / g;
            p.m_afNormal[0] += dx * h;
            p.m_afNormal[1] += dy * h;
            p.m_afNormal[2] += dz * h;
        }
    }
}

void TsgEffectMetaballs::Polygonise(TsgEffectSink& sink) const
{
    const TsgMarchingCubesTables& tables = TsgMarchingCubes();
    const float v = m_fThreshold;
    const GridPoint* pPoints = m_pPoints.get();
    // One slot per cube edge, reused from cube to cube; just the slots of crossed edges are
    // refreshed.
    TsgVector3f aPosition[12];
    TsgVector3f aNormal[12];
    sink.Begin(TsgEffectSink::TRIANGLES);
    for (std::int32_t c = 0; c < m_iCubeCount; ++c) {
        const Cube& cube = m_pCubes[static_cast<std::size_t>(c)];
        unsigned int uCase = 0;
        for (unsigned int k = 0; k < 8; ++k) {
            // A set bit marks a corner below the threshold; a value equal to it counts as inside.
            if (pPoints[cube[k]].m_fValue < v) {
                uCase |= 1u << k;
            }
        }
        const std::uint16_t uMask = tables.m_aEdges[uCase];
        // No edge is crossed when all eight corners lie on the same side.
        if (uMask == 0) {
            continue;
        }
        for (std::size_t e = 0; e < 12; ++e) {
            if (((uMask >> e) & 1) == 0) {
                continue;
            }
            const GridPoint& a = pPoints[cube[TSG_CUBE_EDGE_CORNERS[e][0]]];
            const GridPoint& b = pPoints[cube[TSG_CUBE_EDGE_CORNERS[e][1]]];
            // On a crossed edge one corner is below v and the other is not, so the divisor is not
            // zero. Values 0.5 and 2.5 with threshold 1 give u = 0.25, a quarter of the way from a
            // to b.
            const float u = (v - a.m_fValue) / (b.m_fValue - a.m_fValue);
            aPosition[e] = {a.m_afPosition[0] + u * (b.m_afPosition[0] - a.m_afPosition[0]),
                            a.m_afPosition[1] + u * (b.m_afPosition[1] - a.m_afPosition[1]),
                            a.m_afPosition[2] + u * (b.m_afPosition[2] - a.m_afPosition[2])};
            aNormal[e] = {a.m_afNormal[0] + u * (b.m_afNormal[0] - a.m_afNormal[0]),
                          a.m_afNormal[1] + u * (b.m_afNormal[1] - a.m_afNormal[1]),
                          a.m_afNormal[2] + u * (b.m_afNormal[2] - a.m_afNormal[2])};
        }
        const auto& row = tables.m_aTriangles[uCase];
        // The row lists edge numbers in threes, and a negative entry ends it early.
        for (std::size_t t = 0; t + 2 < row.size() && row[t] >= 0; t += 3) {
            // Taking the second and third corners in swapped order reverses the winding of each
            // table triangle.
            for (const std::size_t k : {t, t + 2, t + 1}) {
                const auto e = static_cast<std::size_t>(row[k]);
                sink.Normal(aNormal[e]);
                sink.Vertex(aPosition[e]);
            }
        }
    }
    sink.End();
}

bool TsgEffectMetaballs::Emit(TsgEffectSink& sink)
{
    if (!m_bGridValid) {
        return false;
    }
    // Must precede Polygonise, which reads the values and normals left in the grid points.
    ComputeField();
    Polygonise(sink);
    if (m_bShowGridPoints) {
        sink.Begin(TsgEffectSink::POINTS);
        for (std::int32_t i = 0; i < m_iPointCount; ++i) {
            const float* p = m_pPoints[static_cast<std::size_t>(i)].m_afPosition;
            sink.Vertex({p[0], p[1], p[2]});
        }
        sink.End();
    }
    return true;
}

bool TsgEffectMetaballs::drawEffect(TsgRenderer* pRenderer)
{
    if (pRenderer == nullptr) {
        return false;
    }
    TsgEffectGeometryScope geometry(*pRenderer, {});
    return Emit(geometry.Sink());
}
