/*
 * Keeps the groups of exposed parameters and finds the player parameter that drives a given engine
 * field. A lookup joins object ID and parameter ID into one key, which leads to a group ID and an
 * index, and these lead to the parameter. Groups must therefore exist before parameters are added
 * to them, and a parameter's index must not change afterwards. The map holds the groups without
 * order; a separate sorted list of their IDs serves access by position and has to be rebuilt after
 * groups are added.
 */
#include "plugins/krt/krt_scene_params.h"

#include <algorithm>
#include <cstring>

#include "player/sdk/chunk_fields.h"
#include "player/sdk/doc_ownership.h"
#include "player/sdk/parameter.h"
#include "plugins/krt/krt_param_group.h"

namespace {

constexpr uint32_t CHUNK_VERSION = 1;

}  // namespace

KrtSceneParamsC::~KrtSceneParamsC() { clear(); }

KrtSceneParamsC* KrtSceneParamsC::create() { return new KrtSceneParamsC(); }

DocObjectI* KrtSceneParamsC::create_from(DocObjectI* source) { return new KrtSceneParamsC(source); }

// Also the destructor's work. The owner is kept, so the table can be filled again for the same
// effect.
void KrtSceneParamsC::clear()
{
    for (auto& [id, group] : m_aGroups)
        DataObjectI::release(group);
    m_aGroups.clear();
    m_aEntries.clear();
    m_aSortedIds.clear();
    m_uCounter = 0;
}

// The list follows the map's own order. take_from relies on this: a second walk of the unchanged
// map meets the groups in the same order.
std::vector<KrtParamGroupC*> KrtSceneParamsC::groups_of(const std::unordered_map<int32_t, KrtParamGroupC*>& groups)
{
    std::vector<KrtParamGroupC*> list;
    list.reserve(groups.size());
    for (const auto& [id, group] : groups)
        list.push_back(group);
    return list;
}

void KrtSceneParamsC::take_from(const KrtSceneParamsC& table, bool copying)
{
    const doc_ownership::Take take = doc_ownership::how(*this, table, copying);
    if (take == doc_ownership::Take::NOTHING)
        return;
    // Between two live tables the copies stay this table's owner's.
    if (take == doc_ownership::Take::SHARE)
        m_pOwner = table.m_pOwner;
    // Noted before m_aGroups is replaced, since let_go_of_dropped needs the old groups to compare
    // with the taken ones.
    const std::vector<KrtParamGroupC*> own = groups_of(m_aGroups);
    const std::vector<KrtParamGroupC*> taken =
        doc_ownership::take_parts(take, own, groups_of(table.m_aGroups), [this](KrtParamGroupC* source) {
            auto* group = new KrtParamGroupC(m_pOwner, "", 0);
            group->copy(source);
            return group;
        });
    // The same walk of the other's map: the IDs in the order of the groups.
    std::unordered_map<int32_t, KrtParamGroupC*> groups;
    size_t at = 0;
    // Pairs each ID with the taken group at the same place, so taken must hold one group for each
    // of the other table's, in the same order.
    for (const auto& entry : table.m_aGroups)
        groups.emplace(entry.first, taken[at++]);
    doc_ownership::let_go_of_dropped(*this, own, taken);
    m_aGroups = std::move(groups);
    m_uCounter = table.m_uCounter;
    m_aSortedIds = table.m_aSortedIds;
    m_aEntries = table.m_aEntries;
}

