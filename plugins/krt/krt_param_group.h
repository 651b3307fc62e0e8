#pragma once
#include <cstdint>
#include <vector>

#include "player/sdk/doc_kind.h"
#include "player/sdk/param_group.h"

// One group of the scene's exposed parameters: the parameters that animate
// one target object. A parameter's position in the list is its index.
class KrtParamGroupC : public DocKindC<KrtParamGroupC, ParamGroupI> {
public:
    static constexpr uint32_t CHUNK_HEADER = 0x1000;
    static constexpr uint32_t CHUNK_PARAMS = 0x1500;
    static constexpr uint32_t CHUNK_PARAM_BASE = 0x2000;
    // Marks a parameter or a whole group as not shown to the user.
    static constexpr int FLAG_HIDDEN = 0x1000;
    static constexpr size_t PARAM_NAME_CAPACITY = 512;

    KrtParamGroupC() = default;
    KrtParamGroupC(EffectI* parent, const char* name, int id);
    explicit KrtParamGroupC(DocObjectI* source) : DocKindC(source) {}
    ~KrtParamGroupC() override;
    KrtParamGroupC(const KrtParamGroupC&) = delete;
    KrtParamGroupC& operator=(const KrtParamGroupC&) = delete;

    KrtParamGroupC* create() override;
    DocObjectI* create_from(DocObjectI* source) override;
    int save(ChunkWriterI* writer) override;
    // Creates the stored parameters anew.
    int load(ChunkFileReaderC* reader) override;

    int get_param_count() const override { return static_cast<int>(m_aParams.size()); }
    ParameterI* get_param(int index) const override;
    // Changes of exposed parameters are not passed on to the effect.
    int notify_parent(int, int) override { return 0; }

    // The effect that shows the group (not owned).
    void set_parent(EffectI* parent) { m_pParent = parent; }

    // Appends and takes over the parameter; null is ignored.
    virtual void add_param(ParameterI* param);
    // The caller takes the parameter over; an index outside the list is ignored.
    virtual void remove_param(int index);

    // Sets the group's hidden flag when every parameter is hidden (true for
    // an empty group), clears it otherwise.
    void update_hidden_flag();

    // A parameter of the stored kind (1 to 7) with the loader's defaults, or
    // null for an unknown kind.
    static ParameterI* make_param(int kind, ParamGroupI* parent, const char* name, int id, int style);

private:
    void drop_params();
    friend class DocKindC<KrtParamGroupC, ParamGroupI>;
    // Copy and restore: the group part, and the parameters shared or copied
    // as the ownership rule says.
    void take_from(const KrtParamGroupC& group, bool copying);

    std::vector<ParameterI*> m_aParams;
};
