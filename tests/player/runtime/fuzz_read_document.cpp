// Fuzz target: reads arbitrary chunk data as a whole player document with
// classes of every kind registered, then evaluates every file link and
// parameter and writes the document again. The input follows a device
// chunk, so a load that succeeds shows no box.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "player/document/file_list.h"
#include "player/document/layer.h"
#include "player/document/scene.h"
#include "player/sdk/device_registry.h"
#include "player/sdk/file_handle.h"
#include "player/sdk/tick_clock.h"
#include "tests/player/document/fake_classes.h"
#include "tests/player/runtime/fuzz_document_support.h"

namespace {

const int kTimes[] = {-100000, -1, 0, 1, 999, 1000, 4096, 1 << 30};

void exercise(SceneC& scene, FileListC& files)
{
    TickClockC clock(scene.get_tempo(), scene.get_beats(), scene.get_accuracy());
    for (int l = 0; l < scene.get_layer_count(); ++l) {
        LayerC* layer = scene.get_layer(l);
        for (int e = 0; e < layer->get_effect_count(); ++e) {
            auto* effect = dynamic_cast<FakeEffectC*>(layer->get_effect(e));
            if (!effect)
                std::abort();
            for (int t : kTimes) {
                float size = 0.0f;
                effect->size()->get_value(t, size);
                FileHandleC* file = nullptr;
                int local_time = 0;
                effect->picture()->get_value(t, file, local_time);
                // A patched link points at an entry of this document's list.
                bool listed = file == nullptr;
                for (int i = 0; i < files.get_file_count() && !listed; ++i)
                    listed = files.get_file(i) == file;
                if (!listed)
                    std::abort();
                effect->picture()->get_duration(t, &clock);
                effect->picture()->get_start_time(t, &clock);
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::vector<uint8_t> prefix = fuzz_device_prefix(FAKE_DEVICE_CLASS, "Fake Device", {0, 0, 0, 0});
    FakeClassesC classes;
    FuzzDocumentC document;
    if (!document.read(&classes.registry, prefix, data, size))
        return 0;
    exercise(document.scene, document.files);
    document.write();
    return 0;
}
