#pragma once
#include <iterator>

#include "player/sdk/parameter.h"

// The value, range and chunk of a float vector parameter, written once over
// the component count. A kind gives its vector type, its member pointers in
// stored order, its type and chunk ids and how its track hands out a value;
// the kind's class adds only its constructors and factories. The virtuals
// keep the order the kinds have always had, as plugins call them by position.
template <class Kind>
class VectorParameterC : public ParameterI {
public:
    using VecT = typename Kind::VecT;
    static constexpr uint32_t CHUNK_VALUE = Kind::CHUNK_VALUE;
    static constexpr int COMPONENTS = int(std::size(Kind::COMPONENTS));

    void copy(const DocObjectI* other) override;
    void restore(const DocObjectI* other) override;
    int save(ChunkWriterI* writer) override;
    int load(ChunkFileReaderC* reader) override;

    int get_type() const override { return Kind::TYPE; }
    void set_increment(float increment) override { m_fIncrement = increment; }
    float get_increment() const override { return m_fIncrement; }
    bool get_range(float* min, float* max) const override;

    // Range flag cleared when min equals max in every component, else set; a
    // component with equal ends clamps to that value.
    virtual void set_min_max(const VecT* min, const VecT* max);
    virtual const VecT* get_min() const { return &m_vMin; }
    virtual const VecT* get_max() const { return &m_vMax; }
    virtual int set_value(int time, const VecT* value);
    virtual void get_value(int time, VecT& out) const;

protected:
    VectorParameterC() = default;
    explicit VectorParameterC(DocObjectI* source) : ParameterI(source) {}

    // The fields of the kind's create(parent, name, ...): the value clamped
    // when the range is set.
    void init(ParamGroupI* parent, const char* name, const VecT* value, int id, int style, bool animatable,
              const VecT* min, const VecT* max, float increment);

private:
    VecT clamped(const VecT& value) const;
    void take_fields(const VectorParameterC& other);

    VecT m_vValue = Kind::zero();
    VecT m_vMin = Kind::zero();
    VecT m_vMax = Kind::zero();
    float m_fIncrement = 0.01f;
};