// Writes three chunks in the fixed order load expects: counter, groups, entries. Each group is its
// ID followed by a nested chunk. Both counts are stored in 16 bits, so neither table may exceed
// 65535 items.
int KrtSceneParamsC::save(ChunkWriterI* writer)
{
    // The first write that fails is the result: a later one that works must
    // not report the table as saved.
    ChunkFieldWriterC out(writer);
    writer->begin_chunk(CHUNK_COUNTER, CHUNK_VERSION);
    out(m_uCounter);
    writer->end_chunk();

    writer->begin_chunk(CHUNK_GROUPS, CHUNK_VERSION);
    out(static_cast<uint16_t>(m_aGroups.size()));
    for (const auto& [id, group] : m_aGroups) {
        out(id);
        writer->begin_chunk(CHUNK_GROUP, CHUNK_VERSION);
        out.note(group->save(writer));
        writer->end_chunk();
    }
    writer->end_chunk();

    writer->begin_chunk(CHUNK_ENTRIES, CHUNK_VERSION);
    out(static_cast<uint16_t>(m_aEntries.size()));
    for (const auto& [key, entry] : m_aEntries) {
        // Splits the key that make_key built: object 7 with parameter 3 has the key
        // 0x0000000700000003 and is written as 7, 3, then group ID and index.
        const int32_t fields[4] = {static_cast<int32_t>(key >> 32), static_cast<int32_t>(key & 0xffffffffu),
                                   entry.m_iGroupId, entry.m_iIndex};
        out(fields);
    }
    writer->end_chunk();
    return out.result();
}

// Takes the chunks strictly in save's order, so an end where a chunk is due counts as an error.
// Nothing is cleared first: groups and entries already in the table stay and win over loaded ones
// with the same ID or key. What was read before a failure stays too.
int KrtSceneParamsC::load(ChunkFileReaderC* reader)
{
    int result = reader->open_chunk();
    if (result != CHUNK_OK)
        return result == CHUNK_END ? CHUNK_ERROR : result;
    uint16_t counter = 0;
    result = reader->read(&counter, sizeof(counter));
    if (result != CHUNK_OK)
        return result;
    m_uCounter = counter;
    if (chunk_load_failed(result = reader->close_chunk()))
        return result;

    if ((result = reader->open_chunk()) != CHUNK_OK)
        return result == CHUNK_END ? CHUNK_ERROR : result;
    uint16_t group_count = 0;
    result = reader->read(&group_count, sizeof(group_count));
    for (int i = 0; result == CHUNK_OK && i < group_count; ++i) {
        int32_t id = 0;
        if ((result = reader->read(&id, sizeof(id))) != CHUNK_OK)
            break;
        if ((result = reader->open_chunk()) != CHUNK_OK) {
            if (result == CHUNK_END)
                result = CHUNK_ERROR;
            break;
        }
        auto* group = new KrtParamGroupC(nullptr, "", 0);
        const int loaded = group->load(reader);
        // The chunk is closed even when the group failed to load, and the group's own failure then
        // replaces the result of closing. The group still goes into the map, so clear releases it
        // later.
        result = reader->close_chunk();
        if (chunk_load_failed(loaded))
            result = loaded;
        // An ID stored twice keeps its first group.
        if (!m_aGroups.emplace(id, group).second)
            DataObjectI::release(group);
    }
    if (result != CHUNK_OK)
        return result;
    if (chunk_load_failed(result = reader->close_chunk()))
        return result;

    if ((result = reader->open_chunk()) != CHUNK_OK)
        return result == CHUNK_END ? CHUNK_ERROR : result;
    uint16_t entry_count = 0;
    result = reader->read(&entry_count, sizeof(entry_count));
    for (int i = 0; result == CHUNK_OK && i < entry_count; ++i) {
        int32_t fields[4] = {};
        // A key stored twice keeps its first entry.
        if ((result = reader->read(fields, sizeof(fields))) == CHUNK_OK)
            m_aEntries.emplace(make_key(static_cast<uint32_t>(fields[0]), static_cast<uint32_t>(fields[1])),
                               EntryC{fields[2], fields[3]});
    }
    if (result != CHUNK_OK)
        return result;
    if (chunk_load_failed(result = reader->close_chunk()))
        return result;
    // The sorted list is not stored in the document, so it is derived from the loaded groups.
    sort_group_ids();
    return CHUNK_OK;
}

