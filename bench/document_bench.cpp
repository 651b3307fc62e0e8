// A document of many animated effects: loaded from a file and from memory
// against reading its bytes, and its chunks read field by field, against a
// copy of the same bytes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "device/opengl/opengl_driver.h"
#include "player/document/file_list.h"
#include "player/document/layer.h"
#include "player/document/mem_chunk_writer.h"
#include "player/document/scene.h"
#include "player/sdk/class_registry.h"
#include "player/sdk/device_registry.h"
#include "player/runtime/document_reader.h"
#include "player/runtime/document_writer.h"
#include "device/opengl/opengl_driver_desc.h"
#include "player/runtime/scene_effect.h"
#include "player/sdk/active_range.h"
#include "player/sdk/chunk_reader.h"
#include "player/sdk/vector2_parameter.h"

namespace {

// Together these make 60 * 10000 = 600000 position keys, so the keys set the document's size and
// the cost of loading it.
constexpr int kEffects = 60;
constexpr int kKeysPerEffect = 10000;

// Built on the first call and not deleted, so the readers that hold its address can use it until
// the process ends. It knows the effect class and the driver class that document() puts into the
// file. The two load benchmarks pass it to their readers; the field walks do without it, as they
// build no objects.
ClassRegistryC& registry()
{
    static ClassRegistryC* s_pRegistry = [] {
        auto* r = new ClassRegistryC();
        r->register_internal_class(SceneEffectDescC::instance());
        r->register_internal_class(opengl_driver_class_desc());
        return r;
    }();
    return *s_pRegistry;
}

// The second key lies at 1 << 29 = 536870912, far past the last position key at 9999 * 40 =
// 399960, so the range spans the whole animation.
void always_on(ActiveRangeC* range)
{
    range->set_start(0);
    range->add_key(0);
    range->add_key(1 << 29);
}

// The same document twice: path names a file holding exactly these bytes, so the file and memory
// benchmarks work on equal input.
struct Document {
    std::vector<uint8_t> bytes;
    std::string path;
};

// The first caller pays for building the document and writing its file. Each benchmark calls this
// above its timing loop, so that cost is not measured, and later calls return the same object.
const Document& document()
{
    static const Document s_doc = [] {
        Document doc;
        SceneC scene;
        scene.set_settings(800, 600, 0x50000, 120, 8, 4);
        LayerC* layer = LayerC::create_layer(&scene);
        always_on(layer->get_active_range());
        scene.add_layer(layer);
        for (int e = 0; e < kEffects; ++e) {
            auto* effect = new SceneEffectC();
            always_on(effect->get_active_range());
            layer->insert_effect(effect);
            Vector2ParameterC* position = effect->position();
            position->add_flags(ParameterI::FLAG_ANIMATED);
            for (int k = 0; k < kKeysPerEffect; ++k) {
                // x cycles through 0 to 12 and y is the effect's number, so neighbouring keys
                // differ. For e = 3 and k = 14 the value is (1, 3), set at time 560.
                const Vec2fC v{static_cast<float>(k % 13), static_cast<float>(e)};
                position->set_value(k * 40, &v);
            }
        }
        DeviceRegistryC devices;
        devices.add_device(new OpenGLDriverC());
        MemChunkWriterC writer;
        // The source only points at the locals above, so they must live until write_document
        // returns. A failed write aborts the run, since every benchmark here needs the bytes.
        DocumentSourceC source;
        source.m_pScene = &scene;
        source.m_pDevices = &devices;
        source.m_sMusicFileName = "music.mp3";
        if (write_document(&writer, source) != 0)
            std::abort();
        doc.bytes = writer.bytes();
        // A TMPDIR that is unset or empty falls back to /tmp.
        const char* tmp = std::getenv("TMPDIR");
        // One file per run: runs side by side must not write each other's.
        doc.path = std::string(tmp && *tmp ? tmp : "/tmp") + "/dusk_bench_document." + std::to_string(getpid()) +
                   ".dmo";
        std::FILE* f = std::fopen(doc.path.c_str(), "wb");
        if (!f || std::fwrite(doc.bytes.data(), 1, doc.bytes.size(), f) != doc.bytes.size())
            std::abort();
        // Closing flushes what stdio still buffers, so the file is complete before a benchmark
        // opens it.
        std::fclose(f);
        // Removed at exit, from room that outlives the document.
        static char s_path[4096];
        // atexit takes a plain function, so the lambda can't capture the path and reads it from
        // static storage. s_doc's destructor is registered only after this initializer returns and
        // so runs before the handler, when doc.path would already be gone.
        std::snprintf(s_path, sizeof s_path, "%s", doc.path.c_str());
        std::atexit([] { std::remove(s_path); });
        return doc;
    }();
    return s_doc;
}

// What a load fills; released outside the timing.
struct Loaded {
    SceneC scene;
    FileListC files;
    DeviceRegistryC devices;
    std::string music;
    std::string device_name;
    ClassIdC default_device;

