// The device's part of every frame of the player (activate, begin frame,
// clear, begin and end draw, end frame, flush) and whole frames of the
// built show, against a bare clear and swap in the same window; the first
// frame of each cut of a first play, with and without the player's
// preparation; one mesh
// drawn through the Model effect, which reads its drawn indices at each
// draw, against the bare indexed draw of the same arrays. Needs a display
// (run it under xvfb-run).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "device/opengl/opengl_driver.h"
#include "engine/geometry/tsg_tri_mesh.h"
#include "engine/render/opengl/tsg_effect_model.h"
#include "platform/gl_context.h"
#include "platform/message_queue.h"
#include "player/sdk/box2f.h"
#include "player/runtime/first_draw_times.h"
#include "player/sdk/color.h"
#include "tests/content/show_player.h"

#include <GL/gl.h>

namespace {

struct ReleaseDriver {
    void operator()(OpenGLDriverC* driver) const { DataObjectI::release(driver); }
};
using Driver = std::unique_ptr<OpenGLDriverC, ReleaseDriver>;

Driver make_driver()
{
    Driver driver(new OpenGLDriverC());
    const Box2fC box(Vec2fC(0, 0), Vec2fC(800, 600));
    driver->get_view_area()->set_layout(box);
    driver->get_view_area()->set_viewport(box);
    if (!driver->init_device(nullptr, nullptr, 1, DEVICE_MODE_WINDOW, 800, 600, 0, nullptr))
        return nullptr;
    return driver;
}

void pump()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

void BM_PlayerFrameOnDevice(benchmark::State& state)
{
    Driver driver = make_driver();
    if (!driver) {
        state.SkipWithError("no GL window (no display?)");
        return;
    }
    const ColorC clear(0.1f, 0.2f, 0.3f, 1.0f);
    for (auto _ : state) {
        driver->activate();
        driver->begin_frame();
        driver->clear(DEVICE_CLEAR_COLOR | DEVICE_CLEAR_DEPTH | DEVICE_CLEAR_STENCIL, &clear, 1.0f, 0);
        driver->begin_draw();
        driver->end_draw();
        driver->end_frame();
        driver->flush();
        glFinish();
        pump();
    }
}
BENCHMARK(BM_PlayerFrameOnDevice)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The built show as the player plays it, each frame swapped, after the
// player's preparation has drawn each scene once (its first draws, which
// compile the driver's code, belong to the start-up, not to a frame). Each
// frame moves on by the golden fraction of the show's length, so any run of
// frames, however few a repetition takes, lands evenly over every scene.
void BM_ShowFrame(benchmark::State& state)
{
    std::ifstream in(DUSK_CONTENT_DIR "/demo.dmo", std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ShowFramePlayerC player;
    if (bytes.empty() || player.load_document_memory(bytes.data(), static_cast<int>(bytes.size())) != 0) {
        state.SkipWithError("the built show did not load");
        return;
    }
    if (!player.open()) {
        state.SkipWithError("no GL window (no display?)");
        return;
    }
    player.prepare();
    glFinish();
    pump();
    const int step = static_cast<int>(SHOW_LENGTH * 0.6180339887);
    int time = 0;
    for (auto _ : state) {
        player.play(time);
        glFinish();
        pump();
        time = (time + step) % SHOW_LENGTH;
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ShowFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// The first frame at each time an effect of the built show is first drawn
// (the cuts), each in a fresh window and context: drawn at once (0), or
// after the player's preparation (1), which draws them unshown before its
// clock starts. The largest of them is the longest the music runs on
// between two frames of a first play. Run with MESA_SHADER_CACHE_DISABLE=true
// for a first play on a fresh machine; "cache_off" says whether it was.
void BM_FirstFrameAtEachCut(benchmark::State& state)
{
    std::ifstream in(DUSK_CONTENT_DIR "/demo.dmo", std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const char* cache = std::getenv("MESA_SHADER_CACHE_DISABLE");
    double largest = 0.0;
    double total = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        auto player = std::make_unique<ShowFramePlayerC>();
        if (bytes.empty() || player->load_document_memory(bytes.data(), static_cast<int>(bytes.size())) != 0) {
            state.SkipWithError("the built show did not load");
            return;
        }
        if (!player->open()) {
            state.SkipWithError("no GL window (no display?)");
            return;
        }
        if (state.range(0) == 1) {
            player->prepare();
            glFinish();
        }
        pump();
        state.ResumeTiming();
        for (int time : first_draw_times(player->get_scene())) {
            const auto start = std::chrono::steady_clock::now();
            player->play(time);
            glFinish();
            pump();
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            largest = std::max(largest, ms);
            total += ms;
        }
        state.PauseTiming();
        player.reset();
        state.ResumeTiming();
    }
    const auto runs = static_cast<double>(state.iterations());
    state.counters["largest_ms"] = largest;
    state.counters["mean_cuts_ms"] = total / runs;
    state.counters["cache_off"] = cache != nullptr && std::string(cache) == "true" ? 1 : 0;
}
BENCHMARK(BM_FirstFrameAtEachCut)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reference: the same window's context made current once, then only a clear
// and a swap per frame.
void BM_BareClearAndSwap(benchmark::State& state)
{
    Driver driver = make_driver();
    if (!driver) {
        state.SkipWithError("no GL window (no display?)");
        return;
    }
    driver->activate();
    HDC hdc = wglGetCurrentDC();
    for (auto _ : state) {
        glClearColor(0.1f, 0.2f, 0.3f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        SwapBuffers(hdc);
        glFinish();
        pump();
    }
}
BENCHMARK(BM_BareClearAndSwap)->Unit(benchmark::kMicrosecond)->UseRealTime();

// A grid of n x n cells, two triangles each, over the whole view.
TsgSmartPointer<TsgTriMesh> make_view_grid(int triangles)
{
    const int n = std::max(1, static_cast<int>(std::sqrt(triangles / 2.0)));
    auto* pPoints = new TsgSmartVector3fDataContainer;
    auto* pIndices = new TsgSmartIntDataContainer;
    for (int y = 0; y <= n; ++y) {
        for (int x = 0; x <= n; ++x) {
            pPoints->GetArray().push_back({2.0f * x / n - 1.0f, 2.0f * y / n - 1.0f, 0.0f});
        }
    }
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            const int i = y * (n + 1) + x;
            pIndices->GetArray().insert(pIndices->GetArray().end(), {i, i + 1, i + n + 1, i + 1, i + n + 2, i + n + 1});
        }
    }
    return new TsgTriMesh(static_cast<int>(pPoints->GetCount()), pPoints, nullptr, nullptr, nullptr,
                          pIndices->GetCount() / 3, pIndices, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                          nullptr);
}

// One mesh drawn and finished per iteration, checked (the Model effect's
// draw) or bare (glDrawElements straight on the same arrays).
void mesh_draw(benchmark::State& state, bool bChecked)
{
    Driver driver = make_driver();
    if (!driver) {
        state.SkipWithError("no GL window (no display?)");
        return;
    }
    driver->activate();
    TsgSmartPointer<TsgTriMesh> spMesh = make_view_grid(static_cast<int>(state.range(0)));
    const TsgSmartIntDataContainer& indices = *spMesh->GetIndexContainer();
    const auto iCount = static_cast<GLsizei>(spMesh->GetDrawnIndexCount());
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, spMesh->GetVertexContainer()->GetData());
    for (auto _ : state) {
        if (bChecked) {
            TsgEffectModel::DrawMesh(spMesh.Get());
        } else {
            glDrawElements(GL_TRIANGLES, iCount, GL_UNSIGNED_INT, indices.GetData());
        }
        glFinish();
    }
    glDisableClientState(GL_VERTEX_ARRAY);
    state.SetItemsProcessed(state.iterations() * iCount);
}
BENCHMARK_CAPTURE(mesh_draw, checked, true)->Arg(2000)->Arg(200000)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(mesh_draw, bare, false)->Arg(2000)->Arg(200000)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
