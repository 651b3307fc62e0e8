/*
 * Renders a linked scene into a shared buffer and lends that buffer's texture out as an image.
 * Each instance lists itself with SceneImageBuffersC for its lifetime and is given the index by
 * which update() and bind_texture() find the buffer. update() has to run before bind_texture(),
 * and since scenes of equal rounded size draw into the same buffer, the texture shows whichever of
 * them was rendered last.
 */
#include "player/runtime/scene_image_importer.h"

#include <cstdio>

#include "player/document/scene.h"
#include "player/sdk/device_registry.h"
#include "player/runtime/nested_scene.h"
#include "player/runtime/scene_image_buffers.h"
#include "player/sdk/chunk_fields.h"
#include "player/sdk/chunk_loop.h"
#include "player/sdk/file_handle.h"
#include "player/sdk/graphics_driver.h"
#include "player/sdk/render_target.h"
#include "player/sdk/view_area.h"

namespace {

constexpr uint32_t CHUNK_VERSION = 1;
// Colour, depth and stencil, as the player clears its frames.
constexpr int CLEAR_FLAGS = 15;

// get_info's text, shared by every instance.
char g_aInfo[256];

}  // namespace

SceneImageImporterDescC* SceneImageImporterDescC::instance()
{
    static SceneImageImporterDescC desc;
    return &desc;
}

SceneImageImporterC::SceneImageImporterC() { SceneImageBuffersC::add_importer(this); }

// A snapshot shell is listed like a full importer, so the shared buffers are not all released
// while a shell is still alive.
SceneImageImporterC::SceneImageImporterC(DocObjectI* source)
{
    set_source(source);
    SceneImageBuffersC::add_importer(this);
}

// Without this the list would keep a dangling pointer, which the next rebuild would call through.
SceneImageImporterC::~SceneImageImporterC() { SceneImageBuffersC::remove_importer(this); }

SceneImageImporterC* SceneImageImporterC::create() { return new SceneImageImporterC(); }

DocObjectI* SceneImageImporterC::create_from(DocObjectI* source) { return new SceneImageImporterC(source); }

// Null, an object of another class or the importer itself leaves everything unchanged.
void SceneImageImporterC::copy(const DocObjectI* other)
{
    const auto* importer = dynamic_cast<const SceneImageImporterC*>(other);
    if (!importer || importer == this)
        return;
    // The file handle is shared, not cloned. The buffer index goes with it because it names the
    // buffer sized for that file's scene.
    m_pFile = importer->m_pFile;
    m_sName = importer->m_sName;
    m_iBufferIndex = importer->m_iBufferIndex;
}

void SceneImageImporterC::restore(const DocObjectI* other) { copy(other); }

int SceneImageImporterC::save(ChunkWriterI* writer)
{
    ChunkFieldWriterC out(writer);
    writer->begin_chunk(CHUNK_DATA, CHUNK_VERSION);
    const uint32_t index = m_pFile ? static_cast<uint32_t>(m_pFile->get_save_index()) : NO_FILE;
    // load() reads the fields in this same order, name first and index second, so the two must
    // change together.
    out.string(m_sName, NAME_MAX_LENGTH)(index);
    writer->end_chunk();
    return out.result();
}

int SceneImageImporterC::load(ChunkFileReaderC* reader)
{
    return load_versioned_chunks(reader, CHUNK_VERSION, [&](uint32_t id) -> int {
        int loaded = CHUNK_OK;
        if (id == CHUNK_DATA) {
            uint32_t index = NO_FILE;
            ChunkFieldReaderC in(reader);
            in.string(m_sName, NAME_MAX_LENGTH + 1)(index);
            // The patch below gives the reader the address of m_pFile, so this importer must stay
            // alive until the patches are applied.
            loaded = in.result();
            // The document reader stores that entry's handle here after the last chunk.
            if (loaded == CHUNK_OK && index != NO_FILE)
                reader->add_file_patch(&m_pFile, static_cast<int>(index));
        }
        return loaded;
    });
}

void SceneImageImporterC::set_flag(uint8_t flag)
{
    ImageImportableI::set_flag(flag);
    // A rebuild gives a buffer only to importers whose get_flag() is not zero, so a new flag can
    // add or drop one.
    SceneImageBuffersC::invalidate();
}

void SceneImageImporterC::set_linked_file(FileHandleC* file)
{
    m_pFile = file;
    // The new scene may need another size, and until the rebuild the index still refers to the old
    // file's buffer.
    SceneImageBuffersC::invalidate();
}

