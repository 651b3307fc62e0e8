/*
 * Declares a float parameter whose constant, bounds and step are kept beside the track that may
 * animate it. The bounds take effect through the range flag, which set_min_max derives from them,
 * so they should be changed together through that method.
 */
#pragma once
#include "player/sdk/doc_kind.h"
#include "player/sdk/parameter.h"

// Float parameter (kind 2).
class FloatParameterC : public DocKindC<FloatParameterC, ParameterI> {
public:
    static constexpr uint32_t CHUNK_VALUE = 0x3000;

    FloatParameterC();
    explicit FloatParameterC(DocObjectI* source);
    static FloatParameterC* create(ParamGroupI* parent, const char* name, float value, int id, int style,
                                   bool animatable, float min, float max, float increment);

    FloatParameterC* create() override;
    DocObjectI* create_from(DocObjectI* source) override;
    int save(ChunkWriterI* writer) override;
    int load(ChunkFileReaderC* reader) override;

    int get_type() const override { return TYPE_FLOAT; }
    // The step is only stored and reported; set_value does not round to it.
    void set_increment(float increment) override { m_fIncrement = increment; }
    float get_increment() const override { return m_fIncrement; }
    bool get_range(float* min, float* max) const override;

    // Equal min and max clear the range flag, others set it.
    virtual void set_min_max(float min, float max);
    virtual float get_min() const { return m_fMin; }
    virtual float get_max() const { return m_fMax; }
    virtual int set_value(int time, const float* value);
    virtual void get_value(int time, float& out) const;

private:
    // Ignores the range flag, so callers test has_range() first.
    float clamped(float value) const { return clamp_component(value, m_fMin, m_fMax); }
    friend class DocKindC<FloatParameterC, ParameterI>;
    // Copy and restore: the base, then the kind's fields.
    void take_from(const FloatParameterC& other, bool copying);

    float m_fValue = 0.0f;
    // Equal bounds stand for no range, so a range of one single value cannot be expressed.
    float m_fMin = 0.0f;
    float m_fMax = 0.0f;
    float m_fIncrement = 0.01f;
};
