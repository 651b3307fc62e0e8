#pragma once

class DocObjectI;

// Supplied by an editing host; the player never attaches one. A recorder
// holds what it takes over once and lets go of it once with release(), also
// after an undo put a removed object back: its container holds it anew.
class UndoRecorderI {
public:
    enum Event { EVENT_REMOVED = 1, EVENT_ADDED = 2 };

    virtual ~UndoRecorderI() = default;
    // Takes over the snapshot.
    virtual void record_snapshot(DocObjectI* snapshot) = 0;
    // Takes over the object when the event is EVENT_REMOVED.
    virtual void record_event(DocObjectI* object, int event) = 0;
};
