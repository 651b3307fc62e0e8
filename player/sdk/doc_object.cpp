/*
 * Gives document objects their lifetime and snapshot behaviour: duplicate() fills a fresh object
 * through copy(), while clone() fills a shell tied to its source through restore(), which may
 * share parts.
 */
#include "player/sdk/doc_object.h"

#include <atomic>

#include "player/sdk/undo_recorder.h"

namespace {

std::atomic<uint64_t> g_iLastOrigin{0};

}  // namespace

void DocObjectI::set_source(DocObjectI* source)
{
    m_pSource = source;
    if (!source) {
        m_iOrigin = 0;
        return;
    }
    // The first snapshot gives the live object its number; counting starts at 1 because 0 means
    // none.
    if (source->m_iOrigin == 0)
        source->m_iOrigin = g_iLastOrigin.fetch_add(1, std::memory_order_relaxed) + 1;
    m_iOrigin = source->m_iOrigin;
}

void DocObjectI::release()
{
    if (let_go_of_hold())
        delete this;
}

DocObjectI* DocObjectI::duplicate()
{
    DocObjectI* object = static_cast<DocObjectI*>(create());
    object->copy(this);
    return object;
}

DocObjectI* DocObjectI::clone()
{
    DocObjectI* object = create_from(this);
    object->restore(this);
    return object;
}

UndoRecorderI* DocObjectI::begin_edit(UndoRecorderI* recorder)
{
    UndoRecorderI* previous = m_pUndo;
    m_pUndo = recorder;
    if (recorder)
        recorder->record_snapshot(clone());
    return previous;
}
