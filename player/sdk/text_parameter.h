#pragma once
#include <string>

#include "player/sdk/doc_kind.h"
#include "player/sdk/parameter.h"

// Text parameter (kind 6): never animated, no track.
class TextParameterC : public DocKindC<TextParameterC, ParameterI> {
public:
    static constexpr uint32_t CHUNK_VALUE = 0x7000;

    TextParameterC() = default;
    explicit TextParameterC(DocObjectI* source);
    static TextParameterC* create(ParamGroupI* parent, const char* name, const char* text, int id, int style);

    TextParameterC* create() override;
    DocObjectI* create_from(DocObjectI* source) override;
    // The text is stored cut to its first 1024 characters.
    int save(ChunkWriterI* writer) override;
    int load(ChunkFileReaderC* reader) override;

    int get_type() const override { return TYPE_TEXT; }
    void set_increment(float) override {}
    float get_increment() const override { return 1.0f; }
    // No range: false, outputs untouched.
    bool get_range(float*, float*) const override { return false; }

    virtual int set_value(int time, const char* text);
    // Copies at most buffer_size - 1 characters and a terminating zero into
    // the buffer (when there is one); returns the stored text.
    virtual const char* get_value(int time, char* buffer, int buffer_size) const;

private:
    friend class DocKindC<TextParameterC, ParameterI>;
    // Copy and restore: the base, then the kind's fields.
    void take_from(const TextParameterC& other, bool copying);

    std::string m_sText;
};
