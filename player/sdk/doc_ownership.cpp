#include "player/sdk/doc_ownership.h"

#include "player/sdk/undo_recorder.h"

namespace doc_ownership {

Take how(const DocObjectI& self, const DocObjectI& other, bool copying)
{
    if (&other == &self)
        return Take::NOTHING;
    const DocObjectI* live = self.get_source();
    if (live)
        return &other == live || other.get_source() == live ? Take::SHARE : Take::NOTHING;
    return !copying && other.get_source() == &self ? Take::SHARE : Take::COPY;
}

void let_go(const DocObjectI& self, DocObjectI* part, DocObjectI* reported_first)
{
    if (!part)
        return;
    if (UndoRecorderI* recorder = self.get_undo()) {
        if (reported_first) {
            reported_first->hold();
            recorder->record_event(reported_first, UndoRecorderI::EVENT_REMOVED);
        }
        recorder->record_event(part, UndoRecorderI::EVENT_REMOVED);
    } else {
        part->release();
    }
}

}  // namespace doc_ownership
