// Fuzz target: reads arbitrary chunk data as a player document whose files
// and effects are the built-in Scene classes (besides the fakes), then
// initialises and draws it at several times through a recording driver,
// asks every importable for its references and info, and writes the
// document again. Nested scenes that link each other must end; every
// reference must be a file of the document.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "player/document/file_list.h"
#include "player/document/layer.h"
#include "player/document/scene.h"
#include "player/runtime/nested_scene.h"
#include "player/runtime/scene_effect.h"
#include "player/runtime/scene_image_importer.h"
#include "player/runtime/scene_importer.h"
#include "player/sdk/file_handle.h"
#include "player/sdk/tick_clock.h"
#include "tests/player/document/fake_classes.h"
#include "tests/player/runtime/fuzz_document_support.h"
#include "tests/player/runtime/scene_fakes.h"

namespace {

// Times before, at and after zero; doubling the last one would already overflow an int.
const int kTimes[] = {-100000, -1, 0, 1, 999, 4096, 1 << 30};

// One log shared by all drivers the descriptor creates. As a function-local static it outlives
// each input's document and the drivers in it.
SceneDeviceLogC& device_log()
{
    static SceneDeviceLogC log;
    return log;
}

struct SceneClassesC : FakeClassesC {
    SceneClassesC()
    {
        // Members are built before this body runs, so the address of driver can be registered
        // although it is declared further down.
        registry.register_internal_class(SceneImporterDescC::instance());
        registry.register_internal_class(SceneImageImporterDescC::instance());
        registry.register_internal_class(SceneEffectDescC::instance());
        registry.register_internal_class(&driver);
    }
    // The id must equal the one in the prefix of LLVMFuzzerTestOneInput; otherwise the device
    // chunk would not lead to this descriptor and its RecordingDriverC.
    FakeClassDescC driver{ClassIdC(0x60, 1), CLASS_TYPE_DEVICE_DRIVER, SUPER_CLASS_GRAPHICS_DRIVER,
                          [] { return new RecordingDriverC(&device_log()); }};
};

// Compares addresses, not contents: a copy of a listed file would not count.
bool listed(FileListC& files, FileHandleC* file)
{
    for (int i = 0; i < files.get_file_count(); ++i) {
        if (files.get_file(i) == file)
            return true;
    }
    return false;
}

void exercise(SceneC& scene, FileListC& files, DeviceRegistryC& devices)
{
    TickClockC clock(scene.get_tempo(), scene.get_beats(), scene.get_accuracy());
    // Effects and then importables are initialised once, before the first draw, with the same
    // registry and clock that the drawing uses later.
    scene.initialize_effects(1, &devices, &clock);
    for (int i = 0; i < files.get_file_count(); ++i) {
        ImportableI* importable = files.get_file(i)->get_importable();
        if (!importable)
            continue;
        importable->initialize(1, &devices, &clock);
        importable->get_info();
        const int count = importable->get_reference_count();
        for (int r = 0; r < count; ++r) {
            // Aborting turns a reference outside the document into a crash that the fuzzer
            // reports.
            if (!listed(files, importable->get_reference(r)))
                std::abort();
        }
    }
    // A corner, the centre of the 800 x 600 view set up below, and a point far outside it.
    const Vec2fC points[] = {{0, 0}, {400, 300}, {-1e30f, 5}};
    for (int t : kTimes) {
        // The log is static, so without this it would keep growing over all times and inputs.
        device_log().m_aCalls.clear();
        draw_scene_layers(&scene, t, &devices, &clock);
        for (int i = 0; i < files.get_file_count(); ++i) {
            if (ImportableI* importable = files.get_file(i)->get_importable())
                importable->update(t, &devices, &clock);
        }
        for (int l = 0; l < scene.get_layer_count(); ++l) {
            LayerC* layer = scene.get_layer(l);
            for (int e = 0; e < layer->get_effect_count(); ++e) {
                for (const Vec2fC& point : points)
                    layer->get_effect(e)->hit_test(&point);
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::vector<uint8_t> prefix = fuzz_device_prefix(ClassIdC(0x60, 1), "Recording Driver", {});
    // Declared before the document so that it is destroyed after it: the descriptors and registry
    // still exist while the loaded objects go away.
    SceneClassesC classes;
    FuzzDocumentC document;
    // Input that does not load is an ordinary outcome, not a finding.
    if (!document.read(&classes.registry, prefix, data, size))
        return 0;
    if (auto* driver =
            static_cast<RecordingDriverC*>(document.devices.get_by_super_class(SUPER_CLASS_GRAPHICS_DRIVER))) {
        // The view gets its layout and viewport before exercise() initialises or draws anything.
        const Box2fC box(Vec2fC(0, 0), Vec2fC(800, 600));
        driver->m_oView.set_layout(box);
        driver->m_oView.set_viewport(box);
    }
    exercise(document.scene, document.files, document.devices);
    // Writes the scene after all drawing, so state changed by the walk is covered too.
    document.write();
    return 0;
}
