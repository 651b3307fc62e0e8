// Mesh preparation per triangle at three sizes, a scene-stream load of a
// large mesh against reading its bytes, and the drawn-index check a draw
// makes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/tsg_stream.h"
#include "engine/geometry/tsg_tri_mesh.h"

namespace {

// A unit square of n x n cells, two triangles each, in one smoothing group.
// With split corners every triangle has its own three vertices, as meshes
// with smoothing groups are stored; otherwise the grid's vertices are shared.
TsgSmartPointer<TsgTriMesh> make_grid(int triangles, bool split)
{
    const int n = std::max(1, static_cast<int>(std::lround(std::sqrt(triangles / 2.0))));
    auto* pPoints = new TsgSmartVector3fDataContainer;
    auto* pIndices = new TsgSmartIntDataContainer;
    auto* pGroups = new TsgSmartIntDataContainer;
    auto& aP = pPoints->GetArray();
    auto& aI = pIndices->GetArray();
    auto at = [n](int x, int y) {
        const float s = 1.0f / static_cast<float>(n);
        return TsgVector3f{x * s, y * s, 0.1f * std::sin(static_cast<float>(x + 3 * y))};
    };
    if (!split) {
        for (int y = 0; y <= n; ++y)
            for (int x = 0; x <= n; ++x)
                aP.push_back(at(x, y));
    }
    auto corner = [&](int x, int y) {
        if (!split)
            return y * (n + 1) + x;
        aP.push_back(at(x, y));
        return static_cast<int>(aP.size()) - 1;
    };
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            for (int c : {corner(x, y), corner(x + 1, y), corner(x, y + 1)})
                aI.push_back(c);
            for (int c : {corner(x + 1, y), corner(x + 1, y + 1), corner(x, y + 1)})
                aI.push_back(c);
        }
    }
    const int iTriangles = static_cast<int>(aI.size() / 3);
    pGroups->GetArray().assign(static_cast<size_t>(iTriangles), 1);
    return new TsgTriMesh(static_cast<int>(aP.size()), pPoints, nullptr, nullptr, nullptr, iTriangles, pIndices,
                          nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, pGroups);
}

// The smoothing lists, then (unless lists only) the normals.
void prepare(TsgTriMesh& mesh, bool bNormals)
{
    mesh.BuildSmoothingLists();
    if (bNormals) {
        mesh.RecomputeModelNormals();
    }
}

// A mesh prepared again: its arrays and tables are there from the first
// preparation, which is left out of the timing.
void prepare_warm(benchmark::State& state, bool bNormals)
{
    TsgSmartPointer<TsgTriMesh> sp = make_grid(static_cast<int>(state.range(0)), true);
    prepare(*sp, bNormals);
    for (auto _ : state) {
        prepare(*sp, bNormals);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * sp->GetTriangleQuantity());
    state.counters["triangles"] = sp->GetTriangleQuantity();
}

// The first preparation of a fresh mesh, what a load pays: the mesh is made
// outside the timing, and each one is prepared once.
void prepare_first(benchmark::State& state, bool bNormals)
{
    std::int64_t iTriangles = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TsgSmartPointer<TsgTriMesh> sp = make_grid(static_cast<int>(state.range(0)), true);
        state.ResumeTiming();
        prepare(*sp, bNormals);
        benchmark::ClobberMemory();
        state.PauseTiming();
        iTriangles += sp->GetTriangleQuantity();
        sp = nullptr;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(iTriangles);
}

