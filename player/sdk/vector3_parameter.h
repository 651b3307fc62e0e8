#pragma once
#include "player/sdk/parameter.h"
#include "player/sdk/vec3f.h"

// Three-float vector parameter (kind 4).
class Vector3ParameterC : public ParameterI {
public:
    static constexpr uint32_t CHUNK_VALUE = 0x5000;

    Vector3ParameterC();
    explicit Vector3ParameterC(DocObjectI* source);
    static Vector3ParameterC* create(ParamGroupI* parent, const char* name, const Vec3fC* value, int id,
                                     int style, bool animatable, const Vec3fC* min, const Vec3fC* max,
                                     float increment);

    Vector3ParameterC* create() override;
    DocObjectI* create_from(DocObjectI* source) override;
    void copy(const DocObjectI* other) override;
    void restore(const DocObjectI* other) override;
    int save(ChunkWriterI* writer) override;
    int load(ChunkFileReaderC* reader) override;

    int get_type() const override { return TYPE_VECTOR3; }
    void set_increment(float increment) override { m_fIncrement = increment; }
    float get_increment() const override { return m_fIncrement; }
    bool get_range(float* min, float* max) const override;

    // Range flag cleared when min equals max in every component, else set; a
    // component with equal ends clamps to that value.
    virtual void set_min_max(const Vec3fC* min, const Vec3fC* max);
    virtual const Vec3fC* get_min() const { return &m_vMin; }
    virtual const Vec3fC* get_max() const { return &m_vMax; }
    virtual int set_value(int time, const Vec3fC* value);
    virtual void get_value(int time, Vec3fC& out) const;

private:
    Vec3fC clamped(const Vec3fC& value) const;
    void take_fields(const Vector3ParameterC& other);

    Vec3fC m_vValue{0.0f, 0.0f, 0.0f};
    Vec3fC m_vMin{0.0f, 0.0f, 0.0f};
    Vec3fC m_vMax{0.0f, 0.0f, 0.0f};
    float m_fIncrement = 0.01f;
};
