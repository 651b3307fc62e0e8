/*
 * Keeps render buffers that importers share whenever their scenes round to the same size. Each
 * importer holds only an index into one process-wide entry list. Adding or removing an importer,
 * or calling invalidate(), just clears a flag; the next bring_up_to_date() rebuilds the list and
 * hands out fresh indices. Indices and pointers from get_entry() are good only until such a
 * rebuild, so a caller brings the state up to date first and looks up its entry afterwards.
 */
#include "player/runtime/scene_image_buffers.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "platform/gl_context.h"
#include "player/document/scene.h"
#include "player/sdk/device_registry.h"
#include "player/runtime/nested_scene.h"
#include "player/runtime/scene_image_importer.h"
#include "player/sdk/graphics_driver.h"
#include "player/sdk/render_target.h"

namespace {

constexpr int FALLBACK_MAX_TEXTURE_SIZE = 2048;

// The importers are borrowed pointers that their destructors take out again, while the entries own
// their buffers. An entry's position is the index its importers store, so entries must not be
// reordered outside a rebuild.
struct SharedStateS {
    std::vector<SceneImageImporterC*> m_aImporters;
    std::vector<SceneImageBuffersC::EntryS> m_aEntries;
    bool m_bUpToDate = false;
};

// Built on first use, so an importer created during static initialisation still finds a
// constructed list.
SharedStateS& state()
{
    static SharedStateS shared;
    return shared;
}

void release_buffers(std::vector<SceneImageBuffersC::EntryS>& entries)
{
    for (SceneImageBuffersC::EntryS& entry : entries)
        DataObjectI::release(entry.m_pBuffer);
    entries.clear();
}

}  // namespace

int scene_buffer_side(int n, int max_size)
{
    // std::clamp is undefined when its upper bound lies below its lower one, so max_size has to
    // reach 1 first.
    if (max_size < 1)
        max_size = 1;
    // Without the lower bound an n of 0 would come out as a side of 0.
    n = std::clamp(n, 1, max_size);
    // Smallest power of two at or above n, from n's lowest set bit; n is at
    // most max_size, so this stays well inside the int range.
    long long p = n & -n;
    // Doubling a single bit keeps p a power of two: 600 has the lowest bit 8, and p runs 16, 32
    // and on to 1024. An n that is itself a power of two skips the loop.
    while (p < n)
        p *= 2;
    const long long half = p / 2;
    long long side = (n - half < (p - n) / 2) ? half : p;
    // Matters when max_size is not a power of two: with a limit of 3000, an n of 3000 goes up to
    // 4096 and is halved to 2048.
    while (side > max_size && side > 1)
        side /= 2;
    return static_cast<int>(side);
}

int current_max_texture_size()
{
    if (!wglGetCurrentContext())
        return FALLBACK_MAX_TEXTURE_SIZE;
    // A failing glGetIntegerv leaves size untouched, so this 0 leads to the fallback.
    GLint size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    return size > 0 ? size : FALLBACK_MAX_TEXTURE_SIZE;
}

void SceneImageBuffersC::add_importer(SceneImageImporterC* importer)
{
    std::vector<SceneImageImporterC*>& importers = state().m_aImporters;
    if (!importer || std::find(importers.begin(), importers.end(), importer) != importers.end())
        return;
    importers.push_back(importer);
    state().m_bUpToDate = false;
}

void SceneImageBuffersC::remove_importer(SceneImageImporterC* importer)
{
    std::vector<SceneImageImporterC*>& importers = state().m_aImporters;
    auto it = std::find(importers.begin(), importers.end(), importer);
    if (it == importers.end())
        return;
    importers.erase(it);
    state().m_bUpToDate = false;
    // No importer is left to trigger the rebuild that otherwise frees unused buffers.
    if (importers.empty())
        release_all();
}

// Buffers and indices stay as they are until the next bring_up_to_date(), so repeated calls cost
// nothing more.
void SceneImageBuffersC::invalidate() { state().m_bUpToDate = false; }

bool SceneImageBuffersC::is_up_to_date() { return state().m_bUpToDate; }

void SceneImageBuffersC::release_all() { release_buffers(state().m_aEntries); }

const SceneImageBuffersC::EntryS* SceneImageBuffersC::get_entry(int index)
{
    const std::vector<EntryS>& entries = state().m_aEntries;
    return index >= 0 && static_cast<size_t>(index) < entries.size() ? &entries[static_cast<size_t>(index)] : nullptr;
}

int SceneImageBuffersC::get_entry_count() { return static_cast<int>(state().m_aEntries.size()); }

int SceneImageBuffersC::get_importer_count() { return static_cast<int>(state().m_aImporters.size()); }

void SceneImageBuffersC::bring_up_to_date(DeviceRegistryC* devices)
{
    SharedStateS& shared = state();
    if (shared.m_bUpToDate)
        return;
    shared.m_bUpToDate = true;

    auto* driver = devices ? static_cast<GraphicsDriverC*>(devices->get_by_super_class(SUPER_CLASS_GRAPHICS_DRIVER))
                           : nullptr;
    const int max_size = current_max_texture_size();

    // 1. The sizes in use now.
    std::vector<EntryS> entries;
    for (SceneImageImporterC* importer : shared.m_aImporters) {
        SceneC* scene = importer->get_flag() ? linked_scene(importer->get_linked_file()) : nullptr;
        if (!scene || !driver) {
            // Index -1 makes get_entry() answer null, so this importer neither renders nor binds
            // anything.
            importer->set_buffer_index(-1);
            continue;
        }
        const int width = scene_buffer_side(scene->get_width(), max_size);
        const int height = scene_buffer_side(scene->get_height(), max_size);
        // With a limit of 2048, scenes of 600 x 500 and 520 x 480 both come to 512 x 512 and get
        // the same index.
        auto same = std::find_if(entries.begin(), entries.end(),
                                 [&](const EntryS& e) { return e.m_iWidth == width && e.m_iHeight == height; });
        if (same == entries.end()) {
            entries.push_back({nullptr, width, height});
            same = entries.end() - 1;
        }
        importer->set_buffer_index(static_cast<int>(same - entries.begin()));
    }

    // 2. and 3. Buffers of sizes still in use move over; the rest go.
    for (EntryS& entry : entries) {
        auto old = std::find_if(shared.m_aEntries.begin(), shared.m_aEntries.end(), [&](const EntryS& e) {
            return e.m_iWidth == entry.m_iWidth && e.m_iHeight == entry.m_iHeight;
        });
        if (old != shared.m_aEntries.end()) {
            entry.m_pBuffer = old->m_pBuffer;
            // Ownership has moved to the new entry; left in the old list, the buffer would be
            // released just below while still in use.
            shared.m_aEntries.erase(old);
        }
    }
    release_buffers(shared.m_aEntries);

    // 4. New buffers for the new sizes.
    if (!driver)
        return;
    for (EntryS& entry : entries) {
        if (entry.m_pBuffer)
            continue;
        entry.m_pBuffer = driver->create_buffer();
        if (entry.m_pBuffer && !entry.m_pBuffer->init(RENDER_TARGET_TEXTURE, entry.m_iWidth, entry.m_iHeight)) {
            // The entry itself stays, with a null buffer, because the indices already handed out
            // count on its position.
            DataObjectI::release(entry.m_pBuffer);
            entry.m_pBuffer = nullptr;
        }
    }
    shared.m_aEntries = std::move(entries);
}
