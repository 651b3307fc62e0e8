#pragma once
#include <string>
#include <vector>

#include "player/sdk/doc_kind.h"
#include "player/sdk/parameter.h"

// Integer parameter (kind 1) with an optional list of named values, kept
// sorted by value.
class IntParameterC : public DocKindC<IntParameterC, ParameterI> {
public:
    static constexpr uint32_t CHUNK_VALUE = 0x2000;
    static constexpr uint32_t CHUNK_LABEL = 0x2001;

    IntParameterC();
    explicit IntParameterC(DocObjectI* source);
    static IntParameterC* create(ParamGroupI* parent, const char* name, int value, int id, int style,
                                 bool animatable, int min, int max, int increment);

    IntParameterC* create() override;
    DocObjectI* create_from(DocObjectI* source) override;
    int save(ChunkWriterI* writer) override;
    int load(ChunkFileReaderC* reader) override;

    int get_type() const override { return TYPE_INT; }
    // Stored truncated towards zero.
    void set_increment(float increment) override;
    float get_increment() const override { return static_cast<float>(m_iIncrement); }
    bool get_range(float* min, float* max) const override;

    // Equal min and max clear the range flag, others set it.
    virtual void set_min_max(int min, int max);
    virtual int get_min() const { return m_iMin; }
    virtual int get_max() const { return m_iMax; }
    virtual void clear_labels() { m_aLabels.clear(); }
    // Renames the entry with that value, or inserts a new one in value order.
    virtual void set_label(int value, const std::string& name);
    virtual void add_label(int value, const char* name);
    virtual int get_label_count() const { return static_cast<int>(m_aLabels.size()); }
    // "" and 0 outside the list.
    virtual const char* get_label_name(int index) const;
    virtual int get_label_value(int index) const;
    virtual void remove_label(int value);
    virtual int set_value(int time, const int* value);
    virtual void get_value(int time, int& out) const;

private:
    struct LabelS {
        int value;
        std::string name;
    };

    int clamped(int value) const;
    friend class DocKindC<IntParameterC, ParameterI>;
    // Copy and restore: the base, then the kind's fields.
    void take_from(const IntParameterC& other, bool copying);

    int m_iValue = 0;
    int m_iIncrement = 1;
    int m_iMin = 0;
    int m_iMax = 0;
    std::vector<LabelS> m_aLabels;
};
