#include "player/sdk/doc_ownership.h"

#include "player/sdk/undo_recorder.h"

namespace doc_ownership {

Take how(const DocObjectI& self, const DocObjectI& other, bool copying)
{
    if (&other == &self)
        return Take::NOTHING;
    // By identity, not address: a snapshot may outlive its live object, and
    // a new object at that address is another.
    const bool family = self.get_origin() != 0 && other.get_origin() == self.get_origin();
    if (self.get_source())
        return family ? Take::SHARE : Take::NOTHING;
    return !copying && family && other.get_source() ? Take::SHARE : Take::COPY;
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
