#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "player/sdk/doc_kind.h"
#include "player/sdk/doc_object.h"

class ActiveRangeC;
class EffectI;
class SceneC;

// A named stack of effects with the range of time in which it is on.
class LayerC : public DocKindC<LayerC, DocObjectI> {
public:
    static constexpr int DEFAULT_FLAGS = 0x14;
    static constexpr uint32_t CHUNK_SETTINGS = 0x1000;
    static constexpr uint32_t CHUNK_EFFECT = 0x2000;

    LayerC();
    // Snapshot shell of `source`: no active range of its own.
    explicit LayerC(DocObjectI* source);
    LayerC(const LayerC&) = delete;
    LayerC& operator=(const LayerC&) = delete;
    // A live layer releases its active range and its effects.
    ~LayerC() override;

    // A new layer whose parent is `scene`.
    static LayerC* create_layer(SceneC* scene);

    LayerC* create() override;
    DocObjectI* create_from(DocObjectI* source) override;
    // Effects are saved from the last to the first; a load inserts each at
    // the front, so the order survives.
    int save(ChunkWriterI* writer) override;
    int load(ChunkFileReaderC* reader) override;

    // Takes the effect over and puts it in front; the new count - 1.
    int insert_effect(EffectI* effect);
    ActiveRangeC* get_active_range() const { return m_pActiveRange; }
    int get_effect_count() const { return static_cast<int>(m_aEffects.size()); }
    // Null outside the list.
    EffectI* get_effect(int index) const;

    const char* get_name() const { return m_sName.c_str(); }
    void set_name(const char* name) { m_sName = name ? name : ""; }
    int get_flags() const { return m_iFlags; }
    void set_flags(int flags) { m_iFlags = flags; }
    SceneC* get_parent() const { return m_pParent; }
    void set_parent(SceneC* scene) { m_pParent = scene; }

private:
    friend class DocKindC<LayerC, DocObjectI>;
    // Takes the other's fields and parts as the ownership rule says; the
    // parent stays.
    void take_from(const LayerC& layer, bool copying);
    int load_effect(ChunkFileReaderC* reader);
    void drop_effects();

    std::string m_sName;
    std::vector<EffectI*> m_aEffects;
    int m_iFlags = DEFAULT_FLAGS;
    ActiveRangeC* m_pActiveRange = nullptr;
    SceneC* m_pParent = nullptr;
};
