#include "player/sdk/doc_object.h"

#include "player/sdk/undo_recorder.h"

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
