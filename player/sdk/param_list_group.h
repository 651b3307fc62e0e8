#pragma once
#include <cstdint>
#include <vector>

#include "player/sdk/doc_kind.h"
#include "player/sdk/param_group.h"

// The parameter group that owns an ordered list of parameters and stores
// each in chunk 0x2000 + its id.
class ParamListGroupC : public DocKindC<ParamListGroupC, ParamGroupI> {
public:
    static constexpr uint32_t CHUNK_GROUP = 0x1000;
    static constexpr uint32_t CHUNK_PARAM_BASE = 0x2000;

    ParamListGroupC() = default;
    ParamListGroupC(EffectI* parent, const char* name, int id);
    explicit ParamListGroupC(DocObjectI* source) : DocKindC(source) {}
    ~ParamListGroupC() override;
    ParamListGroupC(const ParamListGroupC&) = delete;
    ParamListGroupC& operator=(const ParamListGroupC&) = delete;

    static ParamListGroupC* create(EffectI* parent, const char* name, int id);

    ParamListGroupC* create() override;
    DocObjectI* create_from(DocObjectI* source) override;
    int save(ChunkWriterI* writer) override;
    // Fills the parameters that exist already; ends with 1 at the normal end
    // of the enclosing chunk.
    int load(ChunkFileReaderC* reader) override;

    int get_param_count() const override { return static_cast<int>(m_aParams.size()); }
    // Null outside the list.
    ParameterI* get_param(int index) const override;

    // Appends and takes over the parameter; null is ignored.
    virtual void add_param(ParameterI* param);
    // The caller takes the parameter over; an index outside the list is ignored.
    virtual void remove_param(int index);
    virtual ParameterI* find_param(int id) const;

private:
    void drop_params();
    friend class DocKindC<ParamListGroupC, ParamGroupI>;
    // Copy and restore: the group part, and the parameters shared or copied
    // as the ownership rule says.
    void take_from(const ParamListGroupC& group, bool copying);

    std::vector<ParameterI*> m_aParams;
};