    // Expects a reader already opened with the document's signature. The target points at this
    // object's own members, so what is loaded lives as long as this object. The code is returned
    // as it comes, for loaded_ok to judge.
    int read(ChunkFileReaderC& reader)
    {
        DocumentTargetC target;
        target.m_pScene = &scene;
        target.m_pFileList = &files;
        target.m_pDevices = &devices;
        target.m_pMusicFileName = &music;
        target.m_pDeviceName = &device_name;
        target.m_pDefaultDevice = &default_device;
        return read_document(&reader, target);
    }
};

// CHUNK_END and CHUNK_NONE pass as well as CHUNK_OK, so a load that finishes on either is not
// reported as an error.
bool loaded_ok(int result) { return result == CHUNK_OK || result == CHUNK_END || result == CHUNK_NONE; }

// Reference: the document's bytes read from its file as the loader's file
// path reads them (size by seek, a fresh buffer, one fread, released after).
void BM_DocumentReadBytes(benchmark::State& state)
{
    const Document& doc = document();
    for (auto _ : state) {
        std::FILE* f = std::fopen(doc.path.c_str(), "rb");
        // Starting at -1 lets one test below catch both a failed seek, which leaves it unchanged,
        // and a failed ftell, which returns -1.
        long size = -1;
        if (f && std::fseek(f, 0, SEEK_END) == 0)
            size = std::ftell(f);
        if (!f || size < 0 || std::fseek(f, 0, SEEK_SET) != 0) {
            if (f)
                std::fclose(f);
            state.SkipWithError("the file did not open");
            // SkipWithError does not leave the loop by itself; without the break the code below
            // would go on with a null file or a bad size.
            break;
        }
        // A plain new[] leaves the bytes unset, so no clearing pass is timed; make_unique would
        // zero them first.
        std::unique_ptr<uint8_t[]> buffer(new uint8_t[size_t(size)]);
        const size_t got = std::fread(buffer.get(), 1, size_t(size), f);
        std::fclose(f);
        if (got != doc.bytes.size())
            state.SkipWithError("short read");
        benchmark::DoNotOptimize(buffer.get());
    }
    // Each benchmark of the document counts its full size per iteration, so their bytes per second
    // compare directly.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(doc.bytes.size()));
}
BENCHMARK(BM_DocumentReadBytes)->Unit(benchmark::kMillisecond);

void BM_DocumentLoadFile(benchmark::State& state)
{
    const Document& doc = document();
    for (auto _ : state) {
        // A fresh target for each load, so none starts with a filled scene. It is on the heap so
        // that it can be released early, under the pause, while the reader is still in scope; the
        // reader's own release is timed, like the buffer's in the reference.
        auto loaded = std::make_unique<Loaded>();
        ChunkFileReaderC reader(&registry());
        int result = reader.open(doc.path.c_str(), DOCUMENT_SIGNATURE, DOCUMENT_SIGNATURE_LENGTH);
        // A failed open keeps its code in result and skips the read, so the check below sees
        // whichever step came last.
        if (result == CHUNK_OK)
            result = loaded->read(reader);
        if (!loaded_ok(result))
            state.SkipWithError("the document did not load");
        state.PauseTiming();
        loaded.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(doc.bytes.size()));
}
BENCHMARK(BM_DocumentLoadFile)->Unit(benchmark::kMillisecond);

void BM_DocumentLoadMemory(benchmark::State& state)
{
    const Document& doc = document();
    for (auto _ : state) {
        auto loaded = std::make_unique<Loaded>();
        MemChunkReaderC reader(&registry());
        // The size is passed as 32 bits, so the document must stay below 4 GiB.
        int result = reader.open_memory(doc.bytes.data(), static_cast<uint32_t>(doc.bytes.size()),
                                        DOCUMENT_SIGNATURE, DOCUMENT_SIGNATURE_LENGTH);
        if (result == CHUNK_OK)
            result = loaded->read(reader);
        if (!loaded_ok(result))
            state.SkipWithError("the document did not load");
        state.PauseTiming();
        loaded.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(doc.bytes.size()));
}
BENCHMARK(BM_DocumentLoadMemory)->Unit(benchmark::kMillisecond);

// Every top-level chunk opened, its data read field by field (4 bytes at a
// time), and closed: the reader's own cost per field.
int64_t read_fields(ChunkFileReaderC& reader)
{
    // Adding up the first byte of each field gives the reads a result that the caller can keep
    // alive.
    int64_t sum = 0;
    while (reader.open_chunk() == CHUNK_OK) {
        uint32_t left = reader.get_chunk_size();
        uint8_t field[4];
        // A chunk of 10 bytes gives two reads of 4 and leaves 2 for the tail read below; an empty
        // chunk reads nothing. A failed read leaves at least 4, which skips the tail. Anything
        // nested in the chunk is read as plain data.
        while (left >= 4 && reader.read(field, 4) == CHUNK_OK) {
            sum += field[0];
            left -= 4;
        }
        if (left < 4 && left > 0)
            reader.read(field, left);
        if (reader.close_chunk() != CHUNK_OK)
            break;
    }
    return sum;
}

void BM_ChunkFieldsMemory(benchmark::State& state)
{
    const Document& doc = document();
    for (auto _ : state) {
        MemChunkReaderC reader;
        reader.open_memory(doc.bytes.data(), static_cast<uint32_t>(doc.bytes.size()), DOCUMENT_SIGNATURE,
                           DOCUMENT_SIGNATURE_LENGTH);
        benchmark::DoNotOptimize(read_fields(reader));
        // The walk returns only a sum, so the end position shows whether it covered the document;
        // one that stopped early would otherwise pass for a fast one.
        if (reader.get_position() != doc.bytes.size())
            state.SkipWithError("the walk stopped early");
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(doc.bytes.size()));
}
BENCHMARK(BM_ChunkFieldsMemory)->Unit(benchmark::kMillisecond);

// The same walk as in memory, with opening the file inside the timing, so the gap between the two
// is what the file path adds.
void BM_ChunkFieldsFile(benchmark::State& state)
{
    const Document& doc = document();
    for (auto _ : state) {
        ChunkFileReaderC reader;
        reader.open(doc.path.c_str(), DOCUMENT_SIGNATURE, DOCUMENT_SIGNATURE_LENGTH);
        benchmark::DoNotOptimize(read_fields(reader));
        if (reader.get_position() != doc.bytes.size())
            state.SkipWithError("the walk stopped early");
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(doc.bytes.size()));
}
BENCHMARK(BM_ChunkFieldsFile)->Unit(benchmark::kMillisecond);

// Reference: the document's bytes copied once, into room that is mapped
// already (written once before the timing) and reused.
void BM_DocumentCopyBytes(benchmark::State& state)
{
    const Document& doc = document();
    std::unique_ptr<uint8_t[]> copy(new uint8_t[doc.bytes.size()]);
    std::memset(copy.get(), 0, doc.bytes.size());
    for (auto _ : state) {
        std::memcpy(copy.get(), doc.bytes.data(), doc.bytes.size());
        // Nothing reads the copy, so the compiler could drop the memcpy; exposing the pointer and
        // then clobbering memory makes its writes count as used.
        benchmark::DoNotOptimize(copy.get());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(doc.bytes.size()));
}
BENCHMARK(BM_DocumentCopyBytes)->Unit(benchmark::kMillisecond);

// For the record: the same copy into room taken afresh each time (a block
// this large the C library maps anew, so each page faults as it is first
// written), released outside the timing.
void BM_DocumentCopyBytesFresh(benchmark::State& state)
{
    const Document& doc = document();
    for (auto _ : state) {
        // Left unset, so the memcpy is the first to write these pages and their faults fall inside
        // the timing.
        std::unique_ptr<uint8_t[]> copy(new uint8_t[doc.bytes.size()]);
        std::memcpy(copy.get(), doc.bytes.data(), doc.bytes.size());
        benchmark::DoNotOptimize(copy.get());
        benchmark::ClobberMemory();
        state.PauseTiming();
        copy.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(doc.bytes.size()));
}
BENCHMARK(BM_DocumentCopyBytesFresh)->Unit(benchmark::kMillisecond);

}  // namespace
