#pragma once
#include "player/sdk/parameter.h"
#include "player/sdk/vec2f.h"

// Two-float vector parameter (kind 3).
class Vector2ParameterC : public ParameterI {
public:
    static constexpr uint32_t CHUNK_VALUE = 0x4000;

    Vector2ParameterC();
    explicit Vector2ParameterC(DocObjectI* source);
    static Vector2ParameterC* create(ParamGroupI* parent, const char* name, const Vec2fC* value, int id,
                                     int style, bool animatable, const Vec2fC* min, const Vec2fC* max,
                                     float increment);

    Vector2ParameterC* create() override;
    DocObjectI* create_from(DocObjectI* source) override;
    void copy(const DocObjectI* other) override;
    void restore(const DocObjectI* other) override;
    int save(ChunkWriterI* writer) override;
    int load(ChunkFileReaderC* reader) override;

    int get_type() const override { return TYPE_VECTOR2; }
    void set_increment(float increment) override { m_fIncrement = increment; }
    float get_increment() const override { return m_fIncrement; }
    bool get_range(float* min, float* max) const override;

    // Range flag cleared when min equals max in every component, else set; a
    // component with equal ends clamps to that value.
    virtual void set_min_max(const Vec2fC* min, const Vec2fC* max);
    virtual const Vec2fC* get_min() const { return &m_vMin; }
    virtual const Vec2fC* get_max() const { return &m_vMax; }
    virtual int set_value(int time, const Vec2fC* value);
    virtual void get_value(int time, Vec2fC& out) const;

private:
    Vec2fC clamped(const Vec2fC& value) const;
    void take_fields(const Vector2ParameterC& other);

    Vec2fC m_vValue;
    Vec2fC m_vMin;
    Vec2fC m_vMax;
    float m_fIncrement = 0.01f;
};
