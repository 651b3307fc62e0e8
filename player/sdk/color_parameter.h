/*
 * Declares a parameter whose value is four floats, reached by time through set_value and
 * get_value. DocKindC receives the class itself as a template argument, so shared code there can
 * work on the concrete type, while ParameterI supplies the interface.
 */
#pragma once
#include "player/sdk/color.h"
#include "player/sdk/doc_kind.h"
#include "player/sdk/parameter.h"

// Colour parameter (kind 5); every component is always kept in [0, 1].
class ColorParameterC : public DocKindC<ColorParameterC, ParameterI> {
public:
    static constexpr uint32_t CHUNK_VALUE = 0x6000;

    ColorParameterC();
    explicit ColorParameterC(DocObjectI* source);
    static ColorParameterC* create(ParamGroupI* parent, const char* name, const ColorC* value, int id,
                                   int style, bool animatable);

    ColorParameterC* create() override;
    DocObjectI* create_from(DocObjectI* source) override;
    int save(ChunkWriterI* writer) override;
    int load(ChunkFileReaderC* reader) override;

    int get_type() const override { return TYPE_COLOR; }
    void set_increment(float) override {}
    // The step is fixed at 0.00390625, since set_increment ignores its argument.
    float get_increment() const override { return 1.0f / 256.0f; }
    // (0, 0, 0, 0) to (1, 1, 1, 1), always on.
    bool get_range(float* min, float* max) const override;

    virtual int set_value(int time, const ColorC* value);
    virtual void get_value(int time, ColorC& out) const;

private:
    // take_from is private, so DocKindC needs this to call it.
    friend class DocKindC<ColorParameterC, ParameterI>;
    // Copy and restore: the base, then the kind's fields.
    void take_from(const ColorParameterC& other, bool copying);
    static ColorC clamped(const ColorC& value);

    // Opaque black until set; create keeps it when given a null value.
    ColorC m_cValue{0.0f, 0.0f, 0.0f, 1.0f};
};
