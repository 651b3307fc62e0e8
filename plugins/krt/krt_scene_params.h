#pragma once
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/core/tsg_track_provider.h"
#include "player/sdk/doc_kind.h"
#include "player/sdk/doc_object.h"

class EffectI;
class KrtParamGroupC;
class ParameterI;

// The table of a scene's exposed parameters: groups by ID, and for every
// (object ID, parameter ID) of the engine the group and index of the player
// parameter that drives that field.
class KrtSceneParamsC : public DocKindC<KrtSceneParamsC, DocObjectI>, public TsgTrackProviderI {
public:
    static constexpr uint32_t CHUNK_COUNTER = 0x0500;
    static constexpr uint32_t CHUNK_GROUPS = 0x1000;
    static constexpr uint32_t CHUNK_GROUP = 0x1500;
    static constexpr uint32_t CHUNK_ENTRIES = 0x2000;
    // Groups made by name get IDs from here on.
    static constexpr int32_t NAMED_GROUP_BASE = 1000;

    KrtSceneParamsC() = default;
    explicit KrtSceneParamsC(DocObjectI* source) { set_source(source); }
    ~KrtSceneParamsC() override;
    KrtSceneParamsC(const KrtSceneParamsC&) = delete;
    KrtSceneParamsC& operator=(const KrtSceneParamsC&) = delete;

    KrtSceneParamsC* create() override;
    DocObjectI* create_from(DocObjectI* source) override;
    int save(ChunkWriterI* writer) override;
    int load(ChunkFileReaderC* reader) override;

    std::int32_t group_for_id(std::int32_t iGroupId, const char* sName) override;
    std::int32_t group_for_name(const char* sName) override;
    virtual int get_group_count() const { return static_cast<int>(m_aGroups.size()); }
    virtual KrtParamGroupC* find_group(int32_t iGroupId) const;
    // The group at this position of the sorted IDs.
    virtual KrtParamGroupC* get_group_at(int iIndex) const;
    // The parameter's index in the group, or -1 when the group does not exist.
    std::int32_t add_exposed_param(std::uint32_t uObjectId, std::int32_t iParamId, std::int32_t iGroupId,
                                   ParameterI* pParam, bool bExposed) override;
    virtual ParameterI* get_parameter(int32_t iGroupId, int iIndex) const;
    ParameterI* find_exposed_track(std::uint32_t uObjectId, std::int32_t iParamId) override;
    virtual void clear();
    virtual void sort_group_ids();
    virtual void update_hidden_flags();

    EffectI* get_owner() const { return m_pOwner; }
    void set_owner(EffectI* pOwner) { m_pOwner = pOwner; }

    uint16_t get_group_counter() const { return m_uCounter; }
    int get_entry_count() const { return static_cast<int>(m_aEntries.size()); }

private:
    struct EntryC {
        int32_t m_iGroupId;
        int32_t m_iIndex;
    };
    static uint64_t make_key(uint32_t uObjectId, uint32_t uParamId)
    {
        return (static_cast<uint64_t>(uObjectId) << 32) | uParamId;
    }
    static std::vector<KrtParamGroupC*> groups_of(const std::unordered_map<int32_t, KrtParamGroupC*>& groups);
    friend class DocKindC<KrtSceneParamsC, DocObjectI>;
    // Copy and restore: the groups shared or copied as the ownership rule
    // says, and the counter, IDs and entries.
    void take_from(const KrtSceneParamsC& table, bool copying);

    std::unordered_map<int32_t, KrtParamGroupC*> m_aGroups;
    uint16_t m_uCounter = 0;
    std::vector<int32_t> m_aSortedIds;
    std::unordered_map<uint64_t, EntryC> m_aEntries;
    EffectI* m_pOwner = nullptr;
};
