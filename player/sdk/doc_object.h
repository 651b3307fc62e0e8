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
    // The live object whose parts this one may share, by an identity that
    // is never handed out twice: a live object's own, a snapshot's that of
    // the live object it was taken from (through any snapshot it was taken
    // from). It outlives that object: a new object at the same address is
    // another. 0 for a live object no snapshot was taken of.
    uint64_t get_origin() const { return m_iOrigin; }
    // Stores the recorder, hands it a snapshot of this object when it is not
    // null, and returns the recorder stored before.
    virtual UndoRecorderI* begin_edit(UndoRecorderI* recorder);
    virtual void set_undo(UndoRecorderI* recorder) { m_pUndo = recorder; }
    virtual UndoRecorderI* get_undo() const { return m_pUndo; }
    virtual int save(ChunkWriterI* writer) = 0;
    virtual int load(ChunkFileReaderC* reader) = 0;

    // Lets go of one hold; the last frees the object.
    void release() override;
    // One hold more: each object that holds this one (its live owner, each
    // snapshot sharing it, a recorder it was handed to) holds it once and
    // lets go of it once with release().
    void hold() { ++m_iHolds; }
    int holds() const { return m_iHolds; }

protected:
    DocObjectI() = default;
    // A copy of the object is a new object: one hold, its maker's, and no
    // identity yet.
    DocObjectI(const DocObjectI& other)
        : DataObjectI(other), m_pSource(other.m_pSource), m_pUndo(other.m_pUndo), m_bFlag2(other.m_bFlag2)
    {
    }
    DocObjectI& operator=(const DocObjectI& other)
    {
        DataObjectI::operator=(other);
        m_pSource = other.m_pSource;
        m_pUndo = other.m_pUndo;
        m_bFlag2 = other.m_bFlag2;
        return *this;
    }

    // Makes this a snapshot shell of `source` (a live object when null).
    void set_source(DocObjectI* source);
    // Lets go of one hold: true when it was the last, and the object goes.
    bool let_go_of_hold() { return --m_iHolds == 0; }

private:
    // In the room the root leaves after its flag.
    int m_iHolds = 1;

protected:
    DocObjectI* m_pSource = nullptr;
    UndoRecorderI* m_pUndo = nullptr;
    uint8_t m_bFlag2 = 1;

private:
    // In the room after the second flag, so that no object, key or other,
    // grows: 56 bits, more than any run hands out. Handed out when the first
    // snapshot is taken, so that making an object costs nothing.
    uint64_t m_iOrigin : 56 = 0;
};
