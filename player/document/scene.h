#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "player/sdk/doc_kind.h"
#include "player/sdk/color.h"
#include "player/sdk/doc_object.h"

class DeviceRegistryC;
class LayerC;
class TickClockC;

// The composition a document describes: name, layout size, tempo and
// length, clear colour, named markers and the layers, drawn from the last
// to the first.
class SceneC : public DocKindC<SceneC, DocObjectI> {
public:
    static constexpr uint32_t CHUNK_SETTINGS = 0x1000;
    static constexpr uint32_t CHUNK_WORD_B = 0x1001;
    static constexpr uint32_t CHUNK_CLEAR_COLOR = 0x1002;
    static constexpr uint32_t CHUNK_LAYER = 0x2000;
    static constexpr uint32_t CHUNK_MARKER = 0x3000;

    struct MarkerC {
        int m_iTime;
        std::string m_sName;
    };

    SceneC() = default;
    // Snapshot shell of `source`: shares the live scene's layers.
    explicit SceneC(DocObjectI* source) { set_source(source); }
    SceneC(const SceneC&) = delete;
    SceneC& operator=(const SceneC&) = delete;
    // A live scene releases its layers.
    ~SceneC() override;

    SceneC* create() override;
    DocObjectI* create_from(DocObjectI* source) override;
    int save(ChunkWriterI* writer) override;
    // read_chunks with the settings read.
    int load(ChunkFileReaderC* reader) override;

    int get_layer_count() const { return static_cast<int>(m_aLayers.size()); }
    // Null outside the list.
    LayerC* get_layer(int index) const;
    int get_tempo() const { return m_iTempo; }
    int get_accuracy() const { return m_iAccuracy; }
    int get_beats() const { return m_iBeats; }
    int get_length() const { return m_iLength; }
    int get_width() const { return m_iWidth; }
    int get_height() const { return m_iHeight; }
    const ColorC* get_clear_color() const { return &m_cClearColor; }
    const char* get_name() const { return m_sName.c_str(); }
    void set_name(const char* name) { m_sName = name ? name : ""; }
    // Replaces any marker at the same time.
    void add_marker(int time, const char* name);
    void sort_markers();
    int get_marker_count() const { return static_cast<int>(m_aMarkers.size()); }
    // Null outside the list.
    const MarkerC* get_marker(int index) const;
    // Every effect of every layer, first to last.
    void initialize_effects(int reason, DeviceRegistryC* devices, TickClockC* time_context);
    // Reads the scene's chunks; with `keep_settings` the settings chunk is
    // skipped. Settings whose tempo, beats or accuracy are not positive fail
    // with CHUNK_ERROR.
    int read_chunks(ChunkFileReaderC* reader, bool keep_settings);

    // What a document writer sets before it saves.
    void set_settings(int width, int height, int length, int tempo, int beats, int accuracy);
    void set_clear_color(const ColorC& color) { m_cClearColor = color; }
    // Takes the layer over, appended; its parent becomes this scene.
    void add_layer(LayerC* layer);
    int get_spare_word() const { return m_iSpareWord; }
    int get_word_b() const { return m_iWordB; }
    void set_word_b(int value) { m_iWordB = value; }

private:
    int read_settings(ChunkFileReaderC* reader);
    void drop_layers();
    void take_fields(const SceneC& other);
    friend class DocKindC<SceneC, DocObjectI>;
    // Copy and restore: the other's fields and layers as the ownership rule
    // says, not the length or the layout size.
    void take_from(const SceneC& scene, bool copying);

    std::vector<MarkerC> m_aMarkers;
    std::string m_sName;
    std::vector<LayerC*> m_aLayers;
    int m_iTempo = 120;
    int m_iAccuracy = 2;
    int m_iSpareWord = 4;  // stored with the settings; the player does not use it
    int m_iBeats = 4;
    int m_iLength = 0x5000;
    int m_iWidth = 640;
    int m_iHeight = 480;
    int m_iWordA = 0;  // copied, never stored
    int m_iWordB = 0;
    ColorC m_cClearColor{0.0f, 0.0f, 0.0f, 1.0f};
};