void BM_MeshPrepare(benchmark::State& state)
{
    prepare_warm(state, true);
}
BENCHMARK(BM_MeshPrepare)->Arg(5000)->Arg(20000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Beside the warm preparation above at the same size.
void BM_MeshFirstPrepare(benchmark::State& state)
{
    prepare_first(state, true);
}
BENCHMARK(BM_MeshFirstPrepare)->Arg(5000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The lists alone, warm and first: the first build's tables against the
// warm build's.
void BM_MeshLists(benchmark::State& state)
{
    prepare_warm(state, false);
}
BENCHMARK(BM_MeshLists)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_MeshFirstLists(benchmark::State& state)
{
    prepare_first(state, false);
}
BENCHMARK(BM_MeshFirstLists)->Arg(1000000)->Unit(benchmark::kMillisecond);

// A new array of one normal per vertex of the grid of about `triangles`
// triangles, written once as the first preparation writes its normals.
TsgSmartPointer<TsgSmartVector3fDataContainer> new_normal_array(std::int64_t triangles)
{
    const int n = std::max(1, static_cast<int>(std::lround(std::sqrt(static_cast<double>(triangles) / 2.0))));
    const auto uVertices = static_cast<std::size_t>(6) * static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
    TsgSmartPointer<TsgSmartVector3fDataContainer> sp = new TsgSmartVector3fDataContainer;
    auto& aN = sp->GetArray();
    aN.reserve(uVertices);
    for (std::size_t v = 0; v < uVertices; ++v) {
        aN.push_back(TsgVector3f{0.0f, 0.0f, 1.0f});
    }
    benchmark::DoNotOptimize(aN.data());
    return sp;
}

// Reference for the first preparation: the new normal array alone. On a
// fresh mesh this is memory no earlier mesh left behind, and what the first
// preparation pays beyond the warm one.
void BM_MeshNewNormalArray(benchmark::State& state)
{
    TsgSmartPointer<TsgSmartVector3fDataContainer> sp;
    std::int64_t iTriangles = 0;
    for (auto _ : state) {
        sp = new_normal_array(state.range(0));
        benchmark::ClobberMemory();
        state.PauseTiming();
        iTriangles += static_cast<std::int64_t>(sp->GetArray().size() / 3);
        sp = nullptr;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(iTriangles);
}
BENCHMARK(BM_MeshNewNormalArray)->Arg(5000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The floor of the first preparation in one figure: the warm preparation
// and a fresh write of the one array a fresh mesh must own that no earlier
// mesh left behind (its normals), timed together.
void BM_MeshWarmPlusNewNormals(benchmark::State& state)
{
    TsgSmartPointer<TsgTriMesh> spMesh = make_grid(static_cast<int>(state.range(0)), true);
    prepare(*spMesh, true);
    TsgSmartPointer<TsgSmartVector3fDataContainer> sp;
    for (auto _ : state) {
        prepare(*spMesh, true);
        sp = new_normal_array(state.range(0));
        benchmark::ClobberMemory();
        state.PauseTiming();
        sp = nullptr;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * spMesh->GetTriangleQuantity());
}
BENCHMARK(BM_MeshWarmPlusNewNormals)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Reference at the same sizes: the face normals of the same mesh added to
// their corners, with no smoothing lists; the arrays it streams are the
// mesh's own, so its step between sizes is the memory's.
void BM_MeshFaceNormals(benchmark::State& state)
{
    TsgSmartPointer<TsgTriMesh> sp = make_grid(static_cast<int>(state.range(0)), true);
    const auto& aP = sp->GetVertexContainer()->GetArray();
    const auto& aI = sp->GetIndexContainer()->GetArray();
    std::vector<TsgVector3f> aN(aP.size());
    for (auto _ : state) {
        std::fill(aN.begin(), aN.end(), TsgVector3f{0.0f, 0.0f, 0.0f});
        for (std::size_t i = 0; i + 2 < aI.size(); i += 3) {
            const TsgVector3f& a = aP[static_cast<std::size_t>(aI[i])];
            const TsgVector3f n = (aP[static_cast<std::size_t>(aI[i + 1])] - a).Cross(aP[static_cast<std::size_t>(aI[i + 2])] - a);
            for (std::size_t c = 0; c < 3; ++c)
                aN[static_cast<std::size_t>(aI[i + c])] += n;
        }
        benchmark::DoNotOptimize(aN.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * sp->GetTriangleQuantity());
}
BENCHMARK(BM_MeshFaceNormals)->Arg(5000)->Arg(20000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The stored form of a 1,000,000-triangle mesh with normals and texture
// coordinates.
const std::vector<std::uint8_t>& stored_mesh()
{
    static const std::vector<std::uint8_t> s_aBytes = [] {
        TsgSmartPointer<TsgTriMesh> sp = make_grid(1000000, false);
        const int iVertices = sp->GetVertexQuantity();
        auto* pTex = new TsgSmartVector2fDataContainer(iVertices);
        auto* pNormals = new TsgSmartVector3fDataContainer(iVertices);
        for (int v = 0; v < iVertices; ++v) {
            const TsgVector3f& p = sp->GetVertexContainer()->GetArray()[static_cast<size_t>(v)];
            pTex->GetArray()[static_cast<size_t>(v)] = TsgVector2f{p.x, p.y};
            pNormals->GetArray()[static_cast<size_t>(v)] = TsgVector3f{-p.z, 0.0f, 1.0f};
        }
        // Normals are saved only without smoothing groups.
        sp->SetData(iVertices, sp->GetVertexContainer(), pNormals, nullptr, pTex, sp->GetTriangleQuantity(),
                    sp->GetIndexContainer(), nullptr, nullptr, nullptr, nullptr, nullptr);
        TsgStream out;
        out.Insert(sp.Get());
        std::vector<std::uint8_t> aBytes;
        out.SaveToBuffer(aBytes);
        return aBytes;
    }();
    return s_aBytes;
}

void BM_StreamLoadMesh(benchmark::State& state)
{
    const auto& aBytes = stored_mesh();
    for (auto _ : state) {
        auto pStream = std::make_unique<TsgStream>();
        const bool bLoaded =
            pStream->LoadFromBuffer(0, static_cast<std::int32_t>(aBytes.size()), aBytes.data());
        benchmark::DoNotOptimize(bLoaded);
        if (!bLoaded)
            state.SkipWithError("the mesh did not load");
        state.PauseTiming();
        pStream.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(aBytes.size()));
}
BENCHMARK(BM_StreamLoadMesh)->Unit(benchmark::kMillisecond);

// Reference: the same bytes copied once.
void BM_StreamReadBytes(benchmark::State& state)
{
    const auto& aBytes = stored_mesh();
    std::unique_ptr<std::uint8_t[]> aCopy(new std::uint8_t[aBytes.size()]);
    for (auto _ : state) {
        std::memcpy(aCopy.get(), aBytes.data(), aBytes.size());
        benchmark::DoNotOptimize(aCopy.get());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(aBytes.size()));
}
BENCHMARK(BM_StreamReadBytes)->Unit(benchmark::kMillisecond);

// What each draw of a whole mesh pays to know which triangles it draws;
// the frame bench sets a draw beside it.
void BM_DrawnTrianglesWhole(benchmark::State& state)
{
    TsgSmartPointer<TsgTriMesh> sp = make_grid(static_cast<int>(state.range(0)), false);
    for (auto _ : state) {
        benchmark::DoNotOptimize(sp->GetDrawnTriangles().GetCount());
    }
    state.SetItemsProcessed(state.iterations() * sp->GetDrawnIndexCount());
}
BENCHMARK(BM_DrawnTrianglesWhole)->Arg(2000)->Arg(200000)->Unit(benchmark::kMicrosecond);

}  // namespace
