/*
 * Keeps what it is handed in order of arrival, in public lists a test can inspect, and lets go of
 * its share when destroyed.
 */
#pragma once
#include <utility>
#include <vector>

#include "player/sdk/doc_object.h"
#include "player/sdk/undo_recorder.h"

// Records what an edit reports; owns snapshots and removed objects.
class RecordingUndoC : public UndoRecorderI {
public:
    ~RecordingUndoC() override
    {
        for (DocObjectI* snapshot : m_aSnapshots)
            snapshot->release();
        for (auto [object, event] : m_aEvents) {
            // Objects of other events still belong to their holder; releasing them here would free
            // them twice.
            if (event == EVENT_REMOVED)
                object->release();
        }
    }
    void record_snapshot(DocObjectI* snapshot) override { m_aSnapshots.push_back(snapshot); }
    void record_event(DocObjectI* object, int event) override { m_aEvents.push_back({object, event}); }

    std::vector<DocObjectI*> m_aSnapshots;
    std::vector<std::pair<DocObjectI*, int>> m_aEvents;
};
