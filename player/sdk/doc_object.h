#pragma once
#include <cstdint>

#include "player/sdk/data_object.h"

class ChunkFileReaderC;
class ChunkWriterI;
class UndoRecorderI;

// Editable document object: deep copy, snapshots for undo, save and load of
// its own chunks. Derived classes append their operations after these.
class DocObjectI : public DataObjectI {
public:
    // A new empty object of the same class whose source is `source`.
    virtual DocObjectI* create_from(DocObjectI* source) = 0;
    // Deep copy: owned sub-objects of `other` are duplicated.
    virtual void copy(const DocObjectI* other) = 0;
    // Shallow copy: owned sub-objects are shared by pointer.
    virtual void restore(const DocObjectI* other) = 0;
    virtual DocObjectI* duplicate();
    virtual DocObjectI* clone();
    virtual DocObjectI* get_source() const { return m_pSource; }
    // Stores the recorder, hands it a snapshot of this object when it is not
    // null, and returns the recorder stored before.
    virtual UndoRecorderI* begin_edit(UndoRecorderI* recorder);
    virtual void set_undo(UndoRecorderI* recorder) { m_pUndo = recorder; }
    virtual UndoRecorderI* get_undo() const { return m_pUndo; }
    virtual int save(ChunkWriterI* writer) = 0;
    virtual int load(ChunkFileReaderC* reader) = 0;

protected:
    DocObjectI* m_pSource = nullptr;
    UndoRecorderI* m_pUndo = nullptr;
    uint8_t m_bFlag2 = 1;
};
