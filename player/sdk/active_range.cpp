/*
 * Keeps key times as offsets from a start and tells whether a time falls inside an on/off pair.
 * The time methods take and return absolute times, subtracting the start on the way in and adding
 * it on the way out, so a new start shifts the whole range. A key's place in the sorted list
 * decides whether it switches on or off, which is why adding, moving and loading keys end in a
 * sort.
 */
#include "player/sdk/active_range.h"

#include <algorithm>

#include "player/sdk/anim_key.h"
#include "player/sdk/chunk_fields.h"
#include "player/sdk/chunk_loop.h"
#include "player/sdk/doc_ownership.h"
#include "player/sdk/tick_math.h"
#include "player/sdk/undo_recorder.h"

namespace {

constexpr uint32_t CHUNK_VERSION = 2;

bool valid_index(const std::vector<AnimKeyC*>& keys, int index)
{
    return index >= 0 && static_cast<size_t>(index) < keys.size();
}

}  // namespace

ActiveRangeC::ActiveRangeC(DocObjectI* source) { set_source(source); }

ActiveRangeC::~ActiveRangeC() { drop_keys(); }

// Released rather than deleted, as a snapshot may still hold the same keys.
void ActiveRangeC::drop_keys()
{
    for (AnimKeyC* key : m_aKeys)
        DataObjectI::release(key);
    m_aKeys.clear();
}

ActiveRangeC* ActiveRangeC::create() { return new ActiveRangeC(); }

DocObjectI* ActiveRangeC::create_from(DocObjectI* source) { return new ActiveRangeC(source); }

void ActiveRangeC::take_from(const ActiveRangeC& range, bool copying)
{
    const doc_ownership::Take take = doc_ownership::how(*this, range, copying);
    if (take == doc_ownership::Take::NOTHING)
        return;
    m_iStart = range.m_iStart;
    // Taken before this range lets go of its own: the other may be a
    // snapshot of this range, sharing them.
    std::vector<AnimKeyC*> keys = doc_ownership::take_parts(take, m_aKeys, range.m_aKeys);
    // Runs while m_aKeys is still the old list, since the keys to let go are those missing from
    // the new one.
    doc_ownership::let_go_of_dropped(*this, m_aKeys, keys);
    m_aKeys = std::move(keys);
}

int ActiveRangeC::save(ChunkWriterI* writer)
{
    ChunkFieldWriterC out(writer);
    writer->begin_chunk(CHUNK_START, CHUNK_VERSION);
    out(static_cast<int32_t>(m_iStart));
    writer->end_chunk();
    for (AnimKeyC* key : m_aKeys) {
        writer->begin_chunk(CHUNK_KEY, CHUNK_VERSION);
        out.note(key->save(writer));
        writer->end_chunk();
    }
    return out.result();
}

int ActiveRangeC::load(ChunkFileReaderC* reader)
{
    const int result = load_chunk_level(reader, [this, reader](uint32_t id, uint32_t version) -> int {
        if (version != 1 && version != 2)
            return CHUNK_OK;
        if (id == CHUNK_START) {
            ChunkFieldReaderC in(reader);
            int32_t start = m_iStart;
            int32_t ignored = 0;
            in(start);
            // Version 1 has a second integer after the start; it is read and dropped.
            if (version == 1)
                in(ignored);
            m_iStart = start;
            return in.result();
        }
        if (id == CHUNK_KEY) {
            auto* key = new AnimKeyC();
            // Listed before it is loaded, so that a key whose load fails is still released with
            // the range.
            m_aKeys.push_back(key);
            return key->load(reader);
        }
        return CHUNK_OK;
    });
    if (result != CHUNK_OK)
        return result;
    sort_keys();
    return CHUNK_OK;
}

AnimKeyC* ActiveRangeC::get_key(int index) const
{
    return valid_index(m_aKeys, index) ? m_aKeys[index] : nullptr;
}

void ActiveRangeC::del_key(int index)
{
    if (!valid_index(m_aKeys, index))
        return;
    AnimKeyC* key = m_aKeys[index];
    m_aKeys.erase(m_aKeys.begin() + index);
    if (m_pUndo)
        m_pUndo->record_event(key, UndoRecorderI::EVENT_REMOVED);
    else
        key->release();
}

int ActiveRangeC::get_key_time(int index) const
{
    if (!valid_index(m_aKeys, index))
        return m_iStart;
    return add_ticks(m_aKeys[index]->get_time(), m_iStart);
}

// With start 100, time 130 is stored as 30. The sort may move the key, so `index` can name another
// one afterwards.
void ActiveRangeC::set_key_time(int index, int time)
{
    if (!valid_index(m_aKeys, index))
        return;
    AnimKeyC* key = m_aKeys[index];
    UndoRecorderI* previous = key->begin_edit(m_pUndo);
    key->set_time(add_ticks(time, -static_cast<int64_t>(m_iStart)));
    key->set_undo(previous);
    sort_keys();
}

AnimKeyC* ActiveRangeC::find_key(int time) const
{
    const int relative = add_ticks(time, -static_cast<int64_t>(m_iStart));
    for (AnimKeyC* key : m_aKeys) {
        if (key->get_time() == relative)
            return key;
    }
    return nullptr;
}

// A key added at a time already taken lands after the keys there, and find_key goes on returning
// the first of them.
AnimKeyC* ActiveRangeC::add_key(int time)
{
    auto* key = new AnimKeyC(add_ticks(time, -static_cast<int64_t>(m_iStart)), 0);
    m_aKeys.push_back(key);
    sort_keys();
    if (m_pUndo)
        m_pUndo->record_event(key, UndoRecorderI::EVENT_ADDED);
    return key;
}

void ActiveRangeC::sort_keys()
{
    std::stable_sort(m_aKeys.begin(), m_aKeys.end(),
                     [](const AnimKeyC* a, const AnimKeyC* b) { return a->get_time() < b->get_time(); });
}

// A pair covers its on time but not its off time, and a last key without a partner is ignored.
// With start 100 and keys 0, 50 and 80, times 100 to 149 are active, while 150 and 190 are not.
bool ActiveRangeC::is_active(int time) const
{
    const int64_t relative = static_cast<int64_t>(time) - m_iStart;
    for (size_t i = 0; i + 1 < m_aKeys.size(); i += 2) {
        if (m_aKeys[i]->get_time() <= relative && relative < m_aKeys[i + 1]->get_time())
            return true;
    }
    return false;
}
