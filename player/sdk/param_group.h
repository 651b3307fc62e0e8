#pragma once
#include <string>

#include "player/sdk/doc_object.h"
#include "player/sdk/doc_ownership.h"

class EffectI;
class ParameterI;

// A named group of parameters inside an effect. Plugins call the operations
// by position; the name operations come in the opposite order to EffectI's.
class ParamGroupI : public DocObjectI {
public:
    static constexpr int DEFAULT_FLAGS = 0x40;

    ParamGroupI() = default;
    ParamGroupI(EffectI* parent, int id) : m_iId(id), m_pParent(parent) {}
    // Snapshot shell of `source`.
    explicit ParamGroupI(DocObjectI* source) { set_source(source); }

    // Both take name, flags and id; never the parent, which only the effect
    // that holds a group sets.
    void copy(const DocObjectI* other) override;
    void restore(const DocObjectI* other) override;
    // Name (at most 255 characters) and flags inside the caller's chunk.
    int save(ChunkWriterI* writer) override;
    int load(ChunkFileReaderC* reader) override;

    virtual const char* get_name() const { return m_sName.c_str(); }
    virtual void set_name(const char* name) { m_sName = name ? name : ""; }
    virtual int get_param_count() const = 0;
    virtual ParameterI* get_param(int index) const = 0;
    // The parent's EffectI::on_param_changed (group id, parameter id, time),
    // or 0 without a parent.
    virtual int notify_parent(int param_id, int time);
    virtual int get_id() const { return m_iId; }
    virtual void set_id(int id) { m_iId = id; }
    virtual EffectI* get_parent() const { return m_pParent; }
    // The effect whose group this is, for a group made apart from it.
    void set_parent(EffectI* parent) { m_pParent = parent; }
    virtual void set_flags(int flags) { m_iFlags = flags; }
    virtual void add_flags(int flags) { m_iFlags |= flags; }
    virtual void del_flags(int flags) { m_iFlags &= ~flags; }
    virtual void toggle_flags(int flags) { m_iFlags ^= flags; }
    virtual int get_flags() const { return m_iFlags; }

protected:
    // A group kind's own part of a copy (`copying`) or restore: what the
    // ownership rule says of the two groups, with name, flags and id taken
    // unless it takes nothing.
    doc_ownership::Take take_base(const ParamGroupI& other, bool copying);

    std::string m_sName;
    int m_iFlags = DEFAULT_FLAGS;
    int m_iId = 0;  // not stored
    EffectI* m_pParent = nullptr;
};