bool SceneImageImporterC::init_new(ImportHostI*)
{
    m_sName = "Scene to Image";
    return true;
}

void SceneImageImporterC::initialize(int reason, DeviceRegistryC* devices, TickClockC*)
{
    if (reason == INIT_PLAYBACK)
        SceneImageBuffersC::bring_up_to_date(devices);
}

// The text lasts only until another instance's call overwrites it, so a caller that keeps it must
// copy it.
const char* SceneImageImporterC::get_info()
{
    if (SceneC* scene = linked_scene(m_pFile))
        std::snprintf(g_aInfo, sizeof(g_aInfo), "%d x %d", scene->get_width(), scene->get_height());
    return g_aInfo;
}

int SceneImageImporterC::get_duration(TickClockC*)
{
    SceneC* scene = linked_scene(m_pFile);
    return scene ? scene->get_length() : 0;
}

float SceneImageImporterC::get_end_time(TickClockC*)
{
    SceneC* scene = linked_scene(m_pFile);
    if (!scene)
        return 0.0f;
    // Both factors become floats first, so the product cannot overflow an int and the division
    // keeps its fraction: length 5 and accuracy 128 give 2.5.
    return static_cast<float>(scene->get_length()) * static_cast<float>(scene->get_accuracy()) / 256.0f;
}

float SceneImageImporterC::get_width()
{
    SceneC* scene = linked_scene(m_pFile);
    return scene ? static_cast<float>(scene->get_width()) : 0.0f;
}

float SceneImageImporterC::get_height()
{
    SceneC* scene = linked_scene(m_pFile);
    return scene ? static_cast<float>(scene->get_height()) : 0.0f;
}

void SceneImageImporterC::bind_texture(GraphicsDriverC* device, int flags)
{
    // The entry is null for index -1, and its buffer is null when none could be made; in both
    // cases this call does nothing.
    const SceneImageBuffersC::EntryS* entry = SceneImageBuffersC::get_entry(m_iBufferIndex);
    if (entry && entry->m_pBuffer)
        entry->m_pBuffer->bind_texture(device, flags);
}

void SceneImageImporterC::update(int time, DeviceRegistryC* devices, TickClockC* time_context)
{
    // Has to come before get_entry(), as it may change m_iBufferIndex and replace the entry list.
    // When nothing is out of date it costs one flag check.
    SceneImageBuffersC::bring_up_to_date(devices);
    SceneC* scene = linked_scene(m_pFile);
    const SceneImageBuffersC::EntryS* entry = SceneImageBuffersC::get_entry(m_iBufferIndex);
    RenderTargetC* buffer = entry ? entry->m_pBuffer : nullptr;
    auto* driver = devices ? static_cast<GraphicsDriverC*>(devices->get_by_super_class(SUPER_CLASS_GRAPHICS_DRIVER))
                           : nullptr;
    if (!scene || !buffer || !driver)
        return;
    // The scene is drawing this image itself: its buffer is in use further up.
    NestedSceneGuardC guard(scene);
    // The driver has not been touched yet, so leaving here needs no restoring.
    if (!guard.entered())
        return;

    RenderTargetC* previous = driver->set_render_target(buffer);
    // In state 1 the drawing is skipped, but the previous target must still be put back at the
    // end.
    if (buffer->get_state() != 1) {
        auto* view = static_cast<ViewAreaC*>(driver->query_interface(SUPER_CLASS_VIEW_AREA));
        Box2fC viewport;
        Box2fC layout;
        // The boxes are copied rather than kept as pointers, since the setters below may change
        // what the pointers refer to.
        if (view) {
            viewport = *view->get_viewport();
            layout = *view->get_layout();
        }
        driver->begin_frame();
        const Box2fC whole(Vec2fC(0.0f, 0.0f),
                           Vec2fC(static_cast<float>(scene->get_width()), static_cast<float>(scene->get_height())));
        if (view) {
            view->set_viewport(whole);
            view->set_layout(whole);
        }
        driver->clear(CLEAR_FLAGS, scene->get_clear_color(), 1.0f, 0);
        driver->begin_draw();
        // If a layer leads to another importer's update(), that call switches the target and puts
        // this buffer back before it returns, so targets nest like a stack.
        draw_scene_layers(scene, time, devices, time_context);
        if (view) {
            view->set_viewport(viewport);
            view->set_layout(layout);
        }
        driver->end_draw();
        driver->end_frame();
        driver->flush();
    }
    // Comes after end_frame() and flush(), so that those still act on the buffer.
    driver->set_render_target(previous);
}