// An existing group is returned as it is, and sName is then ignored. A new one gets the current
// group count as its last argument, 2 for the third group. The sorted list is not rebuilt here, so
// call sort_group_ids before using get_group_at.
int32_t KrtSceneParamsC::group_for_id(int32_t iGroupId, const char* sName)
{
    if (!find_group(iGroupId))
        m_aGroups.emplace(iGroupId, new KrtParamGroupC(m_pOwner, sName, get_group_count()));
    return iGroupId;
}

// Looks only at IDs from NAMED_GROUP_BASE up, so a group made by ID below that is not reused even
// if its name matches. A null name counts as an empty one. With the counter at 0 the first new
// group gets 1000 and the next 1001; the counter is saved so that numbering goes on after a load.
int32_t KrtSceneParamsC::group_for_name(const char* sName)
{
    const char* name = sName ? sName : "";
    for (const auto& [id, group] : m_aGroups) {
        if (id >= NAMED_GROUP_BASE && std::strcmp(group->get_name(), name) == 0)
            return id;
    }
    const int32_t id = NAMED_GROUP_BASE + m_uCounter;
    ++m_uCounter;
    m_aGroups.emplace(id, new KrtParamGroupC(m_pOwner, name, get_group_count()));
    sort_group_ids();
    return id;
}

KrtParamGroupC* KrtSceneParamsC::find_group(int32_t iGroupId) const
{
    const auto found = m_aGroups.find(iGroupId);
    return found == m_aGroups.end() ? nullptr : found->second;
}

KrtParamGroupC* KrtSceneParamsC::get_group_at(int iIndex) const
{
    // The second bound matters while the sorted list is shorter than the map, as after
    // group_for_id.
    if (iIndex < 0 || iIndex >= get_group_count() || static_cast<size_t>(iIndex) >= m_aSortedIds.size())
        return nullptr;
    return find_group(m_aSortedIds[iIndex]);
}

// The index is the group's parameter count before the addition, so add_param must append. On -1
// the parameter has not been touched and stays the caller's. If the key already has an entry, that
// entry stays, though the parameter still joins the group.
int32_t KrtSceneParamsC::add_exposed_param(uint32_t uObjectId, int32_t iParamId, int32_t iGroupId,
                                           ParameterI* pParam, bool bExposed)
{
    KrtParamGroupC* group = find_group(iGroupId);
    if (!group || !pParam)
        return -1;
    const int index = group->get_param_count();
    pParam->set_id(index);
    pParam->set_parent(group);
    if (!bExposed)
        pParam->add_flags(KrtParamGroupC::FLAG_HIDDEN);
    group->add_param(pParam);
    m_aEntries.emplace(make_key(uObjectId, static_cast<uint32_t>(iParamId)), EntryC{iGroupId, index});
    return pParam->get_id();
}

ParameterI* KrtSceneParamsC::get_parameter(int32_t iGroupId, int iIndex) const
{
    KrtParamGroupC* group = find_group(iGroupId);
    // -1 is what add_exposed_param returns on failure, so its result can be passed in unchecked.
    if (!group || iIndex == -1)
        return nullptr;
    return group->get_param(iIndex);
}

ParameterI* KrtSceneParamsC::find_exposed_track(uint32_t uObjectId, int32_t iParamId)
{
    const auto found = m_aEntries.find(make_key(uObjectId, static_cast<uint32_t>(iParamId)));
    if (found == m_aEntries.end())
        return nullptr;
    return get_parameter(found->second.m_iGroupId, found->second.m_iIndex);
}

// IDs 1001, 3 and 1000 become 3, 1000, 1001, so position 0 is group 3 whatever order the map has.
void KrtSceneParamsC::sort_group_ids()
{
    m_aSortedIds.clear();
    for (const auto& [id, group] : m_aGroups)
        m_aSortedIds.push_back(id);
    std::sort(m_aSortedIds.begin(), m_aSortedIds.end());
}

void KrtSceneParamsC::update_hidden_flags()
{
    for (auto& [id, group] : m_aGroups)
        group->update_hidden_flag();
}
