/*
 * Hands the same reason, devices and clock first to the scene's effects, then to each file's
 * importable in list order.
 */
#include "player/runtime/scene_initializer.h"

#include "player/document/file_list.h"
#include "player/document/scene.h"
#include "player/sdk/file_handle.h"
#include "player/sdk/importable.h"
#include "player/sdk/tick_clock.h"

void SceneInitializerC::initialize_all(int reason)
{
    if (!m_pScene || !m_pFileList || !m_pDevices)
        return;
    // Lives on the stack, so the pointer passed on below is valid only until this call returns.
    TickClockC clock(m_pScene->get_tempo(), m_pScene->get_beats(), m_pScene->get_accuracy());
    m_pScene->initialize_effects(reason, m_pDevices, &clock);
    for (int i = 0; i < m_pFileList->get_file_count(); ++i) {
        FileHandleC* file = m_pFileList->get_file(i);
        ImportableI* importable = file ? file->get_importable() : nullptr;
        if (importable)
            importable->initialize(reason, m_pDevices, &clock);
    }
}
