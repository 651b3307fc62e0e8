#pragma once
#include <cstdint>
#include <vector>

#include "player/sdk/doc_kind.h"
#include "player/sdk/doc_object.h"

class AnimKeyC;

// When a layer or effect is on: a start and key times, relative to the
// start, taken in pairs (on, off).
class ActiveRangeC : public DocKindC<ActiveRangeC, DocObjectI> {
public:
    static constexpr uint32_t CHUNK_START = 0x1000;
    static constexpr uint32_t CHUNK_KEY = 0x2000;

    ActiveRangeC() = default;
    // Snapshot shell of `source`.
    explicit ActiveRangeC(DocObjectI* source);
    ~ActiveRangeC() override;
    ActiveRangeC(const ActiveRangeC&) = delete;
    ActiveRangeC& operator=(const ActiveRangeC&) = delete;

    ActiveRangeC* create() override;
    DocObjectI* create_from(DocObjectI* source) override;
    int save(ChunkWriterI* writer) override;
    int load(ChunkFileReaderC* reader) override;

    virtual int get_start() const { return m_iStart; }
    virtual void set_start(int start) { m_iStart = start; }
    virtual int get_key_count() const { return static_cast<int>(m_aKeys.size()); }
    // Null outside the list.
    virtual AnimKeyC* get_key(int index) const;
    // The key leaves the list; an undo recorder takes it over, else it is
    // released. An index outside the list is ignored.
    virtual void del_key(int index);
    // Key time + start.
    virtual int get_key_time(int index) const;
    virtual void set_key_time(int index, int time);
    virtual AnimKeyC* find_key(int time) const;
    virtual AnimKeyC* add_key(int time);
    virtual void sort_keys();
    virtual bool is_active(int time) const;

private:
    void drop_keys();
    friend class DocKindC<ActiveRangeC, DocObjectI>;
    // Copy and restore: the start and the keys, shared or copied as the
    // ownership rule says.
    void take_from(const ActiveRangeC& range, bool copying);

    int m_iStart = 0;
    std::vector<AnimKeyC*> m_aKeys;
};
